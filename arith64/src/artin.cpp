// Artin's density with Heilbronn's correction, from the squarefree part of a found by trial
// division; see arith64/ranges.hpp.
#include <cmath>

#include "arith64/ranges.hpp"

namespace arith64 {

double artin_density(u64 a) {
  if (a < 2 || a >= (u64{1} << 32)) return 0;
  // a = b^k with k >= 2 is outside the domain.
  for (unsigned k = 2; k < 33; ++k) {
    const u64 b = static_cast<u64>(std::llround(std::pow(static_cast<double>(a), 1.0 / k)));
    for (u64 c = b > 1 ? b - 1 : 1; c <= b + 1; ++c) {
      if (c < 2) continue;
      u64 power = 1;
      unsigned j = 0;
      while (j < k && power <= a / c) power *= c, ++j;
      if (j == k && power == a) return 0;
    }
  }
  // The squarefree part h of a, and the product over the primes of h.
  u64 h = 1, rest = a;
  double product = 1;
  int mu = 1;
  for (u64 s = 2; s * s <= rest; ++s) {
    unsigned e = 0;
    while (rest % s == 0) rest /= s, ++e;
    if (e & 1) {
      h *= s;
      mu = -mu;
      product /= static_cast<double>(s * s - s - 1);
    }
  }
  if (rest > 1) {
    h *= rest;
    mu = -mu;
    product /=
        static_cast<double>(rest) * static_cast<double>(rest) - static_cast<double>(rest) - 1;
  }
  if (h % 4 != 1) return kArtinConstant;
  return kArtinConstant * (1 - mu * product);
}

}  // namespace arith64
