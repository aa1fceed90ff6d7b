// Modular arithmetic on unsigned 64-bit residues, for every modulus 1 <= n < 2^64.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

namespace arith64 {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

// (a + b) mod n for a, b < n; no carry is lost when n >= 2^63.
constexpr u64 add_mod(u64 a, u64 b, u64 n) {
  u64 s = a + b;
  return (s < a || s >= n) ? s - n : s;
}

// (a - b) mod n for a, b < n.
constexpr u64 sub_mod(u64 a, u64 b, u64 n) {
  return a >= b ? a - b : a - b + n;
}

// (a * b) mod n for any a, b and n >= 1, by a 128-bit product and division: the path for even
// moduli, and the independent reference the checks use. 0 when n = 0 would divide by zero, so
// n = 0 is outside the domain.
constexpr u64 mul_mod(u64 a, u64 b, u64 n) {
  return static_cast<u64>(static_cast<u128>(a) * b % n);
}

// a^e mod n for any a, e and n >= 1 (Montgomery form for odd n, mul_mod otherwise); 0^0 = 1
// mod n. n = 0 is outside the domain.
u64 pow_mod(u64 a, u64 e, u64 n);

// n^-1 mod 2^w for odd n, w the width of the unsigned Word, by Newton's iteration: n·n ≡ 1
// mod 8, and each step doubles the correct low bits. An even n has no inverse; the result is
// then meaningless.
template <typename Word>
constexpr Word inverse_mod_2k(Word n) {
  static_assert(std::is_unsigned_v<Word> && sizeof(Word) >= sizeof(unsigned));
  Word x = n;
  for (int bits = 3; bits < std::numeric_limits<Word>::digits; bits *= 2) x *= 2 - n * x;
  return x;
}

// n^-1 mod 2^64 for odd n.
constexpr u64 inverse_mod_2_64(u64 n) {
  return inverse_mod_2k(n);
}

// Montgomery's reduction T·2^-w mod n for odd n and T < n·2^w, w the width of Word and Wide
// twice as wide, in 0 .. n-1 (it subtracts instead of adding, so no carry is lost for n at and
// above 2^(w-1)); inv = n^-1 mod 2^w. T outside the domain gives a meaningless result.
template <typename Word, typename Wide>
constexpr Word montgomery_reduce(Wide t, Word n, Word inv) {
  constexpr int w = std::numeric_limits<Word>::digits;
  const Word m = static_cast<Word>(t) * inv;
  const Word mn_high = static_cast<Word>((static_cast<Wide>(m) * n) >> w);
  const Word t_high = static_cast<Word>(t >> w);
  // The low halves of t and m·n agree, so t - m·n = (t_high - mn_high)·2^w exactly.
  return t_high >= mn_high ? t_high - mn_high : t_high - mn_high + n;
}

// Montgomery multiplication for one odd modulus n (1 <= n < 2^64, n odd): residues are kept as
// x·2^64 mod n, so a product costs two multiplications and no division. Reduction works for
// moduli at and above 2^63 without overflow (it subtracts instead of adding). Every value in
// and out of mul() is in 0 .. n-1. An even n is outside the domain (nothing is checked).
class Montgomery {
 public:
  explicit constexpr Montgomery(u64 n)
      : n_(n), inv_(inverse_mod_2_64(n)), r1_(r_mod(n)), r2_(r2_mod(n)) {}

  constexpr u64 modulus() const { return n_; }
  // The form of 1, 2^64 mod n.
  constexpr u64 one() const { return r1_; }
  // Into Montgomery form: a·2^64 mod n, for any a.
  constexpr u64 to(u64 a) const { return reduce(static_cast<u128>(a % n_) * r2_); }
  // Out of Montgomery form.
  constexpr u64 from(u64 x) const { return reduce(x); }
  // The form of a·b from the forms of a and b.
  constexpr u64 mul(u64 x, u64 y) const { return reduce(static_cast<u128>(x) * y); }
  constexpr u64 add(u64 x, u64 y) const { return add_mod(x, y, n_); }
  constexpr u64 sub(u64 x, u64 y) const { return sub_mod(x, y, n_); }
  // The form of a^e from the form of a (left-to-right square-and-multiply).
  constexpr u64 pow(u64 x, u64 e) const {
    u64 result = r1_;
    for (int bit = 63 - (e == 0 ? 63 : __builtin_clzll(e)); bit >= 0 && e != 0; --bit) {
      result = mul(result, result);
      if ((e >> bit) & 1) result = mul(result, x);
    }
    return result;
  }

  // T·2^-64 mod n for T < n·2^64, in 0 .. n-1.
  constexpr u64 reduce(u128 t) const { return montgomery_reduce(t, n_, inv_); }

 private:
  static constexpr u64 r_mod(u64 n) { return n == 1 ? 0 : (0 - n) % n; }
  static constexpr u64 r2_mod(u64 n) { return mul_mod(r_mod(n), r_mod(n), n); }

  u64 n_;
  u64 inv_;
  u64 r1_;
  u64 r2_;
};

}  // namespace arith64
