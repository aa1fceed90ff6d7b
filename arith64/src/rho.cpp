#include <array>
#include <chrono>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "arith64/dlog.hpp"
#include "ring.hpp"

namespace arith64 {

namespace {

constexpr unsigned kWalks = 8;         // interleaved, so that their products overlap in the CPU
constexpr unsigned kMultipliers = 32;  // an adding walk with 32 steps is close to a random one
constexpr u64 kRounds = 1024;          // rounds of all walks between the bookkeeping
constexpr u64 kMix = 0x9E3779B97F4A7C15ULL;

struct Point {
  u64 a, b;
};

}  // namespace

std::optional<u64> rho_log(u64 gamma, u64 delta, u64 q, u64 modulus, u64 seed, DlogSteps* steps) {
  if ((modulus & 1) == 0 || q < 3 || (q & 1) == 0) return std::nullopt;
  const Montgomery mt(modulus);
  const u64 G = mt.to(gamma), D = mt.to(delta), one = mt.one();
  if (mt.pow(D, q) != one) return std::nullopt;
  if (D == one) return 0;
  if (D == G) return 1;

  detail::SplitMix rng{seed * kMix ^ q};
  std::array<u64, kMultipliers> mult{}, ma{}, mb{};
  for (unsigned r = 0; r < kMultipliers; ++r) {
    ma[r] = rng.below(q);
    mb[r] = rng.below(q);
    mult[r] = mt.mul(mt.pow(G, ma[r]), mt.pow(D, mb[r]));
  }
  const double expected = std::sqrt(std::numbers::pi * static_cast<double>(q) / 2);
  // About 32 distinguished points per walk before the collision: the walks' tails past it
  // cost a few percent, and the table stays small.
  unsigned dbits = 0;
  while (dbits < 40 && std::ldexp(1.0, static_cast<int>(dbits) + 1) * kWalks * 32 <= expected)
    ++dbits;
  const u64 dmask = (u64{1} << dbits) - 1;
  // A walk caught in a cycle without a distinguished point starts again after this many steps.
  const u64 max_length = (u64{20} << dbits) + 4 * kRounds;
  const double expected_total = expected + static_cast<double>(kWalks) * std::ldexp(1.0, dbits);
  if (steps) steps->on_rho_start(q, kWalks, dbits, expected_total);

  std::array<u64, kWalks> y{}, a{}, b{}, length{};
  auto restart = [&](unsigned w) {
    a[w] = rng.below(q);
    b[w] = rng.below(q);
    y[w] = mt.mul(mt.pow(G, a[w]), mt.pow(D, b[w]));
    length[w] = 0;
  };
  for (unsigned w = 0; w < kWalks; ++w) restart(w);

  std::unordered_map<u64, Point> table;
  table.reserve(4096);
  u64 taken = 0;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = steps ? Clock::now() : Clock::time_point{};
  Clock::time_point last_report = start;
  bool estimated = false;
  for (;;) {
    for (u64 round = 0; round < kRounds; ++round) {
      for (unsigned w = 0; w < kWalks; ++w) {
        const unsigned j = static_cast<unsigned>((y[w] * kMix) >> 59);
        y[w] = mt.mul(y[w], mult[j]);
        a[w] = add_mod(a[w], ma[j], q);
        b[w] = add_mod(b[w], mb[j], q);
      }
      for (unsigned w = 0; w < kWalks; ++w) {
        if ((((y[w] * kMix) >> 5) & dmask) != 0) continue;
        auto [at, inserted] = table.try_emplace(y[w], Point{a[w], b[w]});
        if (!inserted) {
          const Point other = at->second;
          // gamma^a·delta^b ≡ gamma^a'·delta^b', so delta^(b - b') ≡ gamma^(a' - a).
          const bool useful = other.b != b[w];
          if (steps) steps->on_rho_collision(taken + (round + 1) * kWalks, table.size(), useful);
          if (useful) {
            const u64 db = sub_mod(b[w], other.b, q);
            const u64 x = mul_mod(sub_mod(other.a, a[w], q), pow_mod(db, q - 2, q), q);
            if (mt.pow(G, x) == D) return x;
          }
        }
        restart(w);
      }
    }
    taken += kRounds * kWalks;
    for (unsigned w = 0; w < kWalks; ++w) {
      length[w] += kRounds;
      if (length[w] > max_length) restart(w);
    }
    if (steps) {
      const Clock::time_point now = Clock::now();
      const double elapsed = std::chrono::duration<double>(now - start).count();
      if (!estimated && taken >= (u64{1} << 20)) {
        estimated = true;
        if (expected_total > 4.0 * static_cast<double>(taken))
          steps->on_rho_estimate(elapsed * expected_total / static_cast<double>(taken),
                                 expected_total);
      }
      if (std::chrono::duration<double>(now - last_report).count() >= 0.5) {
        last_report = now;
        steps->on_rho_progress(taken, table.size(), expected_total);
      }
    }
  }
}

}  // namespace arith64
