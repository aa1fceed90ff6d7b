// Primality of integers of any size: BPSW, and certificates that prove it.
#pragma once

#include <vector>

#include "arithmp/integer.hpp"

namespace arithmp {

// What is known of a number's primality.
enum class Primality {
  composite,
  probable,  // passes BPSW, not proved
  proved,
};

// BPSW: a strong probable prime to base 2 and a strong Lucas probable prime (Selfridge's
// parameters). Exact below 2^64; above, no composite is known to pass. False for n < 2.
bool is_probable_prime(const Int& n);

// How one node of a certificate proves its number prime.
enum class ProofTest {
  // n < 2^64: BPSW, which has no counterexample there. The leaves of the tree.
  deterministic,
  // Pocklington–Lehmer on n − 1 = F·R: every prime factor of n is 1 mod F, and F² > n.
  pocklington,
  // Brillhart–Lehmer–Selfridge on n − 1 = F·R: every prime factor of n is 1 mod F, F³ ≥ n, and
  // with R = c2·F + c1 (0 <= c1 < F), c1² − 4·c2 is not a square.
  bls,
  // Morrison on n + 1 = F·R: with one discriminant D, (D/n) = −1, every prime factor of n is
  // ±1 mod F, and (F − 1)² > n.
  morrison,
  // Brillhart–Lehmer–Selfridge on n + 1 = F·R, with Morrison's witnesses: every prime factor of n
  // is ±1 mod F, (F − 1)³ > n, and with R = c2·F + c1 (0 <= c1 < F), neither c1² + 4·c2 nor
  // (F − c1)² + 4·(c2 + 1) is a square.
  bls_plus,
  // Both at once: F1 | n − 1 as for Pocklington–Lehmer, F2 | n + 1 (F2 > 2) as for Morrison;
  // every prime factor of n is then 1 or r mod L = lcm(F1, F2), r the class of 1 mod F1 and −1
  // mod F2, so n is prime when no number of those two classes in 2 .. √n divides it. L·2^20 > √n
  // keeps that search short.
  combined,
  // APR-CL with Jacobi sums, for t and s = e(t) > √n: every Jacobi-sum condition and every l_p
  // holds, so each prime factor of n is n^i mod s for some i < t, and none of those divides n.
  aprcl,
};

// What an APR-CL run used and found: the text shows it, and its check reruns it from t.
struct AprclSummary {
  u64 t = 0;
  Int s;                          // e(t): 2 and the primes q with q − 1 | t, to one more power
  std::vector<u64> primes;        // the odd primes q with q − 1 | t, increasing
  unsigned jacobi_tests = 0;      // pairs (p, q) tested, the extra ones included
  std::vector<u64> extra_primes;  // primes q beyond s, tested for an l_p not settled by s's
};

struct Certificate;

// A prime q of the factored part F, q^e exactly dividing n − 1 (or n + 1), with its witness.
struct CertifiedFactor {
  Int q;
  unsigned e = 1;
  // n − 1: a base a with a^(n−1) ≡ 1 and gcd(a^((n−1)/q) − 1, n) = 1.
  // n + 1: P of the Lucas sequence U(P, Q), Q = (P² − D)/4, with U_(n+1) ≡ 0 and
  // gcd(U_((n+1)/q), n) = 1.
  Int witness;
  std::vector<Certificate> proof;  // q's own certificate: exactly one
};

// A proof that n is prime, as a tree: each node's test, and a certificate for each prime it uses.
struct Certificate {
  Int n;
  ProofTest test = ProofTest::deterministic;
  Int discriminant;                      // morrison, bls_plus, combined: D
  std::vector<CertifiedFactor> factors;  // the factored part F (F1), increasing q; empty for a leaf
  std::vector<CertifiedFactor> plus_factors;  // combined: F2 of n + 1, increasing q
  AprclSummary aprcl = {};                    // aprcl: the run

  // F (F1), the product of the q^e of factors.
  Int factored_part() const;
};

struct ProveOptions {
  // Time allowed for the search of a proof, across the whole tree; none at all for 0 or less,
  // so that above 2^64 a prime is then probable.
  double seconds = 1.0;
};

// APR-CL's answer for n.
struct AprclResult {
  Primality status = Primality::probable;  // proved, composite, or probable when it could not end
  AprclSummary summary;
};

// The APR-CL test (Cohen–Lenstra, Jacobi sums) on n >= 2, with t from its table (the cheapest
// whose e(t)² > n) when t is 0. Deterministic: proved or composite for every n the table reaches
// (up to some 2370 bits); probable when n is beyond it, when the t given is odd, above the
// table's largest (2827440) or has e(t)² <= n, when seconds (> 0) ran out, or when the extra
// primes q for an l_p ran out.
// No BPSW beforehand: composites are found by the test itself.
AprclResult aprcl_test(const Int& n, u64 t = 0, double seconds = 0);

// prove_prime's answer: composite, probable (passes BPSW, no proof found in the time allowed), or
// proved, with its certificate.
struct PrimalityProof {
  Primality status = Primality::composite;
  Certificate certificate;  // when proved
};

// Decides n's primality, and proves it when a proof can be found in the time allowed: below
// 2^64 always (a leaf); above by n − 1 or n + 1 when trial division alone factors them far
// enough with primes of at most half n's size, else by APR-CL (an aprcl node, deterministic),
// and beyond APR-CL's table by n − 1 and n + 1 factored by trial division, GMP-ECM (fixed
// curves, so the same n gives the same certificate, unless the proof of one of its primes ran out
// of its share of the time and the search went on) and the sieve, on two threads. Composite when
// BPSW or a test of the search shows it; for n < 2, composite.
PrimalityProof prove_prime(const Int& n, const ProveOptions& options = {});

// How check_certificate() takes an aprcl node, which leaves nothing shorter than itself to check.
enum class AprclCheck {
  // APR-CL run again from t, which costs as much as the proof did: it must end on a proof with
  // the same s and the same primes q.
  rerun,
  // What is cheap and apart from APR-CL's code: t even, s = e(t) and the primes q recomputed from
  // t, s² > n, and n by BPSW. The Jacobi sums are not redone: a rerun of the same deterministic
  // code would only repeat them, while BPSW is an independent test of the same n. For the
  // explorer's checks, which must not double the cost of every proof.
  parameters,
};

// True when certificate proves its n prime: every condition recomputed (the factored part and
// its size, each witness's powers and gcds, each sub-certificate, each leaf by the 64-bit
// deterministic test), by code apart from the one that builds certificates; each aprcl node as
// `aprcl` says.
bool check_certificate(const Certificate& certificate, AprclCheck aprcl = AprclCheck::rerun);

// True when certificate proves n prime.
bool check_certificate(const Int& n, const Certificate& certificate,
                       AprclCheck aprcl = AprclCheck::rerun);

}  // namespace arithmp
