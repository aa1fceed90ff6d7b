// Splitting one odd composite into two factors.
#pragma once

#include "arith64/factor.hpp"

namespace arith64::detail {

struct Split {
  u64 d;  // 1 < d < m, d | m
  SplitMethod method;
  u64 iterations;
};

// Pollard–Brent rho on x -> x² + c in Montgomery form, with gcds batched over blocks of steps.
// m odd and composite. Returns a proper divisor, or 0 when the walk closed on m itself or ran
// past max_iterations; iterations receives the steps taken.
u64 pollard_brent(u64 m, u64 c, u64 max_iterations, u64& iterations);

// Shanks's square forms factorisation with the usual small multipliers. m odd, composite, not a
// perfect square. Returns a proper divisor or 0; iterations receives the forms stepped through.
u64 squfof(u64 m, u64& iterations);

// A proper divisor of m for odd composite m with no prime factor below 1000 that is no perfect
// power: rho first, with SQUFOF when rho makes no progress; never fails.
Split split_composite(u64 m);

}  // namespace arith64::detail
