// Primitive roots: candidates tried against each φ/q, a product's failures inferred from its
// factors' (those failing for q form a subgroup); see arith64/primroot.hpp.
#include "arith64/primroot.hpp"

#include <array>
#include <numeric>

#include "arith64/group.hpp"
#include "arith64/integer.hpp"
#include "ring.hpp"

namespace arith64 {

namespace {

// Candidates below this bound remember which primes they failed for, so that their products
// need no power: the elements failing for q form a subgroup.
constexpr u64 kRemembered = 4096;
constexpr std::uint16_t kNotUnit = 0xFFFF;  // more bits than φ < 2^64 has distinct primes

}  // namespace

u64 smallest_primitive_root(u64 n, const Factorization& fn, PrimitiveRootSteps* steps) {
  if (n < 2 || !is_cyclic(n, fn)) return 0;
  return smallest_primitive_root(n, fn, factor_phi(fn), steps);
}

u64 smallest_primitive_root(u64 n, const Factorization& fn, const Factorization& fphi,
                            PrimitiveRootSteps* steps) {
  if (n < 2 || !is_cyclic(n, fn)) return 0;
  const u64 phi = static_cast<u64>(product(fphi));  // φ < 2^64
  if (steps) steps->on_phi(phi, fphi);
  if (n == 2) {
    if (steps) steps->on_found(1);
    return 1;
  }
  // An odd g generates U(2p^k) exactly when it generates U(p^k): the powers are taken modulo the
  // odd part, in Montgomery form (n = 4 alone stays even).
  const u64 odd_part = (n & 1) || n == 4 ? n : n / 2;
  const u64 p = fn.back().p;
  const detail::Ring ring(odd_part);
  std::array<u64, 16> cofactor{};
  for (std::size_t i = 0; i < fphi.size(); ++i) cofactor[i] = phi / fphi[i].p;

  std::array<std::uint16_t, kRemembered> failed{};  // bit i: g^(φ/q_i) ≡ 1
  for (u64 g = 2;; ++g) {
    const bool unit = g % p != 0 && ((n & 1) || (g & 1));
    if (!unit) {
      if (g < kRemembered) failed[g] = kNotUnit;
      if (steps) steps->on_not_unit(g);
      continue;
    }
    if (g < kRemembered) {
      u64 a = 2;
      while (a * a <= g && g % a != 0) ++a;
      if (a * a <= g) {
        // g = a·b, both units below g, both failed (every candidate below g did).
        const u64 b = g / a;
        const std::uint16_t common = failed[a] & failed[b];
        if (common != 0) {
          failed[g] = common;
          if (steps) steps->on_fails_by_product(g, fphi[__builtin_ctz(common)].p, a, b);
          continue;
        }
      }
    }
    const u64 x = ring.to(g);
    std::size_t i = 0;
    while (i < fphi.size() && ring.pow(x, cofactor[i]) != ring.one()) ++i;
    if (i == fphi.size()) {
      if (steps) steps->on_found(g);
      return g;
    }
    if (g < kRemembered) failed[g] = static_cast<std::uint16_t>(1u << i);
    if (steps) steps->on_fails(g, fphi[i].p);
  }
}

u64 construct_primitive_root(u64 n, const Factorization& fn, ConstructionSteps* steps) {
  if (n < 2 || !is_cyclic(n, fn)) return 0;
  return construct_primitive_root(n, fn, factor_phi(fn), steps);
}

u64 construct_primitive_root(u64 n, const Factorization& fn, const Factorization& fphi,
                             ConstructionSteps* steps) {
  if (n < 2 || !is_cyclic(n, fn)) return 0;
  const u64 phi = static_cast<u64>(product(fphi));  // φ < 2^64
  if (steps) steps->on_phi(phi, fphi);
  if (n == 2) return 1;
  const detail::Ring ring(n);
  u64 product = ring.one();
  for (const PrimePower& pp : fphi) {
    const u64 power = int_pow(pp.p, pp.e);
    for (u64 t = 2; t < n; ++t) {
      if (std::gcd(t, n) != 1) continue;
      const u64 element = ring.pow(ring.to(t), phi / power);
      const u64 check = ring.pow(element, power / pp.p);
      const bool accepted = check != ring.one();
      if (steps) steps->on_trial(pp.p, pp.e, t, ring.from(element), ring.from(check), accepted);
      if (!accepted) continue;
      product = ring.mul(product, element);
      if (steps) steps->on_product(pp.p, pp.e, ring.from(product));
      break;
    }
  }
  return ring.from(product);
}

std::vector<u64> all_primitive_roots(u64 n, const Factorization& fn) {
  if (n < 2 || n > kAllRootsLimit || !is_cyclic(n, fn)) return {};
  return all_primitive_roots(n, fn, factor_phi(fn));
}

std::vector<u64> all_primitive_roots(u64 n, const Factorization& fn, const Factorization& fphi) {
  if (n < 2 || n > kAllRootsLimit) return {};
  const u64 g = smallest_primitive_root(n, fn, fphi);
  if (g == 0) return {};
  const u64 phi = static_cast<u64>(product(fphi));  // φ < 2^64
  // g^k generates exactly when gcd(k, φ) = 1.
  std::vector<bool> coprime(phi + 1, true);
  for (const PrimePower& pp : fphi) {
    for (u64 k = pp.p; k <= phi; k += pp.p) coprime[k] = false;
  }
  std::vector<bool> generator(n, false);
  u64 x = 1;
  for (u64 k = 1; k <= phi; ++k) {
    x = x * g % n;  // n <= 10^7: the product fits in 64 bits
    if (coprime[k]) generator[x] = true;
  }
  std::vector<u64> roots;
  for (u64 a = 1; a < n; ++a) {
    if (generator[a]) roots.push_back(a);
  }
  return roots;
}

}  // namespace arith64
