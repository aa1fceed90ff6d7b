// Montgomery arithmetic without branches, for the hot loops of the primality test and of
// factorisation.
#pragma once

#include "arith64/montgomery.hpp"

namespace arith64::detail {

// Montgomery form for one odd modulus n (residues x·2^64 mod n, every value in 0 .. n-1), set up
// without the 2^128 mod n that converting arbitrary values needs: its users convert only small
// constants, which are sums of the form of 1. Masks instead of conditions throughout: the hot
// loops depend on exponent bits and borrows, which no branch predictor guesses.
struct Mont {
  u64 n, inv, one;
  explicit Mont(u64 odd) : n(odd), inv(inverse_mod_2_64(odd)), one((0 - odd) % odd) {}
  u64 mul(u64 x, u64 y) const {
    u128 t = static_cast<u128>(x) * y;
    u64 m = static_cast<u64>(t) * inv;
    u64 mn_high = static_cast<u64>((static_cast<u128>(m) * n) >> 64);
    u64 t_high = static_cast<u64>(t >> 64);
    return t_high - mn_high + (n & mask(t_high < mn_high));
  }
  u64 add(u64 x, u64 y) const {
    u64 sum = x + y;
    return sum - (n & mask((sum < x) | (sum >= n)));
  }
  u64 sub(u64 x, u64 y) const { return x - y + (n & mask(x < y)); }
  static u64 mask(bool c) { return u64{0} - static_cast<u64>(c); }
  // The form of a small integer c, |c| < n.
  u64 small(long long c) const {
    u64 magnitude = c < 0 ? static_cast<u64>(-c) : static_cast<u64>(c), x = 0, b = one;
    for (; magnitude != 0; magnitude >>= 1, b = add(b, b))
      if (magnitude & 1) x = add(x, b);
    return c < 0 ? sub(0, x) : x;
  }
};

}  // namespace arith64::detail
