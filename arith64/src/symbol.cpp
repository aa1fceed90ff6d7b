// The Kronecker symbol rule by rule: each step is an identity of the symbol (the values of
// (a/2), (−1/n) and (2/n), multiplicativity, periodicity in a for odd n, and reciprocity for odd
// a and n), so the product of the factors met is the symbol. See symbol.hpp.
#include "arith64/symbol.hpp"

#include <bit>
#include <utility>

namespace arith64 {
namespace {

// (2/n) for odd n, and (a/2) for odd a: 1 for ±1 (mod 8), −1 for ±3 (mod 8).
int two_rule(u64 odd) {
  const u64 r = odd & 7;
  return r == 1 || r == 7 ? 1 : -1;
}

}  // namespace

int kronecker(bool negative, u64 a, u64 n, SymbolSteps* steps) {
  if (n == 0) return a == 1 ? 1 : 0;
  int sign = 1;
  if ((n & 1) == 0) {
    const unsigned v = static_cast<unsigned>(std::countr_zero(n));
    const int two = (a & 1) == 0 ? 0 : two_rule(a);
    n >>= v;
    sign = (v & 1) != 0 ? two : two * two;
    if (steps) steps->on_even_modulus(v, n, two, sign);
    if (sign == 0) return 0;
  }
  if (negative && a != 0 && n != 1) {
    const int minus_one = (n & 3) == 1 ? 1 : -1;
    sign *= minus_one;
    if (steps) steps->on_negative(n, minus_one, sign);
  }
  // The end of the walk: reports the last symbol and gives the answer.
  auto end = [&](int value) {
    if (steps) steps->on_end(a, n, value);
    return value;
  };
  for (;;) {
    if (n == 1) return end(sign);
    if (a >= n) {
      const u64 r = a % n;
      if (steps) steps->on_reduced(a, n, r, sign);
      a = r;
    }
    if (a == 0) return end(0);
    if ((a & 1) == 0) {
      const unsigned k = static_cast<unsigned>(std::countr_zero(a));
      const int two = two_rule(n);
      if ((k & 1) != 0) sign *= two;
      if (steps) steps->on_factor_two(a, k, a >> k, n, two, sign);
      a >>= k;
    }
    if (a == 1) return end(sign);
    const int factor = (a & 3) == 3 && (n & 3) == 3 ? -1 : 1;
    sign *= factor;
    if (steps) steps->on_reciprocity(a, n, factor, sign);
    std::swap(a, n);
  }
}

}  // namespace arith64
