// The primes below 1000 with what divisibility by multiplication needs.
#pragma once

#include <array>

#include "arith64/montgomery.hpp"

namespace arith64::detail {

// For an odd prime p: p·inverse ≡ 1 (mod 2^64), and limit = ⌊(2^64 - 1)/p⌋. Then p | n exactly
// when n·inverse (mod 2^64) <= limit, and that product is n/p.
struct SmallPrime {
  u64 p;
  u64 inverse;
  u64 limit;
};

inline constexpr u64 kTrialLimit = 1000;  // every prime below it is in the table

constexpr std::size_t count_primes_below(u64 bound) {
  std::size_t count = 0;
  for (u64 n = 2; n < bound; ++n) {
    bool prime = true;
    for (u64 d = 2; d * d <= n; ++d) prime = prime && n % d != 0;
    count += prime;
  }
  return count;
}

inline constexpr std::size_t kSmallPrimeCount = count_primes_below(kTrialLimit);

// Entry 0 is 2, whose inverse does not exist; the trial division handles 2 by a shift.
constexpr std::array<SmallPrime, kSmallPrimeCount> make_small_primes() {
  std::array<SmallPrime, kSmallPrimeCount> table{};
  std::size_t i = 0;
  for (u64 n = 2; n < kTrialLimit; ++n) {
    bool prime = true;
    for (u64 d = 2; d * d <= n; ++d) prime = prime && n % d != 0;
    if (!prime) continue;
    table[i++] = SmallPrime{n, n == 2 ? 0 : inverse_mod_2_64(n), n == 2 ? 0 : ~u64{0} / n};
  }
  return table;
}

inline constexpr std::array<SmallPrime, kSmallPrimeCount> kSmallPrimes = make_small_primes();

}  // namespace arith64::detail
