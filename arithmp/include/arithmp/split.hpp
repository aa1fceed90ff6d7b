// The methods that look for a proper factor of a composite of any size, one run each, for the
// factoring pipeline (factor.hpp) and its tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "arithmp/integer.hpp"

namespace arithmp {

// The primes p <= bound, in increasing order, for bound < 2^32. Kept once computed, so that
// the reference stays valid and the next call is free.
const std::vector<std::uint32_t>& primes_up_to(std::uint32_t bound);

struct SplitResult {
  Int d;               // a proper factor of m, or 0 when none was found
  u64 iterations = 0;  // rho: steps of the walk
  unsigned stage = 0;  // p − 1 and ecm: the stage that found d, 0 when none
};

// Pollard's rho with Brent's cycle search on x → x² + c, for odd composite m: at most
// max_iterations steps (c changes when a walk meets every factor at once). Stops early once
// stop is set. d = 0 when nothing was found, or m is outside the domain.
SplitResult pollard_brent(const Int& m, u64 max_iterations, u64 seed,
                          const std::atomic<bool>* stop = nullptr);

// Pollard's p − 1 from base 3, for odd composite m: stage 1 with every prime power up to b1,
// then each prime in (b1, b2] (b2 < 2^32). Finds p | m when p − 1 is b1-smooth but for at most
// one prime up to b2. d = 0 when nothing was found, stopped, or m is outside the domain.
SplitResult pollard_pm1(const Int& m, u64 b1, u64 b2, const std::atomic<bool>* stop = nullptr);

// One elliptic curve of GMP-ECM on odd composite m: parametrisation 1 (σ in 2 … 2^32 − 1),
// stage 1 to b1, stage 2 to b2. d = 0 when the curve found nothing, found m whole, was stopped
// or the library refused the input.
SplitResult ecm_curve(const Int& m, u64 sigma, u64 b1, u64 b2,
                      const std::atomic<bool>* stop = nullptr);

}  // namespace arithmp
