/*
 * Checks int_power and factorize against known values and against slower reference routines. The
 * factor tables are globals shared by the whole process, so the fixture puts them in a known state
 * before a test, and entries a call did not touch can then be told from written ones. Single
 * numbers come first, then the edge cases 0, 1 and out of range, then a sequence of calls whose
 * leftovers are compared as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "random_primroot.hpp"
#include "reference.hpp"

namespace {

using namespace random_primroot;

// Negative, so it can't equal a prime, exponent or power that factorize writes for a number in the
// table.
constexpr int kStale = -7;

// Starts from zero count tables and per-factor tables full of a marker, so that every entry a
// call writes, or leaves, shows.
class FactorTable : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fill(std::begin(factor_count), std::end(factor_count), 0);
    for (int* table : {factor_prime, factor_exponent, factor_power})
      std::fill(table, table + table_limit + 1, kStale);
  }

  // The counts come first, so element n of the result is factor_count[n];
  // ZeroAndOneSetTheirCountOnly relies on that order.
  static std::vector<int> snapshot() {
    std::vector<int> all;
    for (const int* table : {factor_count, factor_prime, factor_exponent, factor_power})
      all.insert(all.end(), table, table + table_limit + 1);
    return all;
  }
};

TEST(IntPower, PowersByCount) {
  struct Case {
    int a, count, power;
  };
  const Case cases[] = {{7, 1, 7},   {2, 12, 4096},  {3, 2, 9},        {13, 1, 13},
                        {5, 4, 625}, {2, 15, 32768}, {199, 2, 39601},  {3, 9, 19683},
                        {6, 0, 1},   {0, 0, 1},      {40000, 1, 40000}};
  for (const Case& c : cases) EXPECT_EQ(int_power(c.a, c.count), c.power) << c.a << "^" << c.count;
}

// The inner loop stops at the first power above 40000, so bases over 200 are tried with count 1
// alone, while 200 still reaches 200^2 = 40000.
TEST(IntPower, MatchesSuccessiveMultiplicationForEveryPrimePowerUpTo40000) {
  for (int a = 2; a <= 40000; ++a) {
    long long power = a;
    for (int count = 1; power <= 40000; ++count, power *= a)
      ASSERT_EQ(int_power(a, count), reference::int_power(a, count)) << a << "^" << count;
  }
}

TEST_F(FactorTable, FactorsOfSingleNumbers) {
  struct Factor {
    int prime, exponent, power;
  };
  struct Case {
    int n;
    std::vector<Factor> factors;
  };
  // The cases end factorize's division loop in both ways. 40000 is divided down to 1 by 2 and 5,
  // whereas 39988 leaves 769 once 28 * 28 = 784 exceeds it, and that remainder is stored as the
  // last prime.
  const Case cases[] = {
      {2, {{2, 1, 2}}},
      {4096, {{2, 12, 4096}}},
      {30030, {{2, 1, 2}, {3, 1, 3}, {5, 1, 5}, {7, 1, 7}, {11, 1, 11}, {13, 1, 13}}},
      {39988, {{2, 2, 4}, {13, 1, 13}, {769, 1, 769}}},
      {39989, {{39989, 1, 39989}}},
      {40000, {{2, 6, 64}, {5, 4, 625}}},
      {38326, {{2, 1, 2}, {19163, 1, 19163}}},
  };
  for (const Case& c : cases) {
    // The fixture runs SetUp only once per test; without this call, factors left by the previous
    // number would hide the markers checked past the count.
    SetUp();
    factorize(c.n);
    int count = static_cast<int>(c.factors.size());
    EXPECT_EQ(factor_count[c.n], count) << c.n;
    for (int k = 0; k < count; ++k) {
      EXPECT_EQ(factor_prime[k], c.factors[k].prime) << c.n << " factor " << k;
      EXPECT_EQ(factor_exponent[k], c.factors[k].exponent) << c.n << " factor " << k;
      EXPECT_EQ(factor_power[k], c.factors[k].power) << c.n << " factor " << k;
    }
    // Past the count nothing is written.
    EXPECT_EQ(factor_prime[count], kStale) << c.n;
    EXPECT_EQ(factor_exponent[count], kStale) << c.n;
    EXPECT_EQ(factor_power[count], kStale) << c.n;
  }
}

TEST_F(FactorTable, ZeroAndOneSetTheirCountOnly) {
  // A nonzero start shows that factorize really stores 0 here instead of leaving the count alone.
  factor_count[0] = factor_count[1] = 5;
  std::vector<int> before = snapshot();
  factorize(0);
  factorize(1);
  std::vector<int> after = snapshot();
  EXPECT_EQ(factor_count[0], 0);
  EXPECT_EQ(factor_count[1], 0);
  // Undoes the two expected changes, so the comparison covers every other entry of the four
  // tables.
  after[0] = after[1] = 5;
  EXPECT_EQ(after, before);
}

TEST_F(FactorTable, LaterCallKeepsCountsAndLeavesStaleFactors) {
  factorize(20010);
  factorize(39988);
  EXPECT_EQ(factor_count[20010], 5);
  EXPECT_EQ(factor_count[39988], 3);
  // 20010 = 2 * 3 * 5 * 23 * 29 fills five entries, then 39988 = 2^2 * 13 * 769 overwrites the
  // first three; 23 and 29 remain from the first call.
  const int primes[] = {2, 13, 769, 23, 29};
  const int exponents[] = {2, 1, 1, 1, 1};
  const int powers[] = {4, 13, 769, 23, 29};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(factor_prime[k], primes[k]) << k;
    EXPECT_EQ(factor_exponent[k], exponents[k]) << k;
    EXPECT_EQ(factor_power[k], powers[k]) << k;
  }
  EXPECT_EQ(factor_prime[5], kStale);
}

TEST_F(FactorTable, NumbersOutsideTheTableWriteNothing) {
  std::vector<int> before = snapshot();
  // Includes the nearest value on either side of the range, -1 and 40001, and both int extremes.
  for (int n : {-1, -40000, INT_MIN, 40001, 65536, INT_MAX}) {
    factorize(n);
    EXPECT_EQ(snapshot(), before) << n;
  }
}

// Every n from 0 to 40000 in increasing order, in shards, each from fresh tables: the whole of
// the four tables equals what trial division up to the largest prime factor leaves.
class FactorTableShard : public FactorTable, public ::testing::WithParamInterface<int> {};

TEST_P(FactorTableShard, EqualsTrialDivisionToTheLargestFactor) {
  constexpr int shards = 8;
  // Multiplying before dividing makes each shard start where the previous one ends, and the last
  // one stops at 40001, so 40000 is included.
  int from = GetParam() * (table_limit + 1) / shards;
  int to = (GetParam() + 1) * (table_limit + 1) / shards;
  reference::FactorTables want;
  // The reference vectors start at zero, but SetUp fills the program's factor tables with the
  // marker; both sides must begin alike for the final whole-table comparison.
  std::fill(want.prime.begin(), want.prime.end(), kStale);
  std::fill(want.exponent.begin(), want.exponent.end(), kStale);
  std::fill(want.power.begin(), want.power.end(), kStale);
  for (int n = from; n < to; ++n) {
    factorize(n);
    reference::factorize(want, n);
    ASSERT_EQ(factor_count[n], want.count[n]) << n;
    // Eight entries cover all that a call can write: 2 * 3 * 5 * 7 * 11 * 13 = 30030 has six
    // primes, and a seventh, 17, would take the product past 40000.
    for (int k = 0; k < 8; ++k) {
      ASSERT_EQ(factor_prime[k], want.prime[k]) << n << " factor " << k;
      ASSERT_EQ(factor_exponent[k], want.exponent[k]) << n << " factor " << k;
      ASSERT_EQ(factor_power[k], want.power[k]) << n << " factor " << k;
    }
  }
  EXPECT_TRUE(std::equal(want.count.begin(), want.count.end(), factor_count));
  EXPECT_TRUE(std::equal(want.prime.begin(), want.prime.end(), factor_prime));
  EXPECT_TRUE(std::equal(want.exponent.begin(), want.exponent.end(), factor_exponent));
  EXPECT_TRUE(std::equal(want.power.begin(), want.power.end(), factor_power));
}

// The range excludes 8 and must agree with the shards constant in the test body, or some numbers
// would go untested.
INSTANTIATE_TEST_SUITE_P(AllNumbers, FactorTableShard, ::testing::Range(0, 8));

}  // namespace
