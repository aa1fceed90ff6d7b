#include "arith64/factor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "arith64/prime.hpp"
#include "gp.hpp"
#include "shapes.hpp"

namespace {

using arith64::factor;
using arith64::Factorization;
using arith64::FactorSteps;
using arith64::PrimePower;
using arith64::SplitMethod;
using arith64::u64;
using namespace arith64_testing;

#ifdef MODARITH_SANITIZED
constexpr u64 kSweepLimit = 100'000;
constexpr std::size_t kPerShape = 150;
#else
constexpr u64 kSweepLimit = 300'000;
constexpr std::size_t kPerShape = 400;
#endif

// The primes increase, every exponent is at least 1, each p is prime and the product is n.
void expect_valid(u64 n, const Factorization& f) {
  ASSERT_EQ(arith64::product(f), n) << n;
  for (std::size_t i = 0; i < f.size(); ++i) {
    EXPECT_GE(f[i].e, 1u) << n;
    EXPECT_TRUE(reference_prime(f[i].p)) << n << ": " << f[i].p;
    if (i > 0) {
      EXPECT_LT(f[i - 1].p, f[i].p) << n;
    }
  }
}

TEST(Factor, EveryNumberOfASmallRange) {
  for (u64 n = 1; n <= kSweepLimit; ++n) expect_valid(n, factor(n));
}

TEST(Factor, KnownFactorisations) {
  struct Case {
    u64 n;
    Factorization f;
  };
  const Case cases[] = {
      {0, {}},
      {1, {}},
      {2, {{2, 1}}},
      {360, {{2, 3}, {3, 2}, {5, 1}}},
      {u64{1} << 63, {{2, 63}}},
      {~u64{0}, {{3, 1}, {5, 1}, {17, 1}, {257, 1}, {641, 1}, {65537, 1}, {6700417, 1}}},
      {18446744073709551557ULL, {{18446744073709551557ULL, 1}}},
      {4294967279ULL * 4294967291ULL, {{4294967279ULL, 1}, {4294967291ULL, 1}}},
      {4294967291ULL * 4294967291ULL, {{4294967291ULL, 2}}},
      {1009ULL * 1009 * 1009 * 1009 * 1009 * 1009, {{1009, 6}}},       // a sixth power: 2, then 3
      {1022117ULL * 1022117 * 1022117, {{1009, 3}, {1013, 3}}},        // the cube of a composite
      {1000003ULL * 1000003 * 1000033, {{1000003, 2}, {1000033, 1}}},  // a square times a prime
      {3825123056546413051ULL, {{149491, 1}, {747451, 1}, {34233211, 1}}},
      // Four 16-bit primes: every curve finds all of them at once, rho one at a time.
      {3884055313105750877ULL, {{37057, 1}, {41269, 1}, {41443, 1}, {61283, 1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(factor(c.n), c.f) << c.n;
    // The composites again, as a caller that has tested them already asks.
    if (c.n >= 4 && !arith64::is_prime(c.n)) {
      EXPECT_EQ(arith64::factor_composite(c.n), c.f) << c.n;
    }
  }
}

// The product is exact in 128 bits and saturates beyond, so no wrong list wraps around to n.
TEST(Factor, ProductDoesNotWrap) {
  EXPECT_EQ(arith64::product({}), 1u);
  EXPECT_EQ(arith64::product({{2, 64}}), arith64::u128{1} << 64);
  EXPECT_EQ(arith64::product({{~u64{0}, 2}}), arith64::u128{~u64{0}} * ~u64{0});
  EXPECT_EQ(arith64::product({{2, 128}, {3, 1}}), ~arith64::u128{0});
  EXPECT_EQ(arith64::product({{~u64{0}, 3}}), ~arith64::u128{0});
}

// Records what factor() reports.
struct Recorder : FactorSteps {
  int trial_calls = 0;
  u64 bound = 0, cofactor = 0;
  Factorization trial_found;
  struct SplitEvent {
    u64 m, d;
    SplitMethod method;
    u64 iterations;
  };
  std::vector<SplitEvent> splits;
  std::vector<std::pair<u64, bool>> primes;

  void on_trial_division(u64, u64 b, const Factorization& found, u64 c) override {
    ++trial_calls;
    bound = b;
    trial_found = found;
    cofactor = c;
  }
  void on_split(u64 m, u64 d, SplitMethod method, u64 iterations) override {
    splits.push_back({m, d, method, iterations});
  }
  void on_prime(u64 p, bool by_trial) override { primes.push_back({p, by_trial}); }
};

// The steps describe the factorisation: trial division once, each split a proper divisor of a
// number still to split, each distinct prime proved once, by trial division exactly when it is
// below the square of the bound.
TEST(Factor, StepsDescribeTheFactorisation) {
  Random rng{5};
  std::vector<u64> inputs = {360, 1000003ULL * 1000003 * 1000003, 4294967279ULL * 4294967291ULL,
                             2 * 3 * 1009ULL * 1013 * 4294967291ULL, 997ULL * 1000003};
  for (u64 n : hard_moduli(rng, 3)) inputs.push_back(n);
  for (u64 n : inputs) {
    Recorder r;
    Factorization f = factor(n, &r);
    ASSERT_EQ(r.trial_calls, 1) << n;
    EXPECT_GE(r.bound, 100u);
    // What trial division found, times its cofactor, is n.
    EXPECT_EQ(arith64::product(r.trial_found) * r.cofactor, n) << n;
    for (const PrimePower& pp : r.trial_found) EXPECT_LT(pp.p, r.bound) << n;
    std::vector<u64> pending = {r.cofactor};
    for (const auto& s : r.splits) {
      EXPECT_GT(s.d, 1u) << n;
      EXPECT_LT(s.d, s.m) << n;
      EXPECT_EQ(s.m % s.d, 0u) << n;
      EXPECT_FALSE(arith64::is_prime(s.m)) << n;
      if (s.method == SplitMethod::perfect_power) {
        // m is a power of d.
        u64 x = s.m;
        while (x % s.d == 0) x /= s.d;
        EXPECT_EQ(x, 1u) << n;
      }
    }
    ASSERT_EQ(r.primes.size(), f.size()) << n;
    for (std::size_t i = 0; i < f.size(); ++i) {
      bool listed = false;
      for (const auto& [p, by_trial] : r.primes) {
        if (p != f[i].p) continue;
        listed = true;
        EXPECT_EQ(by_trial,
                  static_cast<arith64::u128>(p) < static_cast<arith64::u128>(r.bound) * r.bound)
            << n << ": " << p;
      }
      EXPECT_TRUE(listed) << n << ": " << f[i].p;
    }
  }
}

// Which method splits which shape: rho below 2^40, curves for two 32-bit primes, a root for a
// perfect power; each reports its effort.
TEST(Factor, EachShapeSplitByItsMethod) {
  struct Case {
    u64 n;
    SplitMethod method;
  };
  const Case cases[] = {
      {1000003ULL * 1000033ULL, SplitMethod::pollard_brent},
      {4294967279ULL * 4294967291ULL, SplitMethod::ecm},
      {2147483647ULL * 4294967291ULL, SplitMethod::ecm},
      {1000003ULL * 1000003ULL, SplitMethod::perfect_power},
  };
  for (const Case& c : cases) {
    Recorder r;
    factor(c.n, &r);
    ASSERT_EQ(r.splits.size(), 1u) << c.n;
    EXPECT_EQ(r.splits[0].method, c.method) << c.n;
    EXPECT_EQ(r.splits[0].iterations > 0, c.method != SplitMethod::perfect_power) << c.n;
  }
}

// The largest prime at or below x, for x >= 2.
u64 prime_at_or_below(u64 x) {
  while (!reference_prime(x)) --x;
  return x;
}

// Two hundred fixed products of two primes of 30 to 32 bits split by curves within a budget.
// Suyama's curves, whose group order has the factor 12, need some fifth fewer curves here than
// curves without that factor. The curves are deterministic (σ = 6, 7, …), so the count changes
// only with the code: 1537 today, and the budget 15 % above it (other first σ give 1405 to
// 1570; curves without the factor 12 need some 1900 to 2000).
TEST(Factor, CurvesSplitBalancedProductsWithinABudget) {
  Random rng{2024};
  u64 curves = 0;
  for (int i = 0; i < 200; ++i) {
    const u64 p = prime_at_or_below(rng.bits(30 + i % 3));
    const u64 q = prime_at_or_below(rng.bits(32 - i % 2));
    Recorder r;
    const Factorization f = factor(p * q, &r);
    ASSERT_EQ(f, (Factorization{{std::min(p, q), 1}, {std::max(p, q), 1}})) << p << " · " << q;
    ASSERT_EQ(r.splits.size(), 1u);
    if (r.splits[0].method == SplitMethod::ecm) curves += r.splits[0].iterations;
  }
  EXPECT_LE(curves, 1770u);
  // A count far below today's means the curves stopped being counted.
  EXPECT_GE(curves, 1000u);
}

std::string gp_form(const Factorization& f) {
  std::string primes = "[", exponents = "[";
  for (std::size_t i = 0; i < f.size(); ++i) {
    primes += (i ? ", " : "") + std::to_string(f[i].p);
    exponents += (i ? ", " : "") + std::to_string(f[i].e);
  }
  return primes + "]" + exponents + "]";
}

TEST(Factor, AgreesWithGpOnHardShapes) {
  MODARITH_REQUIRE_GP();
  Random rng{31337};
  std::vector<u64> inputs = hard_moduli(rng, kPerShape);
  std::vector<std::string> expressions;
  for (u64 n : inputs) {
    std::string s = decimal(n);
    expressions.push_back("Vec(factor(" + s + ")[,1]),Vec(factor(" + s + ")[,2])");
  }
  std::vector<std::string> lines = modarith_testing::gp_lines(expressions);
  ASSERT_EQ(lines.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i)
    EXPECT_EQ(gp_form(factor(inputs[i])), lines[i]) << inputs[i];
}

}  // namespace
