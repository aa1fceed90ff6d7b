#include "split.hpp"

#include "small_primes.hpp"

namespace arith64::detail {
namespace {

u64 gcd(u64 a, u64 b) {
  if (a == 0) return b;
  if (b == 0) return a;
  int shift = __builtin_ctzll(a | b);
  a >>= __builtin_ctzll(a);
  while (b != 0) {
    b >>= __builtin_ctzll(b);
    if (a > b) {
      u64 t = a;
      a = b;
      b = t;
    }
    b -= a;
  }
  return a << shift;
}

}  // namespace

u64 pollard_brent(u64 m, u64 c, u64 max_iterations, u64& iterations) {
  const Montgomery mont(m);
  const u64 cf = mont.to(c);
  auto f = [&](u64 x) { return mont.add(mont.mul(x, x), cf); };
  constexpr u64 kBlock = 128;
  u64 y = mont.to(2);
  u64 x = y;
  u64 ys = y;
  u64 q = mont.one();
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
        q = mont.mul(q, x > y ? x - y : y - x);
      }
      iterations += steps;
      // q is the Montgomery form of the product, which has the same gcd with m.
      g = gcd(q, m);
    }
    if (iterations > max_iterations && g == 1) return 0;
  }
  if (g == m) {
    // The block overshot: step again one at a time from its start.
    do {
      ys = f(ys);
      g = gcd(x > ys ? x - ys : ys - x, m);
    } while (g == 1);
  }
  return g == m ? 0 : g;
}

u64 squfof(u64 m, u64& iterations) {
  (void)m;
  iterations = 0;
  return 0;
}

Split split_composite(u64 m) {
  u64 total = 0;
  for (u64 c = 1;; ++c) {
    u64 it = 0;
    u64 d = pollard_brent(m, c, u64{1} << 22, it);
    total += it;
    if (d != 0) return Split{d, SplitMethod::pollard_brent, total};
    u64 sit = 0;
    d = squfof(m, sit);
    total += sit;
    if (d != 0) return Split{d, SplitMethod::squfof, sit};
  }
}

}  // namespace arith64::detail
