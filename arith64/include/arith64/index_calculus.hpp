// Discrete logarithms in a subgroup of large prime order q of F_p^*, by index calculus.
#pragma once

#include <optional>

#include "arith64/montgomery.hpp"

namespace arith64 {

// What index_calculus_log() can report: the factor base, the relations, the elimination, the
// base primes' logarithms and the individual logarithm.
struct IndexCalculusSteps {
  virtual ~IndexCalculusSteps() = default;
};

struct IndexCalculusOptions {
  u64 seed = 1;  // the same seed gives the same run
};

// The smallest prime order q of a Pohlig–Hellman subproblem from which index calculus beats
// Pollard's rho (measured).
inline constexpr u64 kIndexCalculusThreshold = ~static_cast<u64>(0);

// The x in 0 .. q-1 with gamma^x ≡ delta (mod p), where p < 2^64 is prime, q is a prime
// dividing p - 1 and gamma has order q. nullopt when delta is not in the subgroup gamma
// generates, or when the method does not apply (then the caller falls back on rho).
std::optional<u64> index_calculus_log(u64 p, u64 q, u64 gamma, u64 delta,
                                      const IndexCalculusOptions& options = {},
                                      IndexCalculusSteps* steps = nullptr);

}  // namespace arith64
