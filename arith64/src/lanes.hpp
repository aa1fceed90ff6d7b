// Montgomery arithmetic modulo an odd n < 2^32, and 2^e, 3^e, 5^e and 7^e computed side by side:
// in four scalar chains, or in the four 64-bit lanes of an AVX2 register.
#pragma once

#include <cstdint>
#include <type_traits>

#include "arith64/montgomery.hpp"

namespace arith64::detail {

// Montgomery multiplication for an odd modulus n < 2^32, residues x·2^32 mod n: the products fit
// in 64 bits, so they cost one plain multiplication each instead of a 128-bit one. Every value
// in and out of mul() is in 0 .. n-1; an even n is outside the domain (nothing is checked).
class Montgomery32 {
 public:
  explicit Montgomery32(std::uint32_t n)
      : n_(n), inv_(inverse_mod_2k(n)), r1_(static_cast<std::uint32_t>((0 - n) % n)) {}
  // Again from the three words of an earlier one.
  Montgomery32(std::uint32_t n, std::uint32_t inv, std::uint32_t one)
      : n_(n), inv_(inv), r1_(one) {}
  std::uint32_t modulus() const { return n_; }
  std::uint32_t inverse() const { return inv_; }
  std::uint32_t one() const { return r1_; }
  std::uint32_t to(std::uint32_t a) const {
    return static_cast<std::uint32_t>((static_cast<u64>(a % n_) << 32) % n_);
  }
  std::uint32_t add(std::uint32_t x, std::uint32_t y) const {
    const std::uint32_t s = x + y;
    return (s < x || s >= n_) ? s - n_ : s;
  }
  std::uint32_t mul(std::uint32_t x, std::uint32_t y) const {
    return montgomery_reduce(static_cast<u64>(x) * y, n_, inv_);
  }
  // The form of a^e from the form of a (left-to-right square-and-multiply).
  std::uint32_t pow(std::uint32_t x, u64 e) const {
    std::uint32_t y = r1_;
    for (int bit = 63 - __builtin_clzll(e | 1); bit >= 0; --bit) {
      y = mul(y, y);
      if ((e >> bit) & 1) y = mul(y, x);
    }
    return y;
  }

 private:
  std::uint32_t n_, inv_, r1_;
};

// The forms of 2, 3, 5 and 7 (modulus above 7) by additions from the form of 1, in either
// Montgomery arithmetic.
template <typename Arith, typename Word>
void small_forms(const Arith& m, Word* x) {
  x[0] = m.add(m.one(), m.one());
  x[1] = m.add(x[0], m.one());
  x[2] = m.add(x[1], x[0]);
  x[3] = m.add(x[2], x[0]);
}

// The forms of 2^e, 3^e, 5^e and 7^e side by side (modulus above 7): four independent chains of
// products keep the multiplier busy where one chain would wait on each product.
template <typename Arith, typename Word>
void power4_scalar(const Arith& m, u64 e, Word* out) {
  Word x[4];
  small_forms(m, x);
  const Word x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3];
  Word y0 = x0, y1 = x1, y2 = x2, y3 = x3;
  for (int bit = 62 - __builtin_clzll(e | 1); bit >= 0; --bit) {
    y0 = m.mul(y0, y0);
    y1 = m.mul(y1, y1);
    y2 = m.mul(y2, y2);
    y3 = m.mul(y3, y3);
    if ((e >> bit) & 1) {
      y0 = m.mul(y0, x0);
      y1 = m.mul(y1, x1);
      y2 = m.mul(y2, x2);
      y3 = m.mul(y3, x3);
    }
  }
  if (e == 0) y0 = y1 = y2 = y3 = m.one();
  out[0] = y0;
  out[1] = y1;
  out[2] = y2;
  out[3] = y3;
}

// True when the AVX2 lanes below may run: the processor has AVX2 and the scalar path is not
// forced.
bool avx2_lanes();
// Forces the scalar path (true) or gives the choice back to the processor (false), so that the
// tests run both paths on a machine with AVX2.
void force_scalar_lanes(bool forced);

#if defined(__x86_64__)
// power4_scalar's results with the four chains in one 256-bit register each step. Only where
// avx2_lanes().
__attribute__((target("avx2"))) void power4_avx2(const Montgomery32& m, u64 e, std::uint32_t* out);
// Two power4_avx2 at once, for two moduli and exponents: the two chains of dependent products
// overlap, where one alone would leave the vector multiplier waiting on each product.
__attribute__((target("avx2"))) void power4x2_avx2(const Montgomery32& ma, u64 ea,
                                                   std::uint32_t* outa, const Montgomery32& mb,
                                                   u64 eb, std::uint32_t* outb);
#endif

// power4 on the vector unit where it serves: moduli below 2^32, AVX2 lanes allowed.
template <typename Arith, typename Word>
void power4(const Arith& m, u64 e, Word* out) {
#if defined(__x86_64__)
  if constexpr (std::is_same_v<Arith, Montgomery32>)
    if (avx2_lanes()) return power4_avx2(m, e, out);
#endif
  power4_scalar(m, e, out);
}

}  // namespace arith64::detail
