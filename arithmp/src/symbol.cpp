// The Kronecker symbol rule by rule on Int: each step is an identity of the symbol, so the
// product of the factors met is the symbol (see arith64/src/symbol.cpp).
#include "arithmp/symbol.hpp"

#include <utility>

namespace arithmp {
namespace {

// (2/n) for odd n, and (a/2) for odd a: 1 for ±1 (mod 8), −1 for ±3 (mod 8).
int two_rule(const Int& odd) {
  const u64 r = to_u64(odd) & 7;  // |odd| mod 8
  return r == 1 || r == 7 ? 1 : -1;
}

bool is_odd(const Int& n) {
  return mpz_odd_p(n.get_mpz_t()) != 0;
}

u64 low_bits(const Int& n) {
  return to_u64(n) & 3;
}

}  // namespace

int kronecker(const Int& a_given, const Int& n_given, SymbolSteps* steps) {
  if (sgn(n_given) < 0) return 0;
  Int a = abs(a_given), n = n_given;
  if (sgn(n) == 0) return a == 1 ? 1 : 0;
  int sign = 1;
  if (!is_odd(n)) {
    const unsigned long v = mpz_scan1(n.get_mpz_t(), 0);
    const int two = !is_odd(a) ? 0 : two_rule(a);
    n >>= v;
    sign = (v & 1) != 0 ? two : two * two;
    if (steps) steps->on_even_modulus(v, n, two, sign);
    if (sign == 0) return 0;
  }
  if (sgn(a_given) < 0 && n != 1) {
    const int minus_one = low_bits(n) == 1 ? 1 : -1;
    sign *= minus_one;
    if (steps) steps->on_negative(n, minus_one, sign);
  }
  // The end of the walk: reports the last symbol and gives the answer.
  auto end = [&](int value) {
    if (steps) steps->on_end(a, n, value);
    return value;
  };
  Int r;
  for (;;) {
    if (n == 1) return end(sign);
    if (a >= n) {
      mpz_tdiv_r(r.get_mpz_t(), a.get_mpz_t(), n.get_mpz_t());
      if (steps) steps->on_reduced(a, n, r, sign);
      std::swap(a, r);
    }
    if (sgn(a) == 0) return end(0);
    if (!is_odd(a)) {
      const unsigned long k = mpz_scan1(a.get_mpz_t(), 0);
      const int two = two_rule(n);
      if ((k & 1) != 0) sign *= two;
      r = a >> k;
      if (steps) steps->on_factor_two(a, k, r, n, two, sign);
      std::swap(a, r);
    }
    if (a == 1) return end(sign);
    const int factor = low_bits(a) == 3 && low_bits(n) == 3 ? -1 : 1;
    sign *= factor;
    if (steps) steps->on_reciprocity(a, n, factor, sign);
    std::swap(a, n);
  }
}

}  // namespace arithmp
