// Small integer helpers: the integer square root and the Jacobi symbol.
#pragma once

#include <bit>
#include <cmath>
#include <utility>

#include "arith64/montgomery.hpp"

namespace arith64 {

// ⌊√n⌋ for every n < 2^64.
inline u64 isqrt(u64 n) {
  u64 r = static_cast<u64>(std::sqrt(static_cast<double>(n)));
  while (r > 0 && (r > 0xFFFFFFFFu || r * r > n)) --r;
  while (r < 0xFFFFFFFFu && (r + 1) * (r + 1) <= n) ++r;
  return r;
}

// The Jacobi symbol (a/n) for odd n >= 1: 1, −1, or 0 when gcd(a, n) > 1.
inline int jacobi(u64 a, u64 n) {
  a %= n;
  int t = 1;
  while (a != 0) {
    const int v = std::countr_zero(a);
    a >>= v;
    if ((v & 1) && ((n & 7) == 3 || (n & 7) == 5)) t = -t;
    if ((a & 3) == 3 && (n & 3) == 3) t = -t;
    std::swap(a, n);
    a %= n;
  }
  return n == 1 ? t : 0;
}

}  // namespace arith64
