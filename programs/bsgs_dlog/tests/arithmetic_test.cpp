#include <gtest/gtest.h>

#include <climits>
#include <numeric>

#include "bsgs_dlog.hpp"

namespace {

using bsgs_dlog::first_primitive_root;
using bsgs_dlog::mod_inverse;

// The first candidate 1 .. p - 2 none of whose powers 2 .. 15 leaves remainder 1; 0 if none.
int reference_first_root(int p) {
  for (int i = 1; i <= p - 2; ++i) {
    bool passes = true;
    long long power = i;
    for (int e = 2; e <= 15; ++e) {
      power = power * i % p;
      if (power == 1) passes = false;
    }
    if (passes) return i;
  }
  return 0;
}

TEST(FirstPrimitiveRoot, KnownModuli) {
  struct Case {
    int p;
    int root;
  };
  const Case cases[] = {
      {17, 3},  // 2^8 = 256 = 1 (mod 17)
      {19, 2},
      {23, 5},  // 2, 3 and 4 have order 11
      // Only exponents 2 .. 15 are tried: 2 has order 20 modulo 41 and 23 modulo 47.
      {41, 2},
      {47, 2},
      // Above 2^15 no power 2^2 .. 2^15 reaches p, so 2 passes.
      {65537, 2},
      {INT_MAX, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(first_primitive_root(c.p), c.root) << "p = " << c.p;
}

TEST(FirstPrimitiveRoot, NoCandidatePassesGivesZero) {
  // For 3 .. 13, i^(p-1) = 1 is among the powers tried; below 3 there is no candidate at all.
  for (int p : {3, 5, 7, 11, 13, 2, 1, 0, -1, -17, INT_MIN})
    EXPECT_EQ(first_primitive_root(p), 0) << "p = " << p;
}

TEST(FirstPrimitiveRoot, MatchesRemainderReference) {
  for (int p = -3; p <= 4000; ++p) ASSERT_EQ(first_primitive_root(p), reference_first_root(p)) << p;
}

TEST(ModInverse, KnownCases) {
  struct Case {
    int a;
    int m;
    int x;
  };
  const Case cases[] = {
      {3, 17, 6},
      {13, 17, 4},
      {16, 17, 16},
      {1, 17, 1},
      {20, 17, 6},  // above the modulus
      {0, 17, 0},
      {5, 1, 0},
      {2, 4, 1},  // no inverse: 2 * 1 = 2 = gcd(2, 4)
      // No inverse, and 2 would do as well; Euclid's coefficient is -1: 6 * -1 + 9 = 3.
      {6, 9, 8},
      // Coefficients that would not fit an int product: 2 * 2^30 = 2^31 = 1, and -1 * -1 = 1.
      {2, INT_MAX, 1 << 30},
      {INT_MAX - 1, INT_MAX, INT_MAX - 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mod_inverse(c.a, c.m), c.x) << "a = " << c.a << ", m = " << c.m;
}

TEST(ModInverse, TimesResidueIsTheGcdForEveryPair) {
  for (int m = 1; m <= 300; ++m) {
    for (int a = 0; a <= 2 * m; ++a) {
      int x = mod_inverse(a, m);
      ASSERT_GE(x, 0) << a << " mod " << m;
      ASSERT_LT(x, m) << a << " mod " << m;
      ASSERT_EQ((a * x - std::gcd(a, m)) % m, 0) << a << " mod " << m;
    }
  }
}

TEST(ModInverse, NonPositiveModulusGivesZero) {
  for (int m : {0, -1, -17, INT_MIN}) {
    for (int a : {0, 1, 3, INT_MAX}) EXPECT_EQ(mod_inverse(a, m), 0) << a << " mod " << m;
  }
}

TEST(ModInverse, NegativeResidueStaysInRange) {
  // Outside the routine's domain, but still a value in 0 .. m - 1 and no overflow.
  for (int m : {1, 17, INT_MAX}) {
    for (int a : {-1, -3, INT_MIN}) {
      int x = mod_inverse(a, m);
      EXPECT_GE(x, 0) << a << " mod " << m;
      EXPECT_LT(x, m) << a << " mod " << m;
    }
  }
}

}  // namespace
