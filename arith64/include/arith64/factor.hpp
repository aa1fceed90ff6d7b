// Factorisation of 64-bit numbers, with the steps reported to an optional observer.
#pragma once

#include <vector>

#include "arith64/montgomery.hpp"

namespace arith64 {

struct PrimePower {
  u64 p;
  unsigned e;
  friend bool operator==(const PrimePower&, const PrimePower&) = default;
};

// Distinct primes in increasing order with their exponents; empty for 1.
using Factorization = std::vector<PrimePower>;

// How a cofactor was split.
enum class SplitMethod { pollard_brent, ecm, perfect_power };

// What factor() can report. Every method has an empty default, so an observer overrides only
// what it shows; a null observer costs nothing.
struct FactorSteps {
  virtual ~FactorSteps() = default;
  // Trial division of n by the primes up to bound found these prime powers and left cofactor
  // (1 when n is fully factored).
  virtual void on_trial_division(u64 /*n*/, u64 /*bound*/, const Factorization& /*found*/,
                                 u64 /*cofactor*/) {}
  // m = d · (m / d), found by method after iterations steps: the steps of the walk for rho,
  // the curves tried for ecm, and 0 for a perfect power m = d^k (then d may be composite, and
  // is taken apart in turn).
  virtual void on_split(u64 /*m*/, u64 /*d*/, SplitMethod /*method*/, u64 /*iterations*/) {}
  // p was proved prime: by trial division when p < bound², otherwise by BPSW. Once per
  // distinct prime.
  virtual void on_prime(u64 /*p*/, bool /*by_trial_division*/) {}
};

// The factorisation of n, for every 1 <= n < 2^64 (n = 1 gives the empty list), primes in
// increasing order. Trial division by the primes below 1000 (by multiplication with their
// inverses); then each cofactor is proved prime (below 10^6 by the trial division, above by
// is_prime), taken apart as a perfect power, or split: by Pollard–Brent rho below 2^40, above by
// a short rho walk and then elliptic curves. n = 0 is outside the domain and gives the empty
// list. Example: 360 gives {2, 3}, {3, 2}, {5, 1}.
Factorization factor(u64 n, FactorSteps* steps = nullptr);

// factor(n) for an n already known composite (is_prime(n) false, n >= 4), without testing n's
// primality again. Outside that domain: 0 and 1 give the empty list, a prime below 10^6 the
// list {n, 1}, and a larger prime never returns (no split of it ends).
Factorization factor_composite(u64 n, FactorSteps* steps = nullptr);

// The product of p^e over f, in 128 bits so that a wrong factorisation cannot wrap to n.
u128 product(const Factorization& f);

}  // namespace arith64
