// The smallest primitive root of a prime the slow, plain way: the independent check of the
// primitive-root sieve.
#pragma once

#include <vector>

#include "arith64/montgomery.hpp"

namespace arith64_testing {

using arith64::u64;

// a^e mod n by 128-bit products and division, for n >= 1.
inline u64 plain_pow(u64 a, u64 e, u64 n) {
  u64 result = 1 % n;
  a %= n;
  while (e != 0) {
    if (e & 1) result = arith64::mul_mod(result, a, n);
    a = arith64::mul_mod(a, a, n);
    e >>= 1;
  }
  return result;
}

// The smallest primitive root of the prime p (3 <= p < 2^64): candidates 2, 3, … tried against
// every prime q of p − 1 (given in factors), each candidate also required to satisfy
// g^(p − 1) ≡ 1, which with the rest proves p prime. 0 when factors are not exactly the primes
// of p − 1 or p is not prime.
inline u64 plain_smallest_primitive_root(u64 p, const std::vector<u64>& factors) {
  if (p < 3) return 0;
  u64 m = p - 1;
  for (u64 q : factors) {
    if (q < 2 || m % q != 0) return 0;
    while (m % q == 0) m /= q;
  }
  if (m != 1) return 0;
  // g^(p − 1) ≡ 1 with g^((p − 1)/q) ≢ 1 for every q gives g the order p − 1, which proves p
  // prime as well.
  for (u64 g = 2; g < p; ++g) {
    bool passes = plain_pow(g, p - 1, p) == 1;
    for (u64 q : factors)
      if (plain_pow(g, (p - 1) / q, p) == 1) {
        passes = false;
        break;
      }
    if (passes) return g;
  }
  return 0;
}

}  // namespace arith64_testing
