#include "roots_checks.hpp"

#include <cstdint>
#include <numeric>

#include "arith64/dlog.hpp"
#include "arith64/group.hpp"

namespace explorer {

// g generates U(n) when g^(φ/q) ≢ 1 for every prime q | φ; plain powers, one per prime.
GeneratorCheck check_generator(u64 g, u64 n, u64 phi, const Factorization& fphi) {
  GeneratorCheck c;
  c.ok = g < n && std::gcd(g, n) == 1;
  for (const arith64::PrimePower& pp : fphi) {
    const u64 v = plain_pow(g, phi / pp.p, n);
    c.powers.emplace_back(pp.p, v);
    if (v == 1) c.ok = false;
  }
  return c;
}

// Every a in 2 .. g-1 fails, each shown by its own plain power; false when one does not.
bool check_minimal(u64 g, u64 n, u64 phi, const Factorization& fphi,
                   std::vector<Failure>* failures) {
  for (u64 a = 2; a < g; ++a) {
    if (std::gcd(a, n) != 1) {
      if (failures) failures->push_back({a, 0});
      continue;
    }
    u64 found = 0;
    for (const arith64::PrimePower& pp : fphi) {
      if (plain_pow(a, phi / pp.p, n) == 1) {
        found = pp.p;
        break;
      }
    }
    if (found == 0) return false;
    if (failures) failures->push_back({a, found});
  }
  return true;
}

// The roots written are exactly the units that are no q-th power for any prime q | φ (in a
// cyclic group, those are the generators), and there are φ(φ) of them: the q-th powers are
// marked by raising every unit to q, another path than the powers of one root.
bool check_all(u64 n, u64 phi, const Factorization& fphi, const std::vector<u64>& roots) {
  if (arith64::product(fphi) != phi || roots.size() != phi_formula(fphi) || n > 10'000'000)
    return false;
  // The units, by a sieve over n's primes (trial division: n <= 10^7).
  std::vector<bool> unit(n, true);
  unit[0] = n == 1;
  u64 m = n;
  for (u64 d = 2; d <= m; ++d) {
    if (d * d > m) d = m;
    if (m % d != 0) continue;
    while (m % d == 0) m /= d;
    for (u64 k = 0; k < n; k += d) unit[k] = false;
  }
  // Products below 2^48 are exact in a double, so the quotient is off by one at most.
  const double inverse = 1.0 / static_cast<double>(n);
  auto mul = [n, inverse](u64 a, u64 b) {
    const u64 product = a * b;
    const u64 quotient = static_cast<u64>(static_cast<double>(product) * inverse);
    std::int64_t r = static_cast<std::int64_t>(product - quotient * n);
    if (r < 0) r += static_cast<std::int64_t>(n);
    if (r >= static_cast<std::int64_t>(n)) r -= static_cast<std::int64_t>(n);
    return static_cast<u64>(r);
  };
  std::vector<bool> power(n, false);
  for (const arith64::PrimePower& pp : fphi) {
    // (n - y)^q ≡ ±y^q: half of the units suffice.
    for (u64 y = 1; y <= n / 2; ++y) {
      if (!unit[y]) continue;
      u64 r = 1, b = y;
      for (u64 e = pp.p;;) {
        if (e & 1) r = mul(r, b);
        e >>= 1;
        if (e == 0) break;
        b = mul(b, b);
      }
      power[r] = true;
      power[pp.p % 2 == 0 ? r : (n - r) % n] = true;
    }
  }
  u64 previous = 0;
  for (u64 g : roots) {
    if (g <= previous || g >= n || !unit[g] || power[g]) return false;
    previous = g;
  }
  return true;
}

// Whether h ∈ ⟨g⟩ in U(pk), where g has order m there. U(p^k) is cyclic for odd p and for
// pk <= 4: h^m ≡ 1 says it. U(2^k) = {±1} × ⟨5⟩ with ⟨5⟩ = {x ≡ 1 mod 4} cyclic: for g ≡ 1 mod 4,
// ⟨g⟩ is the subgroup of ⟨5⟩ of order m; for g ≡ 3 mod 4, h or h·g^-1 lies in ⟨g²⟩, of order m/2.
bool in_subgroup(u64 g, u64 h, u64 pk, u64 m) {
  if ((pk & 1) != 0 || pk <= 4) return plain_pow(h, m, pk) == 1;
  if (g % 4 == 1) return h % 4 == 1 && plain_pow(h, m, pk) == 1;
  const u64 u = h % 4 == 1 ? h : arith64::mul_mod(h, plain_pow(g, m - 1, pk), pk);
  return plain_pow(u, m / 2, pk) == 1;
}

// Why no x exists, proved apart from the search: H ∉ ⟨G⟩ in one prime-power factor p^k of N,
// or the logarithms in the factors, each checked by its power, cannot be combined (x ≡ x_i mod
// m_i and x ≡ x_j mod m_j disagree modulo gcd(m_i, m_j)).
bool check_none(u64 g, u64 h, u64 n, u64 m, const Factorization& fn, u64 seed, NoneWitness* why) {
  if (plain_pow(h, m, n) != 1) return true;  // the order of h does not divide that of g
  // In a cyclic U(n), h^m ≡ 1 means h ∈ ⟨g⟩.
  const bool cyclic = (fn.size() == 1 && (fn[0].p != 2 || n <= 4)) ||
                      (fn.size() == 2 && fn[0].p == 2 && fn[0].e == 1);
  if (cyclic) return false;
  std::vector<NoneWitness::Log> logs;
  for (const arith64::PrimePower& pp : fn) {
    u64 pk = 1;
    for (unsigned i = 0; i < pp.e; ++i) pk *= pp.p;
    if (pk == 2) continue;  // U(2) = {1}
    const Factorization fpk = {pp};
    const u64 gi = g % pk, hi = h % pk;
    const u64 mi = arith64::order(gi, pk, fpk);
    if (!check_order(gi, pk, mi, divisor_factorization(mi, arith64::factor(mi))).ok) return false;
    if (!in_subgroup(gi, hi, pk, mi)) {
      if (why) {
        why->outside = true;
        why->first = {pp, gi, hi, 0, mi};
      }
      return true;
    }
    arith64::DlogOptions options;
    options.seed = seed;
    const auto xi = arith64::dlog(gi, hi, pk, fpk, options);
    if (!xi || plain_pow(gi, *xi, pk) != hi || *xi >= mi) return false;
    logs.push_back({pp, gi, hi, *xi, mi});
  }
  for (std::size_t i = 0; i < logs.size(); ++i)
    for (std::size_t j = i + 1; j < logs.size(); ++j) {
      const u64 d = std::gcd(logs[i].m, logs[j].m);
      if (logs[i].x % d != logs[j].x % d) {
        if (why) {
          why->clash = true;
          why->first = logs[i];
          why->second = logs[j];
        }
        return true;
      }
    }
  return false;
}

}  // namespace explorer
