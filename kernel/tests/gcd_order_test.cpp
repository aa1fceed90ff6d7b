/*
 * Checks gcd, multiplicative order and modular power against fixed tables of results and against
 * slower calculations that reach the same answer another way. Small arguments are swept
 * exhaustively, so the slow references stay affordable, while values near INT_MIN, INT_MAX and the
 * 32-bit product limit are picked by hand. The references have narrower domains than the kernel
 * functions, and the sweeps choose or skip a reference accordingly.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <numeric>

#include "modarith.hpp"

namespace {

using modarith::binary_gcd;
using modarith::pow_mod;
using modarith::unit_order;

// The binary method step by step: defined for non-negative arguments only.
int reference_binary_gcd(int a, int b) {
  if (a == 0) return b;
  if (b == 0) return a;
  // k gathers the factors of two common to both. For 12 and 18: k = 2 leaves 6 and 9, then 3 and
  // 9, then 3 and 3, giving 2 * 3 = 6.
  int k = 1;
  while (true) {
    if (a == b) return k * a;
    if (a % 2 == 0 && b % 2 == 0) {
      k *= 2;
      a /= 2;
      b /= 2;
    } else if (a % 2 == 0) {
      a /= 2;
    } else if (b % 2 == 0) {
      b /= 2;
    } else if (a > b) {
      // Both are odd and unequal here, so the difference is even and positive: halving is exact
      // and neither value reaches 0.
      a = (a - b) / 2;
    } else {
      b = (b - a) / 2;
    }
  }
}

// Successive powers reduced by repeated subtraction, for a unit 1 <= a < n <= 46341.
int reference_unit_order(int a, int n) {
  int c = a, count = 1;
  while (c != 1) {
    // At most 46340 * 46340 = 2147395600, which still fits an int. A non-unit would never bring c
    // to 1, and the loop would not end.
    c *= a;
    ++count;
    while (c >= n) c -= n;
  }
  return count;
}

// Successive powers in 64 bits, for any modulus: 0 for a non-unit.
int walked_order(long long a, long long n) {
  // Modulo 1 the residue is 0 and its gcd with 1 is 1, so without this return the walk would wait
  // forever for c = 1.
  if (n == 1) return 1;
  long long r = ((a % n) + n) % n;
  if (std::gcd(r, n) != 1) return 0;
  long long c = r;
  int count = 1;
  while (c != 1) {
    c = c * r % n;
    ++count;
  }
  return count;
}

struct Case {
  int a, b, expected;
};

TEST(BinaryGcd, KnownValues) {
  const Case cases[] = {{0, 0, 0},
                        {0, 7, 7},
                        {12, 0, 12},
                        {9, 9, 9},
                        {1, 100, 1},
                        {12, 18, 6},
                        {40, 100, 20},
                        {35, 100, 5},
                        {64, 48, 16},
                        {2670, 1335, 1335},
                        {-12, 18, 6},
                        {12, -18, 6},
                        {-40, -100, 20},
                        {INT_MIN, 6, 2},
                        {INT_MAX, INT_MIN, 1},
                        {INT_MIN, INT_MIN / 2, 1 << 30},
                        {0, INT_MAX, INT_MAX},
                        {-7, 0, 7}};
  for (const Case& c : cases)
    EXPECT_EQ(binary_gcd(c.a, c.b), c.expected) << "binary_gcd(" << c.a << ", " << c.b << ")";
}

TEST(BinaryGcd, TwoToThe31ComesBackAsIntMin) {
  EXPECT_EQ(binary_gcd(INT_MIN, 0), INT_MIN);
  EXPECT_EQ(binary_gcd(0, INT_MIN), INT_MIN);
  // This one passes through the main loop rather than a zero shortcut: the shift is 31, both odd
  // parts are 1, and 1 shifted back is 2^31.
  EXPECT_EQ(binary_gcd(INT_MIN, INT_MIN), INT_MIN);
}

TEST(BinaryGcd, MatchesTheStepByStepMethodAndTheMagnitudes) {
  for (int a = -300; a <= 300; ++a) {
    for (int b = -300; b <= 300; ++b) {
      // The step-by-step method takes no negative arguments, so std::gcd, which works on
      // magnitudes, covers the other signs.
      int expected = a >= 0 && b >= 0 ? reference_binary_gcd(a, b) : std::gcd(a, b);
      ASSERT_EQ(binary_gcd(a, b), expected) << "binary_gcd(" << a << ", " << b << ")";
    }
  }
}

TEST(UnitOrder, KnownValues) {
  // For 7 modulo 100, phi is 40: dividing by 2 stops at 20, since 7^10 = 49, and dividing by 5
  // gives 4.
  const Case cases[] = {{3, 100, 20},   {7, 100, 4},    {21, 100, 5}, {49, 100, 2},
                        {99, 100, 2},   {2, 121, 110},  {3, 121, 5},  {7, 2670, 88},
                        {11, 2670, 22}, {2, 2671, 445}, {1, 2, 1},    {1, 9169, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(unit_order(c.a, c.b), c.expected) << "unit_order(" << c.a << ", " << c.b << ")";
}

TEST(UnitOrder, OutsideTheUnits) {
  // Also covers reduction of a: -3 modulo 7 becomes 4, and 4^3 = 64 = 1, so the order is 3.
  const Case cases[] = {
      {3, 0, 0},  {3, -7, 0},  {0, INT_MIN, 0}, {5, 1, 1},       {-4, 1, 1},        {0, 1, 1},
      {0, 7, 0},  {2, 100, 0}, {5, 100, 0},     {11, 121, 0},    {101, 100, 1},     {103, 100, 20},
      {-3, 7, 3}, {-1, 7, 2},  {7, 7, 0},       {INT_MIN, 3, 1}, {INT_MAX, 100, 20}};
  for (const Case& c : cases)
    EXPECT_EQ(unit_order(c.a, c.b), c.expected) << "unit_order(" << c.a << ", " << c.b << ")";
}

TEST(UnitOrder, MatchesSuccessivePowersOnEveryResidueOfSmallModuli) {
  for (int n = 1; n <= 300; ++n) {
    for (int a = -2 * n; a <= 2 * n; ++a) {
      ASSERT_EQ(unit_order(a, n), walked_order(a, n)) << "unit_order(" << a << ", " << n << ")";
      // Keeps to the domain of the subtracting reference, which would loop forever on a non-unit.
      if (a >= 1 && a < n && std::gcd(a, n) == 1) {
        ASSERT_EQ(unit_order(a, n), reference_unit_order(a, n)) << a << " mod " << n;
      }
    }
  }
}

TEST(UnitOrder, LargeModuli) {
  // 2^31 - 1 is prime: 2^31 = 2 there, and 7 is a primitive root.
  EXPECT_EQ(unit_order(2, INT_MAX), 31);
  EXPECT_EQ(unit_order(INT_MAX - 1, INT_MAX), 2);
  EXPECT_EQ(unit_order(INT_MIN, INT_MAX), 2);  // INT_MIN = -1 mod 2^31 - 1
  EXPECT_EQ(unit_order(7, INT_MAX), INT_MAX - 1);
  EXPECT_EQ(unit_order(16807, INT_MAX), INT_MAX - 1);  // 7^5, and 5 is prime to 2^31 - 2
  EXPECT_EQ(unit_order(3, INT_MAX - 1), 0);  // 2^31 - 2 = 2 * 3^2 * 7 * 11 * 31 * 151 * 331
  EXPECT_EQ(unit_order(INT_MAX, INT_MAX - 1), 1);
  // Moduli past the 32-bit product limit, against successive powers in 64 bits.
  for (int n : {65537, 46349, 1 << 20, (1 << 20) + 7}) {
    // With n = 65537, (n - 1)^2 is 2^32, which would wrap to 0 in 32 bits.
    for (int a : {2, 3, 5, 10, n - 2, n - 1})
      EXPECT_EQ(unit_order(a, n), walked_order(a, n)) << a << " mod " << n;
  }
}

TEST(PowMod, AgreesWithRepeatedMultiplication) {
  for (int n = 1; n <= 60; ++n) {
    for (int a = -n; a <= 2 * n; ++a) {
      long long expected = 1 % n, r = ((a % n) + n) % n;
      for (int e = 0; e <= 70; ++e) {
        ASSERT_EQ(pow_mod(a, e, n), expected) << a << "^" << e << " mod " << n;
        // Advanced after the check, so expected holds a^e when compared.
        expected = expected * r % n;
      }
    }
  }
}

TEST(PowMod, EdgeArguments) {
  EXPECT_EQ(pow_mod(5, 3, 0), 0);
  EXPECT_EQ(pow_mod(5, 3, -7), 0);
  EXPECT_EQ(pow_mod(5, -1, 7), 0);
  EXPECT_EQ(pow_mod(0, 0, 7), 1);
  EXPECT_EQ(pow_mod(3, 0, 1), 0);
  EXPECT_EQ(pow_mod(2, 31, INT_MAX), 1);
  // The base is -1 and the exponent is odd, so the result is -1 again.
  EXPECT_EQ(pow_mod(INT_MAX - 1, INT_MAX, INT_MAX), INT_MAX - 1);
}

}  // namespace
