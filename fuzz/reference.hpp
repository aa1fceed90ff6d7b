// Plain arithmetic in 64 bits for the fuzzers to compare the kernel with. Deliberately not
// the kernel's methods: residues by a second remainder, powers from the top bit down.
#pragma once

#include <cstdint>
#include <numeric>

namespace fuzz {

// a reduced into 0 .. n-1, for n >= 1.
inline std::int64_t residue(std::int64_t a, std::int64_t n) {
  return ((a % n) + n) % n;
}

// a^e mod n for 0 <= a < n, e >= 0, n >= 1.
inline std::int64_t power(std::int64_t a, std::int64_t e, std::int64_t n) {
  auto modulus = static_cast<std::uint64_t>(n), base = static_cast<std::uint64_t>(a);
  std::uint64_t result = 1 % modulus;
  for (int bit = 62; bit >= 0; --bit) {
    result = result * result % modulus;
    if ((e >> bit) & 1) result = result * base % modulus;
  }
  return static_cast<std::int64_t>(result);
}

// Non-negative operands only: there std::gcd is defined.
inline std::int64_t gcd(std::int64_t a, std::int64_t b) {
  return std::gcd(a, b);
}

}  // namespace fuzz
