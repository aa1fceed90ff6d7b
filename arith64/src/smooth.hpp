// The relations' arithmetic for index calculus: smoothness of 32-bit numbers over a base of small
// primes by multiplication with their inverses, and the split z ≡ ±u/v (mod p) into two halves
// about √p by half of Euclid's algorithm.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "arith64/factor.hpp"

namespace arith64::detail {

// The primes up to bound, with what a divisibility test by each needs: for odd l, a 32-bit n is
// a multiple of l exactly when n·l^-1 mod 2^32 <= (2^32 - 1)/l, and then n·l^-1 is n/l. The
// odd primes are padded to whole blocks with entries that divide nothing (n·1 <= 0 fails).
struct FactorBase {
  static constexpr std::size_t kBlock = 8;
  std::vector<std::uint32_t> prime;
  std::vector<std::uint32_t> inverse;
  std::vector<std::uint32_t> limit;
  std::vector<std::uint32_t> index_of;  // of a prime up to bound
  std::size_t size = 0;                 // primes, without the padding
  std::size_t abort_at = 0;             // see factor_over

  explicit FactorBase(std::uint32_t bound) : index_of(bound + 1, 0) {
    std::vector<std::uint8_t> composite(bound + 1, 0);
    for (std::uint32_t n = 2; n <= bound; ++n) {
      if (composite[n]) continue;
      index_of[n] = static_cast<std::uint32_t>(prime.size());
      prime.push_back(n);
      inverse.push_back(inverse_mod_2k(n));  // unused for 2
      limit.push_back(~std::uint32_t{0} / n);
      for (u64 k = u64{n} * n; k <= bound; k += n) composite[k] = 1;
    }
    size = prime.size();
    while ((prime.size() - 1) % kBlock != 0) {
      prime.push_back(~std::uint32_t{0});
      inverse.push_back(1);
      limit.push_back(0);
    }
    abort_at = 1 + (size - 1) / 4 / kBlock * kBlock;
    if (abort_at == 1) abort_at = 0;  // too small a base to give up on anything
  }
  std::uint32_t bound() const { return static_cast<std::uint32_t>(index_of.size() - 1); }
};

struct Exponent {
  std::uint32_t index;  // into the factor base
  std::uint32_t e;
};

// Appends n's factorisation over the base to out, for 1 <= n < 2^32, and returns what is left:
// 1 when n is smooth, a prime in (B, large] (large <= B²) when that prime is n's one factor above
// B, 0 otherwise (out is then in any state). The odd primes go by blocks whose divisibility
// tests have no branch. Early abort: once the first quarter of the base is tried, a cofactor
// above B² would need three primes from the rest, and is given up.
inline std::uint32_t factor_over(std::uint32_t n, const FactorBase& base, u64 large,
                                 std::vector<Exponent>& out) {
  if (int t = __builtin_ctz(n); t > 0) {
    out.push_back({0, static_cast<std::uint32_t>(t)});
    n >>= t;
  }
  const std::uint32_t* inverse = base.inverse.data();
  const std::uint32_t* limit = base.limit.data();
  const std::size_t end = base.prime.size();
  const u64 bound = base.bound();
  for (std::size_t i = 1; i < end; i += FactorBase::kBlock) {
    if (u64{base.prime[i]} * base.prime[i] > n) break;  // n is 1 or a prime
    if (i == base.abort_at && n > bound * bound) return 0;
    unsigned hits = 0;
    for (std::size_t k = 0; k < FactorBase::kBlock; ++k)
      hits |= static_cast<unsigned>(n * inverse[i + k] <= limit[i + k]) << k;
    while (hits != 0) {
      const std::size_t j = i + static_cast<std::size_t>(__builtin_ctz(hits));
      hits &= hits - 1;
      std::uint32_t e = 0;
      do {
        n *= inverse[j];
        ++e;
      } while (n * inverse[j] <= limit[j]);
      out.push_back({static_cast<std::uint32_t>(j), e});
    }
  }
  // No prime up to B divides n now; below B² it is 1 or a prime.
  if (n == 1) return 1;
  if (n <= bound) {
    out.push_back({base.index_of[n], 1});
    return 1;
  }
  return n <= large ? n : 0;
}

inline bool factor_over(std::uint32_t n, const FactorBase& base, std::vector<Exponent>& out) {
  return factor_over(n, base, 0, out) == 1;
}

// z ≡ ±u/v (mod p) with u < √p and v <= √p: Euclid's algorithm on (p, z) stopped at the first
// remainder below √p, r_i ≡ t_i·z.
inline void half_gcd(u64 p, u64 z, u64 root, u64& u, u64& v) {
  u64 r0 = p, r1 = z;
  std::int64_t t0 = 0, t1 = 1;
  while (r1 > root) {
    // Most quotients are 1 or 2 (Gauss–Kuzmin): subtract before dividing.
    u64 quotient = 1, r2 = r0 - r1;
    if (r2 >= r1) {
      quotient = 2;
      r2 -= r1;
      if (r2 >= r1) {
        quotient = r0 / r1;
        r2 = r0 - quotient * r1;
      }
    }
    const std::int64_t t2 = t0 - static_cast<std::int64_t>(quotient) * t1;
    r0 = r1;
    r1 = r2;
    t0 = t1;
    t1 = t2;
  }
  u = r1;
  v = static_cast<u64>(t1 < 0 ? -t1 : t1);
}

// f as primes and exponents, the primes in increasing order.
inline std::vector<PrimePower> powers(const std::vector<Exponent>& f, const FactorBase& base) {
  std::vector<PrimePower> out;
  for (const Exponent& x : f) out.push_back({base.prime[x.index], x.e});
  std::sort(out.begin(), out.end(),
            [](const PrimePower& a, const PrimePower& b) { return a.p < b.p; });
  return out;
}

}  // namespace arith64::detail
