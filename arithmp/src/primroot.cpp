// Primitive roots at any size: candidates tried against each φ/q, a product's failures inferred
// from its factors' (those failing for q form a subgroup), modulo p² for p^k; see
// arithmp/group.hpp.
#include <array>
#include <cstdint>

#include "arithmp/group.hpp"
#include "group_detail.hpp"

namespace arithmp {

namespace {

// Candidates below this bound remember which primes they failed for, while φ has at most 63
// distinct primes (one bit each, the top bit for "not a unit").
constexpr u64 kRemembered = 4096;
constexpr std::uint64_t kNotUnit = std::uint64_t{1} << 63;

}  // namespace

PrimitiveRootTest primitive_root_test(const Int& n, const Factorization& fn, const Int& phi) {
  if (n < 2 || !fn.complete() || !is_cyclic(n, fn)) return {n, phi};
  const bool odd = mpz_odd_p(n.get_mpz_t()) != 0;
  if (!odd && n == 4) return {n, phi};
  const PrimeFactor& top = fn.primes.back();
  if (top.e > 2) return {top.p * top.p, top.p * (top.p - 1)};
  // φ(2p^k) = φ(p^k).
  return {odd ? n : Int(n / 2), phi};
}

u64 smallest_primitive_root(const Int& n, const Factorization& fn, const Factorization& fphi,
                            PrimitiveRootSteps* steps) {
  if (n < 2 || !fn.complete() || !is_cyclic(n, fn)) return 0;
  const Int phi = product(fphi);
  if (steps) steps->on_phi(phi, fphi);
  if (n == 2) {
    if (steps) steps->on_found(1);
    return 1;
  }
  // An odd g generates U(2p^k) exactly when it generates U(p^k): powers modulo the odd part.
  const bool odd = mpz_odd_p(n.get_mpz_t()) != 0;
  const Int& p = fn.primes.back().p;
  const auto [modulus, test_phi] = primitive_root_test(n, fn, phi);
  std::vector<Int> cofactor(fphi.primes.size());
  for (std::size_t i = 0; i < fphi.primes.size(); ++i)
    mpz_divexact(cofactor[i].get_mpz_t(), test_phi.get_mpz_t(), fphi.primes[i].p.get_mpz_t());
  const bool remember = fphi.primes.size() < 63;

  std::vector<std::uint64_t> failed(remember ? kRemembered : 0);  // bit i: g^(φ/q_i) ≡ 1
  Int x, value;
  for (u64 g = 2;; ++g) {
    const bool unit = (p > g || g % mpz_get_ui(p.get_mpz_t()) != 0) && (odd || (g & 1));
    if (!unit) {
      if (remember && g < kRemembered) failed[g] = kNotUnit;
      if (steps) steps->on_not_unit(g);
      continue;
    }
    if (remember && g < kRemembered) {
      u64 a = 2;
      while (a * a <= g && g % a != 0) ++a;
      if (a * a <= g) {
        // g = a·b, both units below g, both failed (every candidate below g did).
        const u64 b = g / a;
        const std::uint64_t common = failed[a] & failed[b] & ~kNotUnit;
        if (common != 0) {
          failed[g] = common;
          if (steps) steps->on_fails_by_product(g, fphi.primes[__builtin_ctzll(common)].p, a, b);
          continue;
        }
      }
    }
    x = g;
    std::size_t i = 0;
    for (; i < fphi.primes.size(); ++i) {
      mpz_powm(value.get_mpz_t(), x.get_mpz_t(), cofactor[i].get_mpz_t(), modulus.get_mpz_t());
      if (value == 1) break;
    }
    if (i == fphi.primes.size()) {
      if (steps) steps->on_found(g);
      return g;
    }
    if (remember && g < kRemembered) failed[g] = std::uint64_t{1} << i;
    if (steps) steps->on_fails(g, fphi.primes[i].p);
  }
}

Int construct_primitive_root(const Int& n, const Factorization& fn, const Factorization& fphi,
                             ConstructionSteps* steps) {
  if (n < 2 || !fn.complete() || !is_cyclic(n, fn)) return 0;
  const Int phi = product(fphi);
  if (steps) steps->on_phi(phi, fphi);
  if (n == 2) return 1;
  Int result = 1, exponent, element, check, t;
  for (const PrimeFactor& pp : fphi.primes) {
    const Int pe = detail::power(pp.p, pp.e);
    const Int below = pe / pp.p;
    mpz_divexact(exponent.get_mpz_t(), phi.get_mpz_t(), pe.get_mpz_t());
    for (u64 k = 2;; ++k) {
      t = k;
      if (mpz_gcd_ui(nullptr, n.get_mpz_t(), k) != 1) continue;
      mpz_powm(element.get_mpz_t(), t.get_mpz_t(), exponent.get_mpz_t(), n.get_mpz_t());
      mpz_powm(check.get_mpz_t(), element.get_mpz_t(), below.get_mpz_t(), n.get_mpz_t());
      const bool accepted = check != 1;
      if (steps) steps->on_trial(pp.p, pp.e, k, element, check, accepted);
      if (!accepted) continue;
      result = result * element % n;
      if (steps) steps->on_product(pp.p, pp.e, result);
      break;
    }
  }
  return result;
}

}  // namespace arithmp
