/*
 * Compares the integer routines of arith64 with answers reached another way. Small arguments are
 * swept exhaustively against a counter, a search or a slow reference function defined here.
 * Arguments near 2^63 and 2^64, where a sweep is out of reach, are checked against literals,
 * Euler's criterion or by multiplying back. The tests share only constants and pure helpers, so
 * their order does not matter.
 */
#include "arith64/integer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

namespace {

using arith64::Congruence;
using arith64::crt;
using arith64::CrtResult;
using arith64::i64;
using arith64::u128;
using arith64::u64;
using Status = CrtResult::Status;

constexpr u64 kMax = ~u64{0};

// Squares a once per bit of e and multiplies it into r where the bit is set: 3^5 mod 7 takes r
// through 1, 3 and 3·4 mod 7 = 5. Starting from 1 % n gives 0 for n = 1; n must not be 0.
u64 plain_pow(u64 a, u64 e, u64 n) {
  u64 r = 1 % n;
  for (a %= n; e != 0; e >>= 1, a = static_cast<u64>(static_cast<u128>(a) * a % n))
    if (e & 1) r = static_cast<u64>(static_cast<u128>(r) * a % n);
  return r;
}

// The Kronecker symbol from its definition: n factored by trial division, (a/p) for odd p by
// Euler's criterion, (a/2) by a mod 8.
int reference_kronecker(i64 a, u64 n) {
  int t = 1;
  // Each p is divided out completely before the next, so a composite p never divides what is left
  // and needs no primality test. For a = 2, n = 45 the factors 3, 3, 5 each give −1, so t = −1. n
  // = 0 would skip the loop and return 1, so (a/0) is tested with literals.
  for (u64 p = 2; n > 1; ++p) {
    for (; n % p == 0; n /= p) {
      if (p == 2) {
        // The cast keeps a mod 8 for negative a because 8 divides 2^64: −3 gives 5, hence −1.
        const u64 r = static_cast<u64>(a) & 7;
        t *= (r & 1) == 0 ? 0 : (r == 1 || r == 7) ? 1 : -1;
      } else {
        // % truncates toward zero, so p is added and the sum reduced again: −7 % 5 is −2, which
        // becomes 3. p has to fit in i64.
        const u64 residue = static_cast<u64>(((a % static_cast<i64>(p)) + static_cast<i64>(p)) %
                                             static_cast<i64>(p));
        const u64 e = plain_pow(residue, (p - 1) / 2, p);
        t *= e == 0 ? 0 : e == 1 ? 1 : -1;
      }
    }
  }
  return t;
}

TEST(Isqrt, SmallNumbersAndTheNeighbourhoodsOfSquaresUpTo2To64) {
  for (u64 n = 0, r = 0; n < 100000; ++n) {
    if ((r + 1) * (r + 1) == n) ++r;
    ASSERT_EQ(arith64::isqrt(n), r) << n;
  }
  for (u64 k : {u64{1} << 26, u64{3037000499}, u64{4294967295}}) {
    const u64 square = k * k;
    EXPECT_EQ(arith64::isqrt(square), k) << k;
    EXPECT_EQ(arith64::isqrt(square - 1), k - 1) << k;
    // k² + 2k = (k + 1)² − 1 is the last number with root k. For k = 2^32 − 1 it equals kMax,
    // checked after the loop.
    if (k < 0xFFFFFFFFu) {
      EXPECT_EQ(arith64::isqrt(square + 2 * k), k) << k;
    }
  }
  EXPECT_EQ(arith64::isqrt(kMax), 0xFFFFFFFFu);
  EXPECT_EQ(arith64::isqrt(u64{1} << 63), 3037000499u);
}

TEST(Iroot, SmallNumbersByCountingAndPerfectPowersNear2To64) {
  for (unsigned k = 1; k <= 14; ++k)
    for (u64 n = 0, r = 0; n < 5000; ++n) {
      if (arith64::int_pow(r + 1, k) == n) ++r;
      ASSERT_EQ(arith64::iroot(n, k), r) << n << ", " << k;
    }
  struct Case {
    u64 n;
    unsigned k;
    u64 root;
  };
  // Several entries sit at a step: 65536^4 = 2^64 is one past kMax, so the fourth root is 65535,
  // and 3^40 = 12157665459056928801 has root 3 while one less has root 2. From k = 64 on even 2^k
  // exceeds kMax, leaving 1; k = 0 is answered with 0.
  const Case cases[] = {
      {kMax, 1, kMax},
      {kMax, 3, 2642245},
      {kMax, 4, 65535},
      {kMax, 5, 7131},
      {kMax, 7, 565},
      {kMax, 40, 3},
      {kMax, 63, 2},
      {kMax, 64, 1},
      {kMax, 200, 1},
      {u64{1} << 63, 3, 2097152},
      {1000000000000000000, 3, 1000000},
      {999999999999999999, 3, 999999},
      {12157665459056928801u, 40, 3},
      {12157665459056928800u, 40, 2},
      {7, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(arith64::iroot(c.n, c.k), c.root) << c.n << ", " << c.k;
}

TEST(Jacobi, EverySmallOddModulusAndEvenModuliGiveZero) {
  for (u64 n = 1; n < 400; n += 2)
    for (u64 a = 0; a < 2 * n + 3; ++a)
      ASSERT_EQ(arith64::jacobi(a, n), reference_kronecker(static_cast<i64>(a), n))
          << a << "/" << n;
  // An even modulus gives 0 here even where the Kronecker symbol does not: (3/2) is −1.
  for (u64 n : {u64{2}, u64{4}, u64{100}, kMax - 1}) EXPECT_EQ(arith64::jacobi(3, n), 0) << n;
}

TEST(Kronecker, EverySmallSignedAAndModulus) {
  for (u64 n = 1; n < 300; ++n)
    for (i64 a = -70; a <= 70; ++a)
      ASSERT_EQ(arith64::kronecker(a, n), reference_kronecker(a, n)) << a << "/" << n;
  // (a/0): 1 only for a = ±1.
  EXPECT_EQ(arith64::kronecker(1, 0), 1);
  EXPECT_EQ(arith64::kronecker(-1, 0), 1);
  EXPECT_EQ(arith64::kronecker(0, 0), 0);
  EXPECT_EQ(arith64::kronecker(2, 0), 0);
}

TEST(Kronecker, ExtremeArgumentsAgreeWithEulersCriterionAndTheSupplementaryLaws) {
  constexpr i64 kMin = std::numeric_limits<i64>::min(), kTop = std::numeric_limits<i64>::max();
  const u64 p = kMax - 58;  // 2^64 − 59, prime
  for (i64 a : {kMin, kMin + 1, i64{-2}, i64{-1}, i64{2}, i64{3}, kTop - 1, kTop}) {
    // 0 − static_cast<u64>(a) is |a| without the signed overflow of −kMin. Since 0 < |a| <= 2^63 <
    // p, residue lies in 1 .. p − 1, so the power below is 1 or p − 1, never 0.
    const u64 residue = a >= 0 ? static_cast<u64>(a) % p : p - (0 - static_cast<u64>(a)) % p;
    const u64 e = plain_pow(residue, (p - 1) / 2, p);
    EXPECT_EQ(arith64::kronecker(a, p), e == 1 ? 1 : -1) << a;
    EXPECT_EQ(arith64::jacobi(residue, p), e == 1 ? 1 : -1) << a;
  }
  // 2^64 − 1 ≡ 7 (mod 8): (−1/n) = −1, (2/n) = 1, so (−2^63/n) = −1; 3 divides n.
  EXPECT_EQ(arith64::kronecker(kMin, kMax), -1);
  EXPECT_EQ(arith64::kronecker(-1, kMax), -1);
  EXPECT_EQ(arith64::kronecker(3, kMax), 0);
  // n = 2^63: (a/2)^63 = (a/2).
  EXPECT_EQ(arith64::kronecker(3, u64{1} << 63), -1);
  EXPECT_EQ(arith64::kronecker(kTop, u64{1} << 63), 1);  // 2^63 − 1 ≡ 7 (mod 8)
  EXPECT_EQ(arith64::kronecker(kMin, u64{1} << 63), 0);
}

TEST(InverseMod, EverySmallModulusAgainstASearch) {
  for (u64 m = 1; m < 300; ++m)
    for (u64 a = 0; a < 2 * m; ++a) {
      // 0 stands for "no inverse" and is also the answer for m = 1, where the search is empty.
      u64 expected = 0;
      for (u64 x = 1; x < m; ++x)
        if (a * x % m == 1) expected = x;
      ASSERT_EQ(arith64::inverse_mod(a, m), expected) << a << " mod " << m;
    }
  EXPECT_EQ(arith64::inverse_mod(5, 0), 0u);
}

TEST(InverseMod, ModuliNear2To64) {
  // 2 · 2^63 = 2^64 ≡ 1 mod 2^64 − 1. In the next line kMax − 1 ≡ −1 is its own inverse.
  EXPECT_EQ(arith64::inverse_mod(2, kMax), u64{1} << 63);
  EXPECT_EQ(arith64::inverse_mod(kMax - 1, kMax), kMax - 1);
  EXPECT_EQ(arith64::inverse_mod(3, kMax), 0u);  // 3 | 2^64 − 1
  const u64 p = kMax - 58;
  for (u64 a : {u64{2}, u64{12345678901234567}, p - 1, p - 2, kMax}) {
    const u64 x = arith64::inverse_mod(a, p);
    EXPECT_LT(x, p);
    EXPECT_EQ(static_cast<u128>(a % p) * x % p, 1u) << a;
  }
}

TEST(IntPow, ExactPowersAndWrappingBeyond64Bits) {
  struct Case {
    u64 a;
    unsigned e;
    u64 power;
  };
  const Case cases[] = {
      {0, 0, 1},
      {0, 5, 0},
      {7, 0, 1},
      {2, 63, u64{1} << 63},
      {2, 64, 0},  // 2^64 mod 2^64
      {3, 40, 12157665459056928801u},
      {3, 41, 18026252303461234787u},  // 3^41 − 2^64
      {kMax, 2, 1},                    // (2^64 − 1)^2 ≡ 1 mod 2^64
      {10, 19, 10000000000000000000u},
  };
  for (const Case& c : cases) EXPECT_EQ(arith64::int_pow(c.a, c.e), c.power) << c.a << "^" << c.e;
}

// The brute answer for a system with small moduli: the solutions in 0 .. lcm − 1, or the first
// pair (by second, then first) with no common solution.
CrtResult brute_crt(const std::vector<Congruence>& system) {
  // A system is solvable exactly when every two of its congruences are, so checking pairs settles
  // that before the full search. With j outermost, 0, 0, 1 all mod 2 reports (0, 2) and not (1,
  // 2). Moduli must be nonzero.
  for (std::size_t j = 1; j < system.size(); ++j)
    for (std::size_t i = 0; i < j; ++i) {
      const u64 l = std::lcm(system[i].modulus, system[j].modulus);
      bool common = false;
      for (u64 x = 0; x < l && !common; ++x)
        common = x % system[i].modulus == system[i].residue % system[i].modulus &&
                 x % system[j].modulus == system[j].residue % system[j].modulus;
      if (!common) return {Status::clash, 0, 1, i, j};
    }
  u64 l = 1;
  for (const Congruence& c : system) l = std::lcm(l, c.modulus);
  CrtResult r{Status::solved, 0, l, 0, 0};
  unsigned found = 0;
  for (u64 x = 0; x < l; ++x) {
    bool all = true;
    for (const Congruence& c : system) all = all && x % c.modulus == c.residue % c.modulus;
    if (all) r.x = x, ++found;
  }
  // Checks the reference itself: a solvable system has exactly one solution per lcm, so 2 mod 4
  // with 5 mod 3 gives only x = 2 in 0 .. 11.
  EXPECT_EQ(found, 1u);
  return r;
}

TEST(Crt, EveryPairOfSmallCongruences) {
  for (u64 m1 = 1; m1 <= 12; ++m1)
    for (u64 m2 = 1; m2 <= 12; ++m2)
      for (u64 r1 = 0; r1 < m1; ++r1)
        for (u64 r2 = 0; r2 < m2 + 2; ++r2) {  // r2 beyond m2: unreduced residues
          const std::vector<Congruence> system = {{r1, m1}, {r2, m2}};
          ASSERT_EQ(crt(system), brute_crt(system))
              << r1 << " mod " << m1 << ", " << r2 << " mod " << m2;
        }
}

TEST(Crt, EveryTripleOfSmallCongruences) {
  for (u64 m1 = 1; m1 <= 6; ++m1)
    for (u64 m2 = 1; m2 <= 6; ++m2)
      for (u64 m3 = 1; m3 <= 6; ++m3)
        for (u64 r1 = 0; r1 < m1; ++r1)
          for (u64 r2 = 0; r2 < m2; ++r2)
            for (u64 r3 = 0; r3 < m3; ++r3) {
              const std::vector<Congruence> system = {{r1, m1}, {r2, m2}, {r3, m3}};
              ASSERT_EQ(crt(system), brute_crt(system))
                  << r1 << " mod " << m1 << ", " << r2 << " mod " << m2 << ", " << r3 << " mod "
                  << m3;
            }
}

TEST(Crt, LcmNear2To64AndOutsideTheDomain) {
  EXPECT_EQ(crt({}), (CrtResult{Status::solved, 0, 1, 0, 0}));

  // (2^32 − 1)(2^32 + 1) = 2^64 − 1, the largest lcm there is.
  const u64 a = (u64{1} << 32) - 1, b = (u64{1} << 32) + 1;
  // a and b are odd and differ by 2, so they are coprime, and the two remainders checked below
  // determine x modulo kMax.
  const std::vector<Congruence> widest = {{a - 1, a}, {12345, b}};
  const CrtResult r = crt(widest);
  ASSERT_EQ(r.status, Status::solved);
  EXPECT_EQ(r.modulus, kMax);
  EXPECT_EQ(r.x % a, a - 1);
  EXPECT_EQ(r.x % b, 12345u);
  EXPECT_EQ(crt(std::vector<Congruence>{{kMax - 1, kMax}, {2, 3}, {kMax - 1, 5}}).x, kMax - 1);
  // Moduli sharing a factor near 2^63: lcm 2^63 exactly.
  EXPECT_EQ(crt(std::vector<Congruence>{{kMax, u64{1} << 63}, {3, u64{1} << 2}}),
            (CrtResult{Status::solved, (u64{1} << 63) - 1, u64{1} << 63, 0, 0}));

  // Both systems are solvable, but their lcms, 2^64 + 2^32 and 3 · 2^63, do not fit in a u64.
  EXPECT_EQ(crt(std::vector<Congruence>{{0, u64{1} << 32}, {0, b}}).status, Status::too_large);
  EXPECT_EQ(crt(std::vector<Congruence>{{1, u64{1} << 63}, {0, 3}}).status, Status::too_large);
  // A clash is found whatever the size: the pair (0, 2) disagrees modulo 2.
  EXPECT_EQ(crt(std::vector<Congruence>{{0, u64{1} << 63}, {0, (u64{1} << 63) - 1}, {1, 2}}),
            (CrtResult{Status::clash, 0, 1, 0, 2}));
  // The index of the zero modulus, 1, is expected in both index fields.
  EXPECT_EQ(crt(std::vector<Congruence>{{1, 5}, {6, 0}}),
            (CrtResult{Status::zero_modulus, 0, 1, 1, 1}));
}

}  // namespace
