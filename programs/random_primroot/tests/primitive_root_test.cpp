#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "random_primroot.hpp"
#include "reference.hpp"

namespace {

using namespace random_primroot;

// Leftovers in the factor tables, which each routine must overwrite with its own factoring.
void litter_factor_tables() {
  for (int* table : {factor_count, factor_prime, factor_exponent, factor_power})
    std::fill(table, table + table_limit + 1, 3);
}

std::string built(int p, int& root) {
  std::string text;
  console::Writer out(text);
  root = build_primitive_root(out, p);
  out.flush();
  return text;
}

TEST(BuildPrimitiveRoot, KnownConstructions) {
  struct Case {
    int p;
    std::vector<reference::Step> steps;
    int root;
  };
  const Case cases[] = {
      {3, {{2, 2, 2, 2}}, 2},
      {5, {{2, 2, 4, 2}}, 2},
      {7, {{3, 6, 6, 6}, {2, 4, 4, 3}}, 3},
      {13, {{2, 8, 12, 8}, {2, 3, 3, 11}}, 11},
      {17, {{3, 3, 16, 3}}, 3},
      {20011,
       {{2, 20010, 20010, 20010},
        {3, 9471, 9471, 10540},
        {2, 10699, 10699, 5475},
        {2, 3823, 3823, 19430},
        {2, 18228, 18228, 15362}},
       15362},
      {38327, {{5, 38326, 38326, 38326}, {2, 4, 4, 38323}}, 38323},
      {39989,
       {{2, 30172, 39988, 30172}, {2, 33033, 33033, 25829}, {2, 26424, 26424, 13233}},
       13233},
  };
  for (const Case& c : cases) {
    std::string want = reference::step_text(c.steps);
    for (int attempt = 0; attempt < 2; ++attempt) {
      litter_factor_tables();
      int root = 0;
      EXPECT_EQ(built(c.p, root), want) << c.p;
      EXPECT_EQ(root, c.root) << c.p;
      EXPECT_EQ(verify_primitive_root(root, c.p), 1) << c.p;
    }
  }
  // One step line, spelt out.
  int root = 0;
  EXPECT_EQ(built(13, root), "\n (x= 2  8 12 8) \n (x= 2  3 3 11) ");
}

TEST(BuildPrimitiveRoot, TwoHasRootOneAndNoSteps) {
  int root = 0;
  EXPECT_EQ(built(2, root), "");
  EXPECT_EQ(root, 1);
}

TEST(BuildPrimitiveRoot, ModuliOutsideTheTableGiveZeroAndWriteNothing) {
  litter_factor_tables();
  for (int p : {1, 0, -1, -13, INT_MIN, 40002, 40003, INT_MAX}) {
    int root = -1;
    EXPECT_EQ(built(p, root), "") << p;
    EXPECT_EQ(root, 0) << p;
    EXPECT_EQ(verify_primitive_root(1, p), 0) << p;
    EXPECT_EQ(verify_primitive_root(2, p), 0) << p;
  }
  for (const int* table : {factor_count, factor_prime, factor_exponent, factor_power})
    EXPECT_TRUE(std::all_of(table, table + table_limit + 1, [](int v) { return v == 3; }));
}

// Every modulus up to 3000, composite ones too: the same steps and root as successive
// multiplication, residues kept in 1 .. p.
TEST(BuildPrimitiveRoot, SmallModuliMatchSuccessiveMultiplication) {
  for (int p = 2; p <= 3000; ++p) {
    int root = 0, want_root = 0;
    std::vector<reference::Step> steps = reference::build_steps(p, want_root);
    ASSERT_EQ(built(p, root), reference::step_text(steps)) << p;
    ASSERT_EQ(root, want_root) << p;
  }
}

// The primes the program draws, in shards: the construction by successive multiplication gives
// the same text and root, the root passes the check, and it has order p - 1.
class DrawnPrimes : public ::testing::TestWithParam<int> {};

TEST_P(DrawnPrimes, ConstructionMatchesAndRootGenerates) {
  constexpr int shards = 8;
  int from = 20000 + GetParam() * 20000 / shards, to = 20000 + (GetParam() + 1) * 20000 / shards;
  for (int p = from; p < to; ++p) {
    if (!reference::is_prime(p)) continue;
    int root = 0, want_root = 0;
    std::vector<reference::Step> steps = reference::build_steps(p, want_root);
    ASSERT_EQ(built(p, root), reference::step_text(steps)) << p;
    ASSERT_EQ(root, want_root) << p;
    ASSERT_EQ(verify_primitive_root(root, p), 1) << p;
    ASSERT_EQ(reference::order(root, p), p - 1) << p;
    // The largest candidate ever accepted.
    for (const reference::Step& s : steps) ASSERT_LE(s.c, 31) << p;
  }
}

INSTANTIATE_TEST_SUITE_P(From20000To39999, DrawnPrimes, ::testing::Range(0, 8));

TEST(DrawnPrimes, ThereAre1941) {
  int count = 0;
  for (int p = 20000; p < 40000; ++p) count += reference::is_prime(p);
  EXPECT_EQ(count, 1941);
}

TEST(VerifyPrimitiveRoot, KnownAnswers) {
  struct Case {
    int a, p, passes;
  };
  const Case cases[] = {
      // 1 never passes but for p = 2, where p - 1 has no prime factor to test.
      {1, 2, 1},
      {1, 3, 0},
      {1, 5, 0},
      {1, 13, 0},
      {1, 20011, 0},
      {1, 39989, 0},
      // p - 1 has order 2.
      {2, 3, 1},
      {4, 5, 0},
      {6, 7, 0},
      {12, 13, 0},
      {20010, 20011, 0},
      {38326, 38327, 0},
      {39988, 39989, 0},
      // The roots built, and non-roots.
      {3, 7, 1},
      {2, 7, 0},
      {11, 13, 1},
      {4, 13, 0},
      {3, 17, 1},
      {2, 17, 0},
      {15362, 20011, 1},
      {2, 20011, 0},
      {38323, 38327, 1},
      {2, 38327, 0},
      {3, 38327, 0},
      {4, 38327, 0},
      {5, 38327, 1},
      {13233, 39989, 1},
      {30172, 39989, 0},
      // Values first reduced modulo p.
      {0, 7, 0},
      {7, 7, 0},
      {14, 7, 0},
      {10, 7, 1},
      {7003, 7, 1},
      {-4, 7, 1},
      {-1, 7, 0},
      {INT_MIN, 7, 1},
      {INT_MAX, 7, 0},
      {0, 2, 0},
      {3, 2, 1},
      {-39989, 39989, 0},
      // Moduli outside the table.
      {1, 1, 0},
      {0, 0, 0},
      {3, -7, 0},
      {3, INT_MIN, 0},
      {3, 40002, 0},
      {5, INT_MAX, 0},
  };
  for (const Case& c : cases) {
    litter_factor_tables();
    EXPECT_EQ(verify_primitive_root(c.a, c.p), c.passes) << c.a << " mod " << c.p;
  }
}

// For a prime p a power a^j = 1 with j <= (p - 1) / q means an order below p - 1, and the order
// divides p - 1, so testing a^((p - 1) / q) alone decides the same. Shown on every a of primes
// whose p - 1 has different shapes, and on a spread of a for the largest.
struct Shape {
  int p;
  int stride;
};

void PrintTo(const Shape& shape, std::ostream* os) {
  *os << "p = " << shape.p << ", stride " << shape.stride;
}

class VerifyAgainstEveryPower : public ::testing::TestWithParam<Shape> {};

TEST_P(VerifyAgainstEveryPower, SameAnswer) {
  int p = GetParam().p, stride = GetParam().stride;
  int roots = 0;
  for (int a = 1; a < p; a += a < 300 || a > p - 300 ? 1 : stride) {
    int want = reference::verify(a, p);
    ASSERT_EQ(verify_primitive_root(a, p), want) << a << " mod " << p;
    roots += want;
  }
  if (stride == 1) {
    // phi(p - 1) roots: a count of the passes made without the routine.
    int phi = 0;
    for (int k = 1; k <= p - 1; ++k) phi += std::gcd(k, p - 1) == 1;
    EXPECT_EQ(roots, phi) << p;
  }
}

INSTANTIATE_TEST_SUITE_P(Primes, VerifyAgainstEveryPower,
                         ::testing::Values(Shape{2, 1}, Shape{3, 1}, Shape{5, 1},
                                           Shape{17, 1},       // 2^4
                                           Shape{43, 1},       // 2 3 7
                                           Shape{97, 1},       // 2^5 3
                                           Shape{257, 1},      // 2^8
                                           Shape{263, 1},      // 2 131
                                           Shape{2311, 1},     // 2 3 5 7 11
                                           Shape{12289, 1},    // 2^12 3
                                           Shape{20011, 37},   // 2 3 5 23 29
                                           Shape{38327, 37},   // 2 19163
                                           Shape{39989, 37}),  // 2^2 13 769
                         [](const ::testing::TestParamInfo<Shape>& shape) {
                           return "p" + std::to_string(shape.param.p);
                         });

}  // namespace
