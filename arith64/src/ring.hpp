// Arithmetic modulo any n >= 1 behind one interface. Odd n: Montgomery form. Even n = 2^k·m
// (m odd): plain residues, products by 128-bit division, and powers taken apart as a masked
// 64-bit power modulo 2^k and a Montgomery power modulo m, joined by the Chinese remainder
// theorem with m^-1 mod 2^k kept, so no power pays for 128-bit divisions. Values handed in and
// out of mul() and pow() are in the ring's own form; to() and from() convert.
#pragma once

#include <bit>

#include "arith64/montgomery.hpp"

namespace arith64::detail {

class Ring {
 public:
  // n = 0 is outside the domain (every result is then meaningless).
  explicit Ring(u64 n)
      : n_(n),
        twos_(n == 0 ? 0 : std::countr_zero(n)),
        odd_part_(n >> twos_),
        mask_((u64{1} << twos_) - 1),
        m_(odd_part_),
        odd_inverse_(twos_ == 0 ? 0 : inverse_mod_2_64(odd_part_)) {}

  u64 modulus() const { return n_; }
  u64 one() const { return odd() ? m_.one() : 1 % n_; }
  u64 to(u64 a) const { return odd() ? m_.to(a) : a % n_; }
  u64 from(u64 x) const { return odd() ? m_.from(x) : x; }
  u64 mul(u64 x, u64 y) const { return odd() ? m_.mul(x, y) : mul_mod(x, y, n_); }
  u64 pow(u64 x, u64 e) const { return odd() ? m_.pow(x, e) : split_pow(x, e); }
  // x^e and y^e together: two independent chains of products overlap in the processor.
  void pow2(u64& x, u64& y, u64 e) const {
    if (!odd()) {
      x = split_pow(x, e);
      y = split_pow(y, e);
      return;
    }
    u64 rx = one(), ry = one();
    for (int bit = 63 - (e == 0 ? 63 : __builtin_clzll(e)); bit >= 0 && e != 0; --bit) {
      rx = m_.mul(rx, rx);
      ry = m_.mul(ry, ry);
      if ((e >> bit) & 1) {
        rx = m_.mul(rx, x);
        ry = m_.mul(ry, y);
      }
    }
    x = rx;
    y = ry;
  }

 private:
  bool odd() const { return twos_ == 0; }
  // a^e mod n for even n and any a.
  u64 split_pow(u64 a, u64 e) const {
    const u64 r_odd = odd_part_ == 1 ? 0 : m_.from(m_.pow(m_.to(a), e));
    u64 r_two = 1, base = a;
    for (; e != 0; e >>= 1) {
      if (e & 1) r_two *= base;
      base *= base;
    }
    r_two &= mask_;
    // x ≡ r_two (mod 2^k), x ≡ r_odd (mod m): x = r_odd + m·((r_two − r_odd)·m^-1 mod 2^k).
    return r_odd + odd_part_ * (((r_two - r_odd) * odd_inverse_) & mask_);
  }

  u64 n_;
  int twos_;
  u64 odd_part_;
  u64 mask_;
  Montgomery m_;
  u64 odd_inverse_;
};

}  // namespace arith64::detail
