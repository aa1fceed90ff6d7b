// Discrete logarithms in a subgroup of large prime order q of F_p^*, by index calculus.
//
// The logarithms of the method are those of the q-parts: for c = (p - 1)/q (prime to q), the
// map x -> log of x^c in base gamma^c sends F_p^* onto Z/q, gamma to 1 and every delta of the
// subgroup to its logarithm in base gamma. Relations come from the powers gamma^k mod p: each is
// written as u/v (mod p) with u, v about √p (half of Euclid's algorithm on p and gamma^k), and
// kept when both u and v factor over the primes up to B, or when one prime above B is left over
// and another relation has the same one (their difference is over the base). Sign does not
// matter: c is even, so (-1)^c = 1.
#pragma once

#include <bit>
#include <cstddef>
#include <optional>
#include <span>

#include "arith64/factor.hpp"
#include "arith64/montgomery.hpp"
#include "arith64/sparse_linear.hpp"

namespace arith64 {

// What index_calculus_log() can report, in this order: the factor base, the relations as they
// are found, the elimination (relations and elimination again, up to three more times, while
// too many logarithms stay unknown), the base primes' logarithms checked, the individual one.
// Every method has an empty default; a null observer costs nothing.
struct IndexCalculusSteps {
  virtual ~IndexCalculusSteps() = default;
  // Logarithms are taken of the q-parts x^cofactor, cofactor = (p - 1)/q.
  virtual void on_start(u64 /*p*/, u64 /*q*/, u64 /*gamma*/, u64 /*delta*/, u64 /*cofactor*/) {}
  // The factor base: the `size` primes up to `bound`, chosen for a p of `bits` bits.
  virtual void on_factor_base(unsigned /*bits*/, u64 /*bound*/, std::size_t /*size*/) {}
  // The first relation found, as an example: gamma^k ≡ u/v (mod p), u and v factored.
  virtual void on_first_relation(u64 /*k*/, u64 /*power*/, u64 /*u*/, u64 /*v*/,
                                 std::span<const PrimePower> /*u_factors*/,
                                 std::span<const PrimePower> /*v_factors*/) {}
  // One more relation: found of target, after `candidates` powers tried.
  virtual void on_relation_progress(std::size_t /*found*/, std::size_t /*target*/,
                                    u64 /*candidates*/) {}
  // Relations with one prime in (B, large] besides the base: `partial` found, `combined` of
  // them paired with an earlier one of the same prime into a relation over the base.
  virtual void on_large_primes(u64 /*large*/, std::size_t /*partial*/, std::size_t /*combined*/) {}
  // All the relations: found (>= target) after `candidates` powers (pairs included).
  virtual void on_relations(std::size_t /*found*/, std::size_t /*target*/, u64 /*candidates*/) {}
  // The linear system modulo q solved.
  virtual void on_elimination(const EliminationStats& /*stats*/) {}
  // One base prime's logarithm checked: prime^cofactor ≡ (gamma^cofactor)^log (mod p).
  virtual void on_base_log_checked(u64 /*prime*/, u64 /*log*/, bool /*holds*/) {}
  // The individual logarithm: delta·gamma^k ≡ u/v (mod p) with u, v smooth, found after `tries`
  // values of k, gives log = log u - log v - k (mod q).
  virtual void on_individual_log(u64 /*k*/, u64 /*power*/, u64 /*u*/, u64 /*v*/,
                                 std::span<const PrimePower> /*u_factors*/,
                                 std::span<const PrimePower> /*v_factors*/, u64 /*tries*/,
                                 u64 /*log*/) {}
  // The method gave up; nullopt follows.
  enum class Failure {
    too_few_relations,     // the powers tried ran out first
    inconsistent_system,   // a surplus relation did not reduce to 0 ≡ 0
    wrong_base_log,        // a checked logarithm of the base failed
    no_smooth_value,       // no delta·gamma^k was smooth over the known logarithms
    wrong_individual_log,  // gamma^log ≢ delta
  };
  virtual void on_give_up(Failure /*why*/) {}
};

struct IndexCalculusOptions {
  u64 seed = 1;                 // the same seed gives the same run
  u64 factor_bound = 0;         // B; 0 chooses it from p's size
  double extra = 0.05;          // relations beyond the size of the factor base, as a fraction of it
  u64 large_prime_factor = 32;  // a large prime goes up to this times B (at most B²); 0: none
};

// Whether index calculus modulo the prime p is faster than Pollard's rho for a subgroup of prime
// order q: index calculus costs relations over a factor base set by p's size, rho √(πq/4) steps
// whatever p. Measured by bench/index_calculus_bench (rho timed on 38-bit safe primes between
// index-calculus runs, 4.5 to 6.5 ns a step), over several runs: the two cost the same for
// q ≈ 2^33.2–2^33.8 at 40-bit p, 2^36.4–2^37.1 at 48 bits, 2^39.8–2^41.1 at 56, 2^42.4–2^43.8
// at 60 and 2^43.6–2^44.9 at 64 bits, about where 2·bits(q) = bits(p) + 26.
constexpr bool index_calculus_pays(u64 p, u64 q) {
  return 2 * std::bit_width(q) >= std::bit_width(p) + 26;
}

// The smallest prime order q from which index calculus beats rho for every p < 2^64 (from 64-bit
// p down, index calculus only gets cheaper): index_calculus_pays(p, q) for every p once q is this.
inline constexpr u64 kIndexCalculusThreshold = u64{1} << 44;

// The bound B of the factor base chosen for p.
u64 index_calculus_bound(u64 p);

// The x in 0 .. q-1 with gamma^x ≡ delta (mod p), where p < 2^64 is prime, q is an odd prime
// dividing p - 1 once only (q² ∤ p - 1) and gamma has order q; the answer is checked before it
// is returned. nullopt when delta is not in the subgroup gamma generates, and when the method
// does not apply (q² | p - 1, q not an odd prime factor of p - 1, gamma of another order) or
// gives up (too few distinct powers when q is tiny; the caller then falls back on rho).
// Deterministic for a given options.seed.
std::optional<u64> index_calculus_log(u64 p, u64 q, u64 gamma, u64 delta,
                                      const IndexCalculusOptions& options = {},
                                      IndexCalculusSteps* steps = nullptr);

}  // namespace arith64
