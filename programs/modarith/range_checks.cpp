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

bool check_smallest_root(u64 p, u64 g, unsigned char artin) {
  if (!arith64::is_prime(p)) return false;
  const Factorization f = arith64::factor(p - 1);
  if (!check_factorization(p - 1, f)) return false;
  auto generates = [&](u64 h) {
    if (h % p == 0) return false;
    for (const auto& pp : f)
      if (plain_pow(h, (p - 1) / pp.p, p) == 1) return false;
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
