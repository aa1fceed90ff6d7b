// Pollard's rho with Brent's cycle search, on GMP numbers.
#include "arith64/split_mix.hpp"
#include "arithmp/split.hpp"

namespace arithmp {

namespace {

constexpr u64 kBlock = 128;  // differences multiplied together between two gcds

}  // namespace

SplitResult pollard_brent(const Int& m, u64 max_iterations, u64 seed,
                          const std::atomic<bool>* stop) {
  SplitResult r;
  if (m < 4 || mpz_even_p(m.get_mpz_t())) return r;
  arith64::SplitMix rng{seed};
  Int x, y, ys, q, g, t;
  while (r.iterations < max_iterations) {
    const u64 c = 1 + rng.below(1u << 30);
    auto step = [&](Int& v) {
      v *= v;
      v += c;
      mpz_mod(v.get_mpz_t(), v.get_mpz_t(), m.get_mpz_t());
      ++r.iterations;
    };
    y = 2 + rng.below(1u << 30);
    q = 1;
    g = 1;
    for (u64 length = 1; g == 1 && r.iterations < max_iterations; length *= 2) {
      if (stop && stop->load(std::memory_order_relaxed)) return r;
      x = y;
      for (u64 i = 0; i < length && r.iterations < max_iterations; ++i) step(y);
      for (u64 k = 0; k < length && g == 1 && r.iterations < max_iterations; k += kBlock) {
        ys = y;
        for (u64 i = 0; i < kBlock && i < length - k; ++i) {
          step(y);
          t = x - y;
          q *= t;
          mpz_mod(q.get_mpz_t(), q.get_mpz_t(), m.get_mpz_t());
        }
        mpz_gcd(g.get_mpz_t(), q.get_mpz_t(), m.get_mpz_t());
      }
    }
    if (g == m) {
      // The block met every factor at once: step back one difference at a time.
      do {
        step(ys);
        t = x - ys;
        mpz_gcd(g.get_mpz_t(), t.get_mpz_t(), m.get_mpz_t());
      } while (g == 1);
    }
    if (g > 1 && g < m) {
      r.d = g;
      return r;
    }
    // g = 1 (out of steps), or the walk met every factor at once: another c.
  }
  return r;
}

}  // namespace arithmp
