// Extended Euclid for inverses and for each step of the Chinese remainder theorem; k-th roots
// corrected from a floating-point guess; the Kronecker symbol of a signed word by the rules of
// symbol.hpp.
// See arith64/integer.hpp.
#include "arith64/integer.hpp"

#include <bit>
#include <cmath>
#include <numeric>
#include <utility>

#include "arith64/symbol.hpp"

namespace arith64 {

u64 iroot(u64 n, unsigned k) {
  if (k == 0) return 0;
  if (k == 1) return n;
  if (k == 2) return isqrt(n);
  u64 r = static_cast<u64>(std::pow(static_cast<double>(n), 1.0 / k));
  // r^k <= n, computed without overflow.
  auto fits = [n, k](u64 x) {
    u128 p = 1;
    for (unsigned i = 0; i < k; ++i) {
      p *= x;
      if (p > n) return false;
    }
    return true;
  };
  while (r > 0 && !fits(r)) --r;
  while (fits(r + 1)) ++r;
  return r;
}

int kronecker(i64 a, u64 n) {
  // |a| in 64 bits needs no negation of INT64_MIN as a signed value.
  const u64 magnitude = a < 0 ? 0 - static_cast<u64>(a) : static_cast<u64>(a);
  return kronecker(a < 0, magnitude, n, nullptr);
}

u64 inverse_mod(u64 a, u64 m) {
  if (m == 0) return 0;
  __extension__ typedef __int128 i128;
  i128 t = 0, new_t = 1;
  u64 r = m, new_r = a % m;
  while (new_r != 0) {
    u64 quotient = r / new_r;
    i128 tt = t - static_cast<i128>(quotient) * new_t;
    t = new_t;
    new_t = tt;
    u64 rr = r - quotient * new_r;
    r = new_r;
    new_r = rr;
  }
  if (r != 1) return 0;
  return static_cast<u64>(t < 0 ? t + m : t);
}

CrtResult crt(std::span<const Congruence> system) {
  using Status = CrtResult::Status;
  // Pairwise agreement modulo the gcds is what makes a system solvable.
  for (std::size_t j = 1; j < system.size(); ++j)
    for (std::size_t i = 0; i < j; ++i) {
      const u64 d = std::gcd(system[i].modulus, system[j].modulus);
      if (d != 0 && system[i].residue % d != system[j].residue % d)
        return {Status::clash, 0, 1, i, j};
    }
  for (std::size_t i = 0; i < system.size(); ++i)
    if (system[i].modulus == 0) return {Status::zero_modulus, 0, 1, i, i};
  u64 x = 0, m = 1;
  for (const Congruence& c : system) {
    const u64 k = c.modulus;
    const u64 g = std::gcd(m, k);
    const u128 l = static_cast<u128>(m / g) * k;
    if (l >> 64) return {Status::too_large, 0, 1, 0, 0};
    // x + m·t ≡ residue (mod k): t ≡ ((residue − x)/g)·(m/g)^-1 (mod k/g), and m·t < lcm.
    const u64 kg = k / g;
    const u64 d = sub_mod(c.residue % k, x % k, k) / g;
    const u64 t = mul_mod(d % kg, inverse_mod((m / g) % kg, kg), kg);
    x += m * t;
    m = static_cast<u64>(l);
  }
  return {Status::solved, x, m, 0, 0};
}

}  // namespace arith64
