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

// Lenstra's elliptic-curve method on Suyama's curves (a few with stage 1 to 40, then to 85, then
// to 150 with stage 2 to 3600: the bounds for 32-bit factors), at most max_curves curves, for m odd
// and composite whose smallest prime factor has at most 32 bits. Returns a proper divisor, or 0
// (also as soon as three curves have found every factor at once, which small factors do);
// curves receives the curves tried.
u64 ecm(u64 m, u64 max_curves, u64& curves);

// A proper divisor of m for odd composite m with no prime factor below 1000 that is no perfect
// power: a short rho walk first, then curves, which find the 32-bit factors of balanced
// products several times faster than rho; never fails.
Split split_composite(u64 m);

}  // namespace arith64::detail
