// The check of a certificate, written apart from the search that builds one: its own Lucas
// sequences (2×2 matrix powers rather than the search's doubling formulas), its own square test,
// and arith64's deterministic test for the leaves. An APR-CL node is the one exception: it is
// checked by running the test again.
#include <cstddef>
#include <vector>

#include "arith64/prime.hpp"
#include "arithmp/prime.hpp"

namespace arithmp {
namespace {

Int power_mod(const Int& a, const Int& e, const Int& n) {
  Int r;
  mpz_powm(r.get_mpz_t(), a.get_mpz_t(), e.get_mpz_t(), n.get_mpz_t());
  return r;
}

Int gcd(const Int& a, const Int& b) {
  Int g;
  mpz_gcd(g.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return g;
}

Int mod(const Int& a, const Int& n) {
  Int r;
  mpz_fdiv_r(r.get_mpz_t(), a.get_mpz_t(), n.get_mpz_t());
  return r;
}

bool is_square(const Int& t) {
  if (t < 0) return false;
  Int r;
  mpz_sqrt(r.get_mpz_t(), t.get_mpz_t());
  return r * r == t;
}

// U_k mod n of the sequence of P and Q, k >= 0: the lower left entry of [[P, −Q], [1, 0]]^k.
Int lucas_u(const Int& p, const Int& q, const Int& k, const Int& n) {
  Int r00 = 1, r01 = 0, r10 = 0, r11 = 1;  // the identity
  Int m00 = mod(p, n), m01 = mod(-q, n), m10 = 1, m11 = 0;
  for (std::size_t b = 0, bits = mpz_sizeinbase(k.get_mpz_t(), 2); b < bits; ++b) {
    if (mpz_tstbit(k.get_mpz_t(), b)) {
      const Int a = mod(r00 * m00 + r01 * m10, n), c = mod(r00 * m01 + r01 * m11, n);
      const Int e = mod(r10 * m00 + r11 * m10, n), f = mod(r10 * m01 + r11 * m11, n);
      r00 = a, r01 = c, r10 = e, r11 = f;
    }
    const Int a = mod(m00 * m00 + m01 * m10, n), c = mod(m00 * m01 + m01 * m11, n);
    const Int e = mod(m10 * m00 + m11 * m10, n), f = mod(m10 * m01 + m11 * m11, n);
    m00 = a, m01 = c, m10 = e, m11 = f;
  }
  return r10;
}

bool check(const Int& n, const Certificate& c, AprclCheck aprcl);

// The product of the factors, each increasing, below n (so the tree ends) and proved in turn.
bool factored(const Int& n, const std::vector<CertifiedFactor>& factors, AprclCheck aprcl, Int& f) {
  f = 1;
  for (std::size_t i = 0; i < factors.size(); ++i) {
    const CertifiedFactor& x = factors[i];
    if (x.q < 2 || x.q >= n || x.e == 0 || (i > 0 && x.q <= factors[i - 1].q)) return false;
    if (x.proof.size() != 1 || !check(x.q, x.proof[0], aprcl)) return false;
    for (unsigned j = 0; j < x.e; ++j) f *= x.q;
  }
  return true;
}

// Every prime of n is 1 mod the q^e of factors: a^(n−1) ≡ 1, gcd(a^((n−1)/q) − 1, n) = 1.
bool minus_witnesses(const Int& n, const std::vector<CertifiedFactor>& factors) {
  const Int m = n - 1;
  for (const CertifiedFactor& x : factors) {
    const Int& a = x.witness;
    if (a < 2 || a > n - 2 || power_mod(a, m, n) != 1) return false;
    if (gcd(power_mod(a, m / x.q, n) - 1, n) != 1) return false;
  }
  return true;
}

// Every prime of n is ±1 mod the q^e of factors, one sign for all: (D/n) = −1, and for each
// P, Q = (P² − D)/4 prime to n, U_(n+1) ≡ 0, gcd(U_((n+1)/q), n) = 1.
bool plus_witnesses(const Int& n, const Int& d, const std::vector<CertifiedFactor>& factors) {
  if (mod(d, 4) != 1 || mpz_jacobi(mod(d, n).get_mpz_t(), n.get_mpz_t()) != -1) return false;
  const Int m = n + 1;
  for (const CertifiedFactor& x : factors) {
    const Int& p = x.witness;
    const Int q = (p * p - d) / 4;
    if (q == 0 || gcd(mod(q, n), n) != 1) return false;
    if (lucas_u(p, q, m, n) != 0) return false;
    if (gcd(lucas_u(p, q, m / x.q, n), n) != 1) return false;
  }
  return true;
}

// An aprcl node's parameters without its Jacobi sums: t even, s = e(t) = 2·∏ q^(v_q(t) + 1)
// over the primes q with q − 1 | t and the odd ones listed, s² > n, and n by BPSW in their place.
bool aprcl_parameters(const Int& n, const AprclSummary& a) {
  if (a.t % 2 != 0) return false;
  Int s = 2;
  std::vector<u64> odd;
  for (u64 d = 1; d <= a.t; ++d) {
    if (a.t % d != 0 || !arith64::is_prime(d + 1)) continue;
    const u64 q = d + 1;
    Int power = q;
    for (u64 x = a.t; x % q == 0; x /= q) power *= q;
    s *= power;
    if (q > 2) odd.push_back(q);
  }
  return s == a.s && odd == a.primes && s * s > n && is_probable_prime(n);
}

bool check(const Int& n, const Certificate& c, AprclCheck aprcl) {
  if (c.n != n || n < 2) return false;
  if (c.test == ProofTest::deterministic) return fits_u64(n) && arith64::is_prime(to_u64(n));
  if (n < 5 || mpz_even_p(n.get_mpz_t())) return false;
  Int f1, f2;
  if (!factored(n, c.factors, aprcl, f1) || !factored(n, c.plus_factors, aprcl, f2)) return false;
  switch (c.test) {
    case ProofTest::pocklington:
      return c.plus_factors.empty() && (n - 1) % f1 == 0 && f1 * f1 > n &&
             minus_witnesses(n, c.factors);
    case ProofTest::bls: {
      if (!c.plus_factors.empty() || (n - 1) % f1 != 0 || f1 * f1 * f1 < n) return false;
      const Int r = (n - 1) / f1;
      return !is_square((r % f1) * (r % f1) - 4 * (r / f1)) && minus_witnesses(n, c.factors);
    }
    case ProofTest::morrison:
      return c.plus_factors.empty() && (n + 1) % f1 == 0 && (f1 - 1) * (f1 - 1) > n &&
             plus_witnesses(n, c.discriminant, c.factors);
    case ProofTest::bls_plus: {
      if (!c.plus_factors.empty() || (n + 1) % f1 != 0 || (f1 - 1) * (f1 - 1) * (f1 - 1) <= n)
        return false;
      const Int r = (n + 1) / f1, c1 = r % f1, c2 = r / f1;
      return !is_square(c1 * c1 + 4 * c2) && !is_square((f1 - c1) * (f1 - c1) + 4 * (c2 + 1)) &&
             plus_witnesses(n, c.discriminant, c.factors);
    }
    case ProofTest::combined: {
      if ((n - 1) % f1 != 0 || (n + 1) % f2 != 0 || f2 <= 2) return false;
      Int g, l;
      mpz_gcd(g.get_mpz_t(), f1.get_mpz_t(), f2.get_mpz_t());
      l = f1 / g * f2;
      // At most 2^20 candidate factors below √n in each class, each divided out below.
      if ((l << 20) * (l << 20) <= n) return false;
      // r = 1 + F1·t with F1·t ≡ −2 mod F2.
      Int t, h = f1 / g;
      const Int f2g = f2 / g;
      if (f2g > 1) {
        if (mpz_invert(t.get_mpz_t(), h.get_mpz_t(), f2g.get_mpz_t()) == 0) return false;
        t = mod(-(2 / g) * t, f2g);
      }
      const Int r = mod(1 + f1 * t, l);
      Int root;
      mpz_sqrt(root.get_mpz_t(), n.get_mpz_t());
      for (Int x = r; x <= root; x += l)
        if (x > 1 && mpz_divisible_p(n.get_mpz_t(), x.get_mpz_t())) return false;
      for (Int x = l + 1; x <= root; x += l)
        if (mpz_divisible_p(n.get_mpz_t(), x.get_mpz_t())) return false;
      return minus_witnesses(n, c.factors) && plus_witnesses(n, c.discriminant, c.plus_factors);
    }
    case ProofTest::aprcl: {
      // A rerun of the test from t, not a cheap verification: APR-CL leaves nothing shorter to
      // check. It must end on a proof with the same s and the same primes q.
      if (!c.factors.empty() || !c.plus_factors.empty() || c.aprcl.t == 0) return false;
      if (aprcl == AprclCheck::parameters) return aprcl_parameters(n, c.aprcl);
      const AprclResult r = aprcl_test(n, c.aprcl.t);
      return r.status == Primality::proved && r.summary.s == c.aprcl.s &&
             r.summary.primes == c.aprcl.primes;
    }
    case ProofTest::deterministic:
      break;
  }
  return false;
}

}  // namespace

bool check_certificate(const Certificate& certificate, AprclCheck aprcl) {
  return check(certificate.n, certificate, aprcl);
}

bool check_certificate(const Int& n, const Certificate& certificate, AprclCheck aprcl) {
  return check(n, certificate, aprcl);
}

}  // namespace arithmp
