/*
 * Re-derives sieve results by slower, separate means: φ and λ from a checked factorisation,
 * primitive roots from plain modular powers. Both checks return false as soon as one step fails.
 */
#include "range_checks.hpp"

#include "arith64/prime.hpp"
#include "arith64/ranges.hpp"

namespace explorer {

using arith64::PrimitiveRootSieve;

// Nothing shared with the sieves.
bool check_phi_lambda(u64 n, u64 phi, u64 lambda) {
  const Factorization f = arith64::factor(n);
  return check_factorization(n, f) && phi_formula(f) == phi && lambda_formula(f) == lambda;
}

namespace {

// a^e mod n for 1 <= n < 2^32: plain products, each below 2^64 and reduced by one division.
u64 plain_pow32(u64 a, u64 e, u64 n) {
  // 1 % n makes the result 0 when n = 1. For 3^5 mod 7, result goes 1, 3, 5 while base goes 3, 2,
  // 4.
  u64 result = 1 % n, base = a % n;
  for (; e != 0; e >>= 1) {
    if (e & 1) result = result * base % n;
    base = base * base % n;
  }
  return result;
}

}  // namespace

bool check_smallest_root(u64 p, u64 g, unsigned char artin) {
  if (!arith64::is_prime(p)) return false;
  const Factorization f = arith64::factor(p - 1);
  if (!check_factorization(p - 1, f)) return false;
  const bool narrow = p < (u64{1} << 32);
  auto generates = [&](u64 h) {
    // An Artin base can be a multiple of a small p, hence no unit.
    if (h % p == 0) return false;
    for (const auto& pp : f) {
      // For p = 7 the exponents are 3 and 2: 2^3 ≡ 1 rules out 2, while 3^3 ≡ 6 and 3^2 ≡ 2 prove
      // 3.
      const u64 e = (p - 1) / pp.p;
      if ((narrow ? plain_pow32(h, e, p) : plain_pow(h, e, p)) == 1) return false;
    }
    return true;
  };
  if (g < 2 || g >= p || !generates(g)) return false;
  for (u64 h = 2; h < g; ++h)
    if (generates(h)) return false;
  for (std::size_t a = 0; a < PrimitiveRootSieve::kArtinCount; ++a)
    if (((artin >> a) & 1) != (generates(PrimitiveRootSieve::kArtinBases[a]) ? 1 : 0)) return false;
  return true;
}

}  // namespace explorer
