#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <vector>

#include "modarith.hpp"
#include "trial_division.hpp"

namespace {

using modarith::sieve_list;
using modarith::sieve_table;

using modarith_testing::is_prime;

// The striking step both forms share, the step-by-step method, on a zeroed table with
// room past every index it reaches. The walk to the next p stops at the end of that table
// instead of running on.
void literal_strike(std::vector<int>& table, int limit) {
  int p = 2;
  while (true) {
    for (int m = 2 * p; m <= limit; m += p) table[m] = 0;
    do ++p;
    while (p < static_cast<int>(table.size()) && table[p] == 0);
    if (p == static_cast<int>(table.size()) || p * p > limit) break;
  }
}

// The list form, the step-by-step method, under the same terms.
void literal_sieve_list(std::vector<int>& table, int& count, int limit) {
  for (int i = 2; i <= 1000; ++i) table[i] = i;
  if (limit >= 4) literal_strike(table, limit);
  count = 0;
  for (int j = 0; j <= limit; ++j)
    if (table[j] != 0) ++count;
  int k = 0;
  for (int j = 0; j <= limit; ++j) {
    if (table[j] == 0) continue;
    table[k++] = table[j];
    table[j] = 0;
  }
}

// The table form, the step-by-step method, under the same terms.
void literal_sieve_table(std::vector<int>& table, int limit) {
  for (int i = 2; i <= limit; ++i) table[i] = i;
  literal_strike(table, limit);
}

// A table of `size` entries followed by guard entries that no sieve may touch.
class Guarded {
 public:
  static constexpr int guard = -7;
  static constexpr std::size_t guards = 16;

  explicit Guarded(std::size_t size, int fill = 0) : entries_(size + guards, guard), size_(size) {
    std::fill_n(entries_.begin(), size, fill);
  }
  std::span<int> table() { return {entries_.data(), size_}; }
  std::vector<int> contents() const {
    return {entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(size_)};
  }
  bool guards_intact() const {
    return std::all_of(entries_.begin() + static_cast<std::ptrdiff_t>(size_), entries_.end(),
                       [](int v) { return v == guard; });
  }

 private:
  std::vector<int> entries_;
  std::size_t size_;
};

// What sieve_list leaves in a table that held `before`, by trial division: the primes up to
// min(limit, 1000) at the front, zeros up to the limit, the numbers seeded above the limit
// still there, and the entries past max(limit, 1000) as they were.
std::vector<int> expected_list(const std::vector<int>& before, int limit, int& count) {
  long long last = static_cast<long long>(before.size()) - 1;
  long long top = std::min<long long>(limit, last);
  long long owned = std::min<long long>(std::max(limit, 1000), last);
  std::vector<int> primes;
  for (int i = 2; i <= std::min<long long>(top, 1000); ++i)
    if (is_prime(i)) primes.push_back(i);
  count = static_cast<int>(primes.size());
  std::vector<int> after = before;
  for (long long i = 0; i <= owned; ++i) {
    auto index = static_cast<std::size_t>(i);
    if (index < primes.size())
      after[index] = primes[index];
    else if (i <= top)
      after[index] = 0;
    else
      after[index] = i >= 2 && i <= 1000 ? static_cast<int>(i) : 0;
  }
  return after;
}

// What sieve_table leaves, by trial division: entries up to the limit mark the primes, the rest
// are as they were.
std::vector<int> expected_table(const std::vector<int>& before, int limit) {
  std::vector<int> after = before;
  for (std::size_t i = 0; i < after.size() && static_cast<long long>(i) <= limit; ++i)
    after[i] = is_prime(static_cast<int>(i)) ? static_cast<int>(i) : 0;
  return after;
}

TEST(SieveList, ProgramCallListsOnlyThePrimesUpTo1000) {
  Guarded list(10000);
  int count = -1;
  sieve_list(list.table(), count, 10000);
  std::vector<int> got = list.contents();
  EXPECT_EQ(count, 168);
  EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + 5), (std::vector<int>{2, 3, 5, 7, 11}));
  EXPECT_EQ(std::vector<int>(got.begin() + 165, got.begin() + 168),
            (std::vector<int>{983, 991, 997}));
  EXPECT_TRUE(std::all_of(got.begin() + 168, got.end(), [](int v) { return v == 0; }));
  EXPECT_TRUE(list.guards_intact());

  // Same as the method written out on a table with one entry more.
  std::vector<int> literal(10001 + 1, 0);
  int literal_count = 0;
  literal_sieve_list(literal, literal_count, 10000);
  EXPECT_EQ(literal_count, count);
  EXPECT_EQ(literal[10000], 0);
  literal.resize(10000);
  EXPECT_EQ(literal, got);
}

TEST(SieveTable, ProgramCalls) {
  struct Case {
    int limit, primes, largest, primes_from_20000;
  };
  const Case cases[] = {{40000, 4203, 39989, 1941}, {1000, 168, 997, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    Guarded table(static_cast<std::size_t>(c.limit) + 1);
    sieve_table(table.table(), c.limit);
    std::vector<int> got = table.contents();
    EXPECT_TRUE(table.guards_intact());
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](int v) { return v != 0; }), c.primes);
    EXPECT_EQ(*std::max_element(got.begin(), got.end()), c.largest);
    EXPECT_EQ(got[static_cast<std::size_t>(c.limit)], 0);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 0);
    EXPECT_EQ(got[2], 2);
    EXPECT_EQ(got[4], 0);
    if (c.limit > 20000) {
      EXPECT_EQ(
          std::count_if(got.begin() + 20000, got.begin() + 40000, [](int v) { return v != 0; }),
          c.primes_from_20000);
    }

    std::vector<int> literal(static_cast<std::size_t>(c.limit) + 2, 0);
    literal_sieve_table(literal, c.limit);
    literal.pop_back();
    EXPECT_EQ(literal, got);
  }
}

TEST(SieveList, EveryLimitUpTo3000MatchesTrialDivision) {
  for (int limit = -3; limit <= 3000; ++limit) {
    SCOPED_TRACE(limit);
    auto size = static_cast<std::size_t>(std::max(limit, 1000)) + 1;
    Guarded list(size);
    int count = -1;
    sieve_list(list.table(), count, limit);
    int expected_count = -1;
    ASSERT_EQ(list.contents(), expected_list(std::vector<int>(size, 0), limit, expected_count));
    ASSERT_EQ(count, expected_count);
    ASSERT_TRUE(list.guards_intact());
  }
}

TEST(SieveTable, EveryLimitUpTo3000MatchesTrialDivision) {
  for (int limit = -3; limit <= 3000; ++limit) {
    SCOPED_TRACE(limit);
    auto size = static_cast<std::size_t>(std::max(limit, 0)) + 1;
    Guarded table(size);
    sieve_table(table.table(), limit);
    ASSERT_EQ(table.contents(), expected_table(std::vector<int>(size, 0), limit));
    ASSERT_TRUE(table.guards_intact());
  }
}

// Tables shorter than the limit, limits near INT_MAX, tables that held something before.
TEST(Sieves, StayInsideTheTableAndIgnoreWhatItHeld) {
  struct Case {
    std::size_t size;
    int limit;
    int fill;
  };
  const Case cases[] = {{0, 10000, 0},        {1, 10000, 0},        {3, 10000, 0},
                        {50, 10000, 0},       {999, 10000, 0},      {1001, 10000, 0},
                        {5000, INT_MAX, 0},   {10, INT_MAX - 1, 5}, {2000, 500, -1},
                        {2000, 1500, 12345},  {1000, 100, 1},       {4, 2, 9},
                        {1001, 1000, INT_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "size " << c.size << " limit " << c.limit << " fill " << c.fill);
    std::vector<int> before(c.size, c.fill);
    {
      Guarded list(c.size, c.fill);
      int count = -1, expected_count = -1;
      sieve_list(list.table(), count, c.limit);
      EXPECT_EQ(list.contents(), expected_list(before, c.limit, expected_count));
      EXPECT_EQ(count, expected_count);
      EXPECT_TRUE(list.guards_intact());
    }
    {
      Guarded table(c.size, c.fill);
      sieve_table(table.table(), c.limit);
      EXPECT_EQ(table.contents(), expected_table(before, c.limit));
      EXPECT_TRUE(table.guards_intact());
    }
  }
}

// A table sieved twice, the second time with another limit, ends as if sieved once.
TEST(Sieves, ReusedTable) {
  Guarded list(10000);
  int count = 0, expected_count = 0;
  sieve_list(list.table(), count, 10000);
  sieve_list(list.table(), count, 600);
  EXPECT_EQ(list.contents(), expected_list(std::vector<int>(10000, 0), 600, expected_count));
  EXPECT_EQ(count, expected_count);
  EXPECT_EQ(count, 109);

  Guarded table(1001);
  sieve_table(table.table(), 1000);
  sieve_table(table.table(), 1000);
  EXPECT_EQ(table.contents(), expected_table(std::vector<int>(1001, 0), 1000));
}

// Past 997 * 997 the walk to the next p finds no candidate left in the seeded range.
TEST(SieveList, LimitPastTheSquareOfTheLastSeededPrime) {
  const int limit = 1000000;
  Guarded list(static_cast<std::size_t>(limit) + 1);
  int count = -1;
  sieve_list(list.table(), count, limit);
  std::vector<int> got = list.contents();
  EXPECT_EQ(count, 168);
  EXPECT_EQ(got[167], 997);
  EXPECT_TRUE(std::all_of(got.begin() + 168, got.end(), [](int v) { return v == 0; }));
  EXPECT_TRUE(list.guards_intact());
}

}  // namespace
