// Integer helpers on 64-bit words: square and k-th roots, Jacobi and Kronecker symbols, inverses
// modulo m, the Chinese remainder theorem for any moduli, and exact powers.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "arith64/montgomery.hpp"

namespace arith64 {

using i64 = std::int64_t;

// ⌊√n⌋ for every n < 2^64. Inline, as the primality test's square check wants it.
inline u64 isqrt(u64 n) {
  u64 r = static_cast<u64>(std::sqrt(static_cast<double>(n)));
  while (r > 0 && (r > 0xFFFFFFFFu || r * r > n)) --r;
  while (r < 0xFFFFFFFFu && (r + 1) * (r + 1) <= n) ++r;
  return r;
}

// ⌊n^(1/k)⌋ for every n < 2^64 and k >= 1; 0 for k = 0 (outside the domain).
u64 iroot(u64 n, unsigned k);

// The Jacobi symbol (a/n) for any a and odd n >= 1: 1, −1, or 0 when gcd(a, n) > 1; (a/1) = 1.
// 0 for even n, where the symbol is not defined. Binary algorithm by reciprocity; inline for the
// primality test's search for its Lucas parameter.
inline int jacobi(u64 a, u64 n) {
  if ((n & 1) == 0) return 0;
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

// The Kronecker symbol (a/n) for any signed a and any n >= 1: the Jacobi symbol extended by
// (a/2) = 0 for even a, 1 for a ≡ ±1 (mod 8) and −1 for a ≡ ±3 (mod 8). n = 0, outside the
// domain, gives the usual (a/0): 1 for a = ±1, 0 otherwise.
int kronecker(i64 a, u64 n);

// a^-1 mod m for m >= 1 (extended Euclid, the coefficients in 128 bits), in 0 .. m-1; 0 when a
// is not invertible, for m = 1, and for m = 0 (outside the domain).
u64 inverse_mod(u64 a, u64 m);

// a^e as an integer when it fits in 64 bits; otherwise a^e mod 2^64 (the products wrap).
// 0^0 = 1.
constexpr u64 int_pow(u64 a, unsigned e) {
  u64 r = 1;
  while (e-- != 0) r *= a;
  return r;
}

// x ≡ residue (mod modulus).
struct Congruence {
  u64 residue;
  u64 modulus;
  friend bool operator==(const Congruence&, const Congruence&) = default;
};

struct CrtResult {
  enum class Status {
    solved,        // the solutions are exactly the integers ≡ x (mod modulus)
    clash,         // congruences first and second disagree modulo gcd of their moduli
    too_large,     // the lcm of the moduli is 2^64 or more
    zero_modulus,  // congruence first has modulus 0
  };
  Status status = Status::solved;
  u64 x = 0;                          // when solved: the solution in 0 .. modulus-1
  u64 modulus = 1;                    // when solved: the lcm of the moduli (1 for no congruence)
  std::size_t first = 0, second = 0;  // the clashing pair (first < second), or the zero modulus
  friend bool operator==(const CrtResult&, const CrtResult&) = default;
};

// The common solution of the congruences, whose moduli need not be coprime; residues need not
// be reduced. Domain: every modulus >= 1 and their lcm below 2^64. A system that is not solvable
// has two congruences that disagree: the first such pair (the least second, then the least
// first) is reported as a clash, before any size is looked at (a modulus 0 counts there as
// x = residue exactly). Otherwise zero_modulus (the first such) when a modulus is 0, then
// too_large when the lcm is 2^64 or more; x and modulus are then 0 and 1. No congruence gives
// x = 0 mod 1.
CrtResult crt(std::span<const Congruence> system);

}  // namespace arith64
