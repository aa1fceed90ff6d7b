// Trial division by multiplication with inverses, then each cofactor proved prime, taken apart
// as a perfect power, or split; see arith64/factor.hpp.
#include "arith64/factor.hpp"

#include <algorithm>

#include "arith64/integer.hpp"
#include "arith64/prime.hpp"
#include "small_primes.hpp"
#include "split.hpp"
#include "unit_factors.hpp"

namespace arith64 {
namespace {

using detail::kSmallPrimes;
using detail::kTrialLimit;

// A cofactor left by trial division and below the bound's square has no room for two factors.
constexpr u64 kTrialProvenBelow = kTrialLimit * kTrialLimit;

// Strips the primes below kTrialLimit from n; returns the cofactor.
u64 trial_division(u64 n, Factorization& found) {
  if ((n & 1) == 0) {
    unsigned e = static_cast<unsigned>(__builtin_ctzll(n));
    found.push_back({2, e});
    n >>= e;
  }
  for (std::size_t i = 1; i < kSmallPrimes.size(); ++i) {
    const detail::SmallPrime& sp = kSmallPrimes[i];
    if (sp.p * sp.p > n) break;
    u64 q = n * sp.inverse;
    if (q <= sp.limit) {
      unsigned e = 0;
      do {
        n = q;
        ++e;
        q = n * sp.inverse;
      } while (q <= sp.limit);
      found.push_back({sp.p, e});
    }
  }
  // 1, a prime (the loop stopped at p² > n), or a number whose prime factors all exceed
  // kTrialLimit, hence prime when below kTrialProvenBelow.
  return n;
}

// m = r^k with k as large as possible (k = 1 when m is no perfect power). Every prime factor of
// m is above kTrialLimit, so k <= 6 and only k = 2, 3, 5 need testing (repeatedly).
u64 perfect_power_root(u64 m, unsigned& k) {
  k = 1;
  for (bool again = true; again;) {
    again = false;
    for (unsigned e : {2u, 3u, 5u}) {
      u64 r = iroot(m, e);
      if (r > 1 && int_pow(r, e) == m) {  // iroot keeps r^e <= m
        m = r;
        k *= e;
        again = true;
        break;
      }
    }
  }
  return m;
}

Factorization factor_from(u64 n, FactorSteps* steps, bool composite) {
  Factorization result;
  if (n == 0) return result;
  u64 m = trial_division(n, result);
  if (steps) steps->on_trial_division(n, kTrialLimit, result, m);
  if (steps) {
    for (const PrimePower& pp : result) steps->on_prime(pp.p, true);
  }
  if (m == 1) return result;

  // Composites still to split, with the power they occur to.
  struct Pending {
    u64 m;
    unsigned e;
  };
  std::vector<Pending> stack{{m, 1}};
  while (!stack.empty()) {
    Pending cur = stack.back();
    stack.pop_back();
    // n itself, when the caller knows it composite, needs no test.
    if (cur.m < kTrialProvenBelow || (!(composite && cur.m == n) && is_prime(cur.m))) {
      // Reported once per distinct prime.
      if (steps && std::none_of(result.begin(), result.end(),
                                [&](const PrimePower& pp) { return pp.p == cur.m; }))
        steps->on_prime(cur.m, cur.m < kTrialProvenBelow);
      detail::multiply_into(result, cur.m, cur.e);
      continue;
    }
    unsigned k = 1;
    u64 r = perfect_power_root(cur.m, k);
    if (k > 1) {
      if (steps) steps->on_split(cur.m, r, SplitMethod::perfect_power, 0);
      stack.push_back({r, cur.e * k});
      continue;
    }
    detail::Split s = detail::split_composite(cur.m);
    if (steps) steps->on_split(cur.m, s.d, s.method, s.iterations);
    u64 other = cur.m / s.d;
    if (other == s.d) {
      stack.push_back({s.d, cur.e * 2});
    } else {
      stack.push_back({other, cur.e});
      stack.push_back({s.d, cur.e});
    }
  }
  return result;
}

}  // namespace

Factorization factor(u64 n, FactorSteps* steps) {
  return factor_from(n, steps, false);
}

Factorization factor_composite(u64 n, FactorSteps* steps) {
  return factor_from(n, steps, true);
}

u128 product(const Factorization& f) {
  u128 p = 1;
  constexpr u128 kTop = ~u128{0};
  for (const PrimePower& pp : f) {
    for (unsigned i = 0; i < pp.e; ++i) {
      // Saturate instead of wrapping, so no wrong list multiplies back to n.
      if (pp.p != 0 && p > kTop / pp.p) return kTop;
      p *= pp.p;
    }
  }
  return p;
}

}  // namespace arith64
