// Pollard's rho for logarithms: parallel adding walks to distinguished points, a collision's
// exponents found by walking both again; see arith64/dlog.hpp.
#include <array>
#include <chrono>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "arith64/dlog.hpp"
#include "arith64/integer.hpp"
#include "arith64/split_mix.hpp"

namespace arith64 {

namespace {

constexpr unsigned kWalks = 16;        // interleaved, so that their products overlap in the CPU
constexpr unsigned kMultipliers = 32;  // an adding walk with 32 steps is close to a random one
constexpr u64 kRounds = 1024;          // rounds of all walks between the bookkeeping
constexpr u64 kMix = 0x9E3779B97F4A7C15ULL;

// Where a walk started and how many steps it took to reach its distinguished point: its
// exponents are found again by walking it a second time, so the walk itself tracks none.
struct Origin {
  u64 a, b, length;
};

}  // namespace

std::optional<u64> rho_log(u64 gamma, u64 delta, u64 q, u64 modulus, u64 seed, DlogSteps* steps) {
  if ((modulus & 1) == 0 || q < 3 || (q & 1) == 0) return std::nullopt;
  const Montgomery mt(modulus);
  const u64 G = mt.to(gamma), D = mt.to(delta), one = mt.one();
  if (mt.pow(D, q) != one) return std::nullopt;
  if (D == one) return 0;
  if (D == G) return 1;

  SplitMix rng{seed * kMix ^ q};
  std::array<u64, kMultipliers> mult{}, ma{}, mb{};
  for (unsigned r = 0; r < kMultipliers; ++r) {
    ma[r] = rng.below(q);
    mb[r] = rng.below(q);
    mult[r] = mt.mul(mt.pow(G, ma[r]), mt.pow(D, mb[r]));
  }
  auto index = [](u64 y) { return static_cast<unsigned>(y & (kMultipliers - 1)); };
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

  // The exponents a, b with y = gamma^a·delta^b after walking length steps from an origin.
  auto rewalk = [&](const Origin& o, u64& a, u64& b) {
    a = o.a;
    b = o.b;
    u64 y = mt.mul(mt.pow(G, a), mt.pow(D, b));
    for (u64 i = 0; i < o.length; ++i) {
      const unsigned j = index(y);
      y = mt.mul(y, mult[j]);
      a = add_mod(a, ma[j], q);
      b = add_mod(b, mb[j], q);
    }
    return y;
  };

  std::array<u64, kWalks> y{};
  std::array<Origin, kWalks> origin{};
  u64 round = 0;  // rounds of all walks so far
  std::array<u64, kWalks> first_round{};
  // Each new walk starts one fixed random step S = gamma^s·delta^t past the previous start: one
  // product per start instead of two powers, and the starts stay distinct.
  const u64 s_exp = rng.below(q), t_exp = rng.below(q);
  const u64 S = mt.mul(mt.pow(G, s_exp), mt.pow(D, t_exp));
  Origin next{rng.below(q), rng.below(q), 0};
  u64 next_y = mt.mul(mt.pow(G, next.a), mt.pow(D, next.b));
  auto restart = [&](unsigned w) {
    origin[w] = next;
    y[w] = next_y;
    first_round[w] = round;
    next.a = add_mod(next.a, s_exp, q);
    next.b = add_mod(next.b, t_exp, q);
    next_y = mt.mul(next_y, S);
  };
  for (unsigned w = 0; w < kWalks; ++w) restart(w);

  std::unordered_map<u64, Origin> table;
  table.reserve(4096);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = steps ? Clock::now() : Clock::time_point{};
  Clock::time_point last_report = start;
  bool estimated = false;
  for (;;) {
    for (u64 r = 0; r < kRounds; ++r) {
      for (unsigned w = 0; w < kWalks; ++w) y[w] = mt.mul(y[w], mult[index(y[w])]);
      ++round;
      for (unsigned w = 0; w < kWalks; ++w) {
        if (((y[w] >> 5) & dmask) != 0) continue;
        origin[w].length = round - first_round[w];
        auto [at, inserted] = table.try_emplace(y[w], origin[w]);
        if (!inserted) {
          // gamma^a·delta^b ≡ gamma^a'·delta^b', so delta^(b - b') ≡ gamma^(a' - a).
          u64 a1, b1, a2, b2;
          rewalk(at->second, a1, b1);
          rewalk(origin[w], a2, b2);
          const bool useful = b1 != b2;
          if (steps) steps->on_rho_collision(round * kWalks, table.size(), useful);
          if (steps && useful) steps->on_rho_exponents(a1, b1, a2, b2);
          if (useful) {
            const u64 x = mul_mod(sub_mod(a1, a2, q), inverse_mod(sub_mod(b2, b1, q), q), q);
            if (mt.pow(G, x) == D) return x;
          }
        }
        restart(w);
      }
    }
    for (unsigned w = 0; w < kWalks; ++w) {
      if (round - first_round[w] > max_length) restart(w);
    }
    if (steps) {
      const u64 taken = round * kWalks;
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
