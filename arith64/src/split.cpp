// Pollard–Brent rho for the factors below 2^20, elliptic curves for the 32-bit ones of balanced
// products; see split.hpp.
#include "split.hpp"

#include <numeric>

#include "branchless_montgomery.hpp"

namespace arith64::detail {

u64 pollard_brent(u64 m, u64 c, u64 max_iterations, u64& iterations) {
  const Mont mont(m);
  const u64 cf = mont.small(static_cast<long long>(c));
  auto f = [&](u64 x) { return mont.add(mont.mul(x, x), cf); };
  constexpr u64 kBlock = 128;
  u64 y = mont.small(2);
  u64 x = y;
  u64 ys = y;
  u64 q = mont.one;
  u64 g = 1;
  iterations = 0;
  for (u64 r = 1; g == 1; r *= 2) {
    x = y;
    for (u64 i = 0; i < r; ++i) y = f(y);
    iterations += r;
    for (u64 k = 0; k < r && g == 1; k += kBlock) {
      ys = y;
      u64 steps = r - k < kBlock ? r - k : kBlock;
      for (u64 i = 0; i < steps; ++i) {
        y = f(y);
        // (x - y) mod m has the same gcd with m as |x - y|.
        q = mont.mul(q, mont.sub(x, y));
      }
      iterations += steps;
      // q is the Montgomery form of the product, which has the same gcd with m.
      g = std::gcd(q, m);
    }
    if (iterations > max_iterations && g == 1) return 0;
  }
  if (g == m) {
    // The block overshot: step again one at a time from its start.
    do {
      ys = f(ys);
      g = std::gcd(mont.sub(x, ys), m);
    } while (g == 1);
  }
  return g == m ? 0 : g;
}

Split split_composite(u64 m) {
  u64 steps = 0;
  // Below 2^40 the smallest factor has at most 20 bits, which rho finds in a few thousand steps.
  // A walk can close on every factor at once (more often the smaller m is): then another c.
  if (m < (u64{1} << 40)) {
    for (u64 c = 1;; ++c) {
      if (u64 d = pollard_brent(m, c, ~u64{0}, steps); d != 0)
        return Split{d, SplitMethod::pollard_brent, steps};
    }
  }
  // Above, a short walk still finds small factors quicker than a curve.
  if (u64 d = pollard_brent(m, 1, 256, steps); d != 0)
    return Split{d, SplitMethod::pollard_brent, steps};
  u64 curves = 0;
  if (u64 d = ecm(m, 2000, curves); d != 0) return Split{d, SplitMethod::ecm, curves};
  // Factors that are all small, or curves out of luck: walks with other constants until one
  // splits m.
  for (u64 c = 2;; ++c) {
    if (u64 d = pollard_brent(m, c, ~u64{0}, steps); d != 0)
      return Split{d, SplitMethod::pollard_brent, steps};
  }
}

}  // namespace arith64::detail
