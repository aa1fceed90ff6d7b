/*
 * Checks the primitive root test and the statistics against a slower method that multiplies out
 * successive powers. smallest_roots applies that method to each odd prime below 1000, and its
 * results are compared with a fixed table of counts and proportions. expected_run joins the roots
 * and the table into the full text, which the run must match in process and as a program.
 */
#include "primroot_stats.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "program_checks.hpp"
#include "trial_division.hpp"

namespace {

using primroot_stats::primitive_root_test;

using modarith_testing::is_prime;

// The step-by-step method: successive powers, each product reduced while it exceeds p.
int literal_primitive_root_test(int a, int p) {
  // For a = 2 and p = 7 the values are 2, 4, then 8 reduced to 1, so the result is 0 at k = 3. A
  // product that is a multiple of p stays at p instead of 0, which is harmless: it never becomes 1
  // for the moduli tested, all at least 3.
  int b = 1;
  for (int k = 1; k <= p - 2; ++k) {
    b *= a;
    while (b > p) b -= p;
    if (b == 1) return 0;
  }
  return 1;
}

// The smallest root of each prime 3 .. 997 by the step-by-step method.
struct Root {
  int p, root;
};
// Starts at 3 because 2 has no candidate j with 2 <= j < p. The search for j ends because every
// prime has a primitive root.
std::vector<Root> smallest_roots() {
  std::vector<Root> roots;
  for (int p = 3; p < 1000; ++p) {
    if (!is_prime(p)) continue;
    int j = 2;
    while (literal_primitive_root_test(j, p) == 0) ++j;
    roots.push_back({p, j});
  }
  return roots;
}

// The expected table of root values: value, number of primes, proportion printed.
struct Row {
  int root, primes;
  const char* proportion;
};
// The primes column adds up to 167, one for each odd prime below 1000.
const Row rows[] = {{2, 67, "0.399"}, {3, 40, "0.238"}, {5, 26, "0.155"}, {6, 11, "0.065"},
                    {7, 10, "0.060"}, {10, 2, "0.012"}, {11, 4, "0.024"}, {13, 2, "0.012"},
                    {15, 1, "0.006"}, {17, 2, "0.012"}, {19, 1, "0.006"}, {21, 1, "0.006"}};

// Pads on the left to the given width; a number already wider is kept whole.
std::string right(int value, std::size_t width) {
  std::string digits = std::to_string(value);
  return std::string(width > digits.size() ? width - digits.size() : 0, ' ') + digits;
}

struct Expected {
  std::string text;
  std::size_t first_pause;
};

Expected expected_run() {
  Expected e;
  for (const Root& r : smallest_roots())
    e.text += "(" + std::to_string(r.p) + "  " + std::to_string(r.root) + ")  ";
  e.first_pause = e.text.size();
  e.text += "\n\nProportions des generateurs\n";
  // The second pair of blanks is the padding of the proportion, five characters printed in a field
  // of seven.
  for (const Row& row : rows)
    e.text +=
        "\n " + right(row.root, 3) + " : " + right(row.primes, 4) + "  " + "  " + row.proportion;
  return e;
}

TEST(PrimitiveRootTest, MatchesSuccessivePowers) {
  // Every candidate the program can try: a prime's roots up to its smallest, which is 21 at most.
  for (int p = 3; p < 1000; ++p) {
    if (!is_prime(p)) continue;
    // The bound of 30 keeps the slow method affordable.
    for (int a = 2; a < p && a <= 30; ++a)
      ASSERT_EQ(primitive_root_test(a, p), literal_primitive_root_test(a, p)) << a << " " << p;
  }
  // Every candidate of every modulus, prime or not, up to 100.
  for (int p = 3; p <= 100; ++p)
    for (int a = 2; a < p; ++a)
      ASSERT_EQ(primitive_root_test(a, p), literal_primitive_root_test(a, p)) << a << " " << p;
  // No power to test at all.
  for (int p : {INT_MIN, INT_MIN + 1, -5, 0, 1, 2}) EXPECT_EQ(primitive_root_test(2, p), 1) << p;
}

TEST(PrimitiveRootTest, KnownRoots) {
  struct Case {
    int a, p, expected;
  };
  // The moduli 8 and 9 show the result for composites: 3² is 1 modulo 8 and 2^6 is 1 modulo 9,
  // giving 0, whereas no power of 3 is 1 modulo 9, giving 1 although 3 is not a unit.
  const Case cases[] = {{2, 3, 1},    {2, 7, 0},    {3, 7, 1},    {2, 409, 0}, {20, 409, 0},
                        {21, 409, 1}, {19, 191, 1}, {18, 191, 0}, {7, 997, 1}, {6, 997, 0},
                        {3, 8, 0},    {2, 9, 0},    {3, 9, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(primitive_root_test(c.a, c.p), c.expected) << c.a << " mod " << c.p;
}

// The roots found by the step-by-step method agree with the expected table.
TEST(PrimrootStats, StepByStepRootsMatchTheExpectedTable) {
  std::vector<Root> roots = smallest_roots();
  ASSERT_EQ(roots.size(), 167u);
  const Root first[] = {{3, 2},  {5, 2},  {7, 3},  {11, 2}, {13, 2},
                        {17, 3}, {19, 2}, {23, 5}, {29, 2}, {31, 3}};
  for (std::size_t k = 0; k < std::size(first); ++k) {
    EXPECT_EQ(roots[k].p, first[k].p);
    EXPECT_EQ(roots[k].root, first[k].root);
  }
  const Root last[] = {{977, 3}, {983, 5}, {991, 6}, {997, 7}};
  // 163 is 167 − 4, the index of the first of the last four primes.
  for (std::size_t k = 0; k < std::size(last); ++k) {
    EXPECT_EQ(roots[163 + k].p, last[k].p);
    EXPECT_EQ(roots[163 + k].root, last[k].root);
  }
  const Root large[] = {{409, 21}, {191, 19}, {311, 17}, {911, 17}, {439, 15}, {457, 13}, {479, 13},
                        {643, 11}, {719, 11}, {769, 11}, {839, 11}, {313, 10}, {337, 10}};
  for (const Root& r : large) {
    // Stays false when the prime is absent from the list, so a missing prime fails like a wrong
    // root.
    bool found = false;
    for (const Root& got : roots)
      if (got.p == r.p) found = got.root == r.root;
    EXPECT_TRUE(found) << r.p;
  }
  std::vector<int> tally(1000, 0);
  for (const Root& r : roots) ++tally[static_cast<std::size_t>(r.root)];
  int tallied = 0;
  for (const Row& row : rows) {
    EXPECT_EQ(tally[static_cast<std::size_t>(row.root)], row.primes) << row.root;
    tallied += row.primes;
  }
  // With each row's count matched, a total of 167 leaves no prime whose root is outside the table.
  EXPECT_EQ(tallied, 167);
  // The printed proportion is the count over all 168 primes, 2 included.
  for (const Row& row : rows) {
    char printed[16];
    // For root 2 this is 67 / 168, printed as 0.399. The prime 2 counts in the divisor but in no
    // row.
    std::snprintf(printed, sizeof printed, "%.3f", row.primes / 168.0);
    EXPECT_STREQ(printed, row.proportion) << row.root;
  }
}

TEST(PrimrootStats, RunWritesTheExpectedTextAndPausesTwice) {
  Expected e = expected_run();
  // A second run in the same process would show doubled tallies if the globals were not cleared.
  for (int attempt = 0; attempt < 2; ++attempt) {
    modarith_testing::Captured run = modarith_testing::capture(primroot_stats::run);
    EXPECT_EQ(run.text, e.text);
    EXPECT_EQ(run.pauses, (std::vector<std::size_t>{e.first_pause, e.text.size()}));
  }
  EXPECT_EQ(primroot_stats::prime_count, 168);
  EXPECT_EQ(primroot_stats::root_histogram[0], 0);
  EXPECT_EQ(primroot_stats::root_histogram[1], 0);
  EXPECT_EQ(primroot_stats::root_histogram[2], 67);
  // 4 is a square, so its order modulo an odd prime is at most (p − 1) / 2 and it cannot be a
  // root.
  EXPECT_EQ(primroot_stats::root_histogram[4], 0);
}

TEST(PrimrootStats, TextShape) {
  Expected e = expected_run();
  // The prime 2 gets no pair, having no candidate to try.
  EXPECT_EQ(e.text.find("(2  "), std::string::npos);
  EXPECT_EQ(e.text.substr(e.first_pause - 10, 10), "(997  7)  ");
  EXPECT_NE(e.text.find("\n   2 :   67    0.399\n"), std::string::npos);
  // The last row is 21 characters long, its leading newline included, and nothing follows it.
  EXPECT_EQ(e.text.substr(e.text.size() - 21), "\n  21 :    1    0.006");
}

// The two offsets are the end of the list of roots and the end of the text.
TEST(PrimrootStats, Program) {
  Expected e = expected_run();
  EXPECT_TRUE(modarith_testing::whole_run_check(PROGRAM, e.text, {e.first_pause, e.text.size()}));
}

}  // namespace
