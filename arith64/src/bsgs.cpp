// Baby-step giant-step: ⌈√q⌉ powers of gamma in an open-addressing table, then giant steps by
// gamma^-b until one lands in it, which finds every d < q; see arith64/dlog.hpp.
#include "bsgs.hpp"

#include <algorithm>
#include <vector>

#include "arith64/dlog.hpp"
#include "arith64/integer.hpp"

namespace arith64 {

std::optional<u64> bsgs_log(u64 gamma, u64 delta, u64 q, u64 modulus, DlogSteps* steps) {
  if (modulus == 0 || q == 0) return std::nullopt;
  const detail::Ring ring(modulus);
  return detail::bsgs_log(ring, ring.to(gamma), ring.to(delta), q, steps);
}

namespace detail {

std::optional<u64> bsgs_log(const Ring& ring, u64 gm, u64 dm, u64 q, DlogSteps* steps) {
  // b = ⌈√q⌉.
  u64 b = isqrt(q);
  if (b * b < q) ++b;

  // Open addressing on the ring's form of gamma^i; exponents below b fit in 32 bits.
  int bits = 1;
  while ((u64{1} << bits) < 2 * b) ++bits;
  const u64 mask = (u64{1} << bits) - 1;
  constexpr std::uint32_t kEmpty = ~std::uint32_t{0};
  // Small tables are kept between calls (a logarithm runs many of them); large ones are not.
  static thread_local std::vector<u64> kept_keys;
  static thread_local std::vector<std::uint32_t> kept_exponents;
  std::vector<u64> own_keys;
  std::vector<std::uint32_t> own_exponents;
  const bool small = mask < (u64{1} << 16);
  std::vector<u64>& keys = small ? kept_keys : own_keys;
  std::vector<std::uint32_t>& exponents = small ? kept_exponents : own_exponents;
  keys.resize(mask + 1);
  exponents.assign(mask + 1, kEmpty);
  auto slot = [&](u64 key) { return (key * 0x9E3779B97F4A7C15ULL) >> (64 - bits); };
  u64 v = ring.one();
  for (u64 i = 0; i < b; ++i) {
    u64 s = slot(v);
    while (exponents[s] != kEmpty) s = (s + 1) & mask;
    keys[s] = v;
    exponents[s] = static_cast<std::uint32_t>(i);
    v = ring.mul(v, gm);
  }
  const u64 w = ring.pow(gm, (q - b % q) % q);  // gamma^-b
  if (steps) {
    std::vector<std::pair<u64, u64>> sorted;
    sorted.reserve(b);
    for (u64 s = 0; s <= mask; ++s) {
      if (exponents[s] != kEmpty) sorted.emplace_back(ring.from(keys[s]), exponents[s]);
    }
    std::sort(sorted.begin(), sorted.end());
    steps->on_bsgs_table(b, sorted, ring.from(w));
  }
  const u64 giant_count = (q + b - 1) / b;
  u64 y = dm;
  for (u64 j = 0; j < giant_count; ++j) {
    if (steps) steps->on_giant_step(j, ring.from(y));
    for (u64 s = slot(y); exponents[s] != kEmpty; s = (s + 1) & mask) {
      if (keys[s] != y) continue;
      const u64 d = (exponents[s] + b * j) % q;
      if (steps) steps->on_bsgs_match(exponents[s], j, b, d);
      return d;
    }
    y = ring.mul(y, w);
  }
  return std::nullopt;
}

}  // namespace detail

}  // namespace arith64
