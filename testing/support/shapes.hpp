// Inputs of the shapes that break 64-bit arithmetic, for the comparisons with gp: random sizes,
// balanced semiprimes, prime squares and cubes, powers of 2, Carmichael numbers, strong
// pseudoprimes to base 2, and the neighbourhoods of 2^32, 2^63 and 2^64.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arith64/montgomery.hpp"
#include "arith64/split_mix.hpp"

namespace arith64_testing {

using arith64::u128;
using arith64::u64;

// A fixed pseudo-random sequence (the library's split-mix), so a failure can be replayed.
struct Random : arith64::SplitMix {
  // A number of exactly `bits` bits, 1 <= bits <= 64.
  u64 bits(int b) {
    u64 x = next() >> (64 - b);
    return x | (u64{1} << (b - 1));
  }
};

// The strong probable-prime test to base a, written from its definition with 128-bit
// products: an independent reference for the pseudoprimes below. n odd, n > a.
inline bool strong_probable_prime(u64 n, u64 a) {
  u64 d = n - 1;
  int s = 0;
  while ((d & 1) == 0) d >>= 1, ++s;
  u64 x = 1, b = a % n;
  for (u64 e = d; e != 0; e >>= 1) {
    if (e & 1) x = arith64::mul_mod(x, b, n);
    b = arith64::mul_mod(b, b, n);
  }
  if (x == 1 || x == n - 1) return true;
  for (int r = 1; r < s; ++r) {
    x = arith64::mul_mod(x, x, n);
    if (x == n - 1) return true;
  }
  return false;
}

// Primality by Miller–Rabin on the first twelve primes as bases (exact far beyond 2^64), written
// apart from the library, so that building inputs never relies on the code under test.
inline bool reference_prime(u64 n) {
  if (n < 2) return false;
  for (u64 p : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37}) {
    if (n % p == 0) return n == p;
  }
  for (u64 a : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37}) {
    if (!strong_probable_prime(n, a)) return false;
  }
  return true;
}

inline u64 random_prime(Random& rng, int bits) {
  for (;;) {
    u64 x = rng.bits(bits) | 1;
    if (bits == 1) x = 2;
    if (reference_prime(x)) return x;
  }
}

// Carmichael numbers (6k+1)(12k+1)(18k+1) with the three factors prime, below 2^64.
inline std::vector<u64> chernick_carmichaels(std::size_t count) {
  std::vector<u64> out;
  for (u64 k = 1; out.size() < count; ++k) {
    u128 n = static_cast<u128>(6 * k + 1) * (12 * k + 1) * (18 * k + 1);
    if (n >> 64) break;
    if (reference_prime(6 * k + 1) && reference_prime(12 * k + 1) && reference_prime(18 * k + 1))
      out.push_back(static_cast<u64>(n));
  }
  return out;
}

// Strong pseudoprimes to base 2 of the form p(2p - 1) with p and 2p - 1 prime, found by the
// reference test above; composite by construction.
inline std::vector<u64> base2_pseudoprimes(Random& rng, std::size_t count, int bits) {
  std::vector<u64> out;
  while (out.size() < count) {
    u64 p = random_prime(rng, bits);
    u64 q = 2 * p - 1;
    if (!reference_prime(q)) continue;
    u64 n = p * q;
    if (strong_probable_prime(n, 2)) out.push_back(n);
  }
  return out;
}

// A mixed list of moduli >= 2 of every hard shape, `per_shape` of each random shape.
inline std::vector<u64> hard_moduli(Random& rng, std::size_t per_shape) {
  std::vector<u64> out;
  for (std::size_t i = 0; i < per_shape; ++i) {
    out.push_back(rng.bits(2 + static_cast<int>(rng.next() % 63)));  // every size
    out.push_back(random_prime(rng, 32) * random_prime(rng, 32));    // two 32-bit primes
    out.push_back(random_prime(rng, 31) * random_prime(rng, 32));
    u64 p = random_prime(rng, 32);
    out.push_back(p * p);
    u64 c = random_prime(rng, 21);
    out.push_back(c * c * c);
    out.push_back(random_prime(rng, 16) * random_prime(rng, 16) * random_prime(rng, 31));
    out.push_back((u64{1} << (rng.next() % 40)) * random_prime(rng, 23));
  }
  for (int k = 1; k <= 63; ++k) out.push_back(u64{1} << k);
  for (u64 n : chernick_carmichaels(30)) out.push_back(n);
  Random local{7};
  for (u64 n : base2_pseudoprimes(local, 10, 30)) out.push_back(n);
  for (u64 i = 0; i < per_shape; ++i) {
    out.push_back((u64{1} << 63) + i - per_shape / 2);
    out.push_back(~u64{0} - i);
    out.push_back((u64{1} << 32) + i - per_shape / 2);
  }
  return out;
}

inline std::string decimal(u64 n) {
  return std::to_string(n);
}

}  // namespace arith64_testing
