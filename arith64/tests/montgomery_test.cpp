/*
 * Checks the Montgomery arithmetic of arith64 in its 64-bit, branchless and 32-bit variants
 * against plain 128-bit multiplication and division. Moduli and operands come from shared
 * generators that favour the edges of the word, and form() turns each plain answer into the
 * Montgomery form the classes work in. The later tests compare the scalar and AVX2 ways of raising
 * 2, 3, 5 and 7 to a power, first directly and then through the primitive-root sieve. Those tests
 * share a switch that forces the scalar path, which the fixture resets after each one.
 */
#include "arith64/montgomery.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "arith64/ranges.hpp"
#include "arith64/split_mix.hpp"
#include "branchless_montgomery.hpp"
#include "lanes.hpp"

namespace {

using arith64::u128;
using arith64::u64;
using std::uint32_t;

constexpr u64 kMax = ~u64{0};

// Plain 128-bit arithmetic, the reference for every Montgomery product below.
u64 plain_mul(u64 a, u64 b, u64 n) {
  return static_cast<u64>(static_cast<u128>(a) * b % n);
}
u64 plain_pow(u64 a, u64 e, u64 n) {
  u64 r = 1 % n;
  for (a %= n; e != 0; e >>= 1, a = plain_mul(a, a, n))
    if (e & 1) r = plain_mul(r, a, n);
  return r;
}
// The Montgomery form a·2^bits mod n.
u64 form(u64 a, u64 n, int bits) {
  // a % n is below 2^64 and bits is at most 64, so the shift cannot lose bits of the u128. For
  // example form(2, 7, 32) = 2 · 4 mod 7 = 1, as 2^32 ≡ 4 mod 7.
  return static_cast<u64>((static_cast<u128>(a % n) << bits) % n);
}

// Odd moduli just below 2^bits (2^64 − 1 and 2^32 − 1 are composite, so some products of
// nonzero operands are 0) and random ones in the top half.
std::vector<u64> moduli_below_top(int bits) {
  // A shift by 64 would be undefined, so 64 bits take kMax directly.
  const u64 top = bits == 64 ? kMax : (u64{1} << bits) - 1;
  std::vector<u64> n = {top, top - 2, top - 4, top - 6, bits == 64 ? kMax - 58 : top - 4};
  arith64::SplitMix random{static_cast<u64>(bits)};
  // The shift keeps the top bits of the draw, top / 2 + 1 = 2^(bits − 1) puts n in the top half,
  // and the last 1 makes it odd, without which no Montgomery form exists.
  for (int i = 0; i < 20; ++i) n.push_back((random.next() >> (64 - bits)) | (top / 2 + 1) | 1);
  return n;
}

// Operands near n − 1, the zero, small ones, and a factor of n where n has one below 100.
std::vector<u64> operands(u64 n) {
  // Every entry is below n, so from(to(a)) can be compared with a itself. n − 17 relies on n being
  // large, as all the moduli above are.
  std::vector<u64> a = {0, 1, 2, n / 2, n - 1, n - 2, n - 3, n - 4, n - 17};
  for (u64 d = 3; d < 100; d += 2)
    if (n % d == 0) {
      // These give products that are 0 mod n from nonzero operands: (n/d)(n − d) = n(n/d) − n.
      a.push_back(n / d);
      a.push_back(n - d);
      a.push_back(n / d * (d - 1));
    }
  return a;
}

// Covers no bits, single bits, runs of ones, all 64 bits, and the two end bits alone.
const u64 kExponents[] = {0, 1, 2, 3, 63, 64, 0xFFFF, kMax, kMax - 1, 0x8000000000000001u};

TEST(Montgomery, ProductsPowersAndSumsBelow2To64MatchPlainArithmetic) {
  for (u64 n : moduli_below_top(64)) {
    const arith64::Montgomery m(n);
    ASSERT_EQ(m.one(), form(1, n, 64)) << n;
    for (u64 a : operands(n)) {
      const u64 x = form(a, n, 64);
      ASSERT_EQ(m.to(a), x) << a << " mod " << n;
      ASSERT_EQ(m.from(x), a) << a << " mod " << n;
      for (u64 b : operands(n)) {
        const u64 y = form(b, n, 64);
        // The product of two forms must be the form of the product, so mul has to remove one
        // factor 2^64: (a·2^64)(b·2^64)·2^−64 = ab·2^64.
        ASSERT_EQ(m.mul(x, y), form(plain_mul(a, b, n), n, 64)) << a << "·" << b << " mod " << n;
        // x + y can pass 2^64 for these moduli, hence the u128 in the expected value; adding n
        // before subtracting y keeps the next one from going negative.
        ASSERT_EQ(m.add(x, y), static_cast<u64>((static_cast<u128>(x) + y) % n)) << n;
        ASSERT_EQ(m.sub(x, y), static_cast<u64>((static_cast<u128>(x) + n - y) % n)) << n;
      }
      for (u64 e : kExponents)
        ASSERT_EQ(m.pow(x, e), form(plain_pow(a, e, n), n, 64)) << a << "^" << e << " mod " << n;
    }
  }
}

TEST(BranchlessMontgomery, ProductsAndSumsBelow2To64MatchPlainArithmetic) {
  for (u64 n : moduli_below_top(64)) {
    const arith64::detail::Mont m(n);
    ASSERT_EQ(m.one, form(1, n, 64)) << n;
    for (u64 a : operands(n)) {
      const u64 x = form(a, n, 64);
      for (u64 b : operands(n)) {
        const u64 y = form(b, n, 64);
        ASSERT_EQ(m.mul(x, y), form(plain_mul(a, b, n), n, 64)) << a << "·" << b << " mod " << n;
        ASSERT_EQ(m.add(x, y), static_cast<u64>((static_cast<u128>(x) + y) % n)) << n;
        ASSERT_EQ(m.sub(x, y), static_cast<u64>((static_cast<u128>(x) + n - y) % n)) << n;
      }
    }
    // small takes a signed number and a negative one stands for n − |c|, so −99 must give the form
    // of n − 99.
    for (long long c : {0LL, 1LL, -1LL, 12345LL, -99LL})
      EXPECT_EQ(m.small(c), form(c < 0 ? n - static_cast<u64>(-c) : static_cast<u64>(c), n, 64));
  }
}

TEST(Montgomery32, ProductsPowersAndSumsBelow2To32MatchPlainArithmetic) {
  for (u64 n : moduli_below_top(32)) {
    const arith64::detail::Montgomery32 m(static_cast<uint32_t>(n));
    ASSERT_EQ(m.one(), form(1, n, 32)) << n;
    for (u64 a : operands(n)) {
      const u64 x = form(a, n, 32);
      ASSERT_EQ(m.to(static_cast<uint32_t>(a)), x) << a << " mod " << n;
      for (u64 b : operands(n)) {
        const u64 y = form(b, n, 32);
        ASSERT_EQ(m.mul(static_cast<uint32_t>(x), static_cast<uint32_t>(y)),
                  form(plain_mul(a, b, n), n, 32))
            << a << "·" << b << " mod " << n;
        ASSERT_EQ(m.add(static_cast<uint32_t>(x), static_cast<uint32_t>(y)), (x + y) % n) << n;
      }
      // The exponents keep their full 64 bits although the residues have only 32.
      for (u64 e : kExponents)
        ASSERT_EQ(m.pow(static_cast<uint32_t>(x), e), form(plain_pow(a, e, n), n, 32))
            << a << "^" << e << " mod " << n;
    }
  }
}

TEST(InverseMod2k, EveryWidthInvertsOddNumbers) {
  arith64::SplitMix random{7};
  for (int i = 0; i < 10000; ++i) {
    // Only odd numbers have an inverse mod 2^k. The u64 product wraps mod 2^64, so a correct
    // inverse gives exactly 1: 3 · 0xAAAAAAAAAAAAAAAB = 2^65 + 1, which wraps to 1.
    const u64 n = random.next() | 1;
    EXPECT_EQ(n * arith64::inverse_mod_2k(n), 1u) << n;
    const uint32_t n32 = static_cast<uint32_t>(n);
    EXPECT_EQ(static_cast<uint32_t>(n32 * arith64::inverse_mod_2k(n32)), 1u) << n32;
  }
}

// Runs a test body on the scalar path, then gives the choice of path back.
class Lanes : public ::testing::Test {
 protected:
  // Runs even when an ASSERT leaves the body early, so a forced scalar path does not carry over
  // into later tests.
  void TearDown() override { arith64::detail::force_scalar_lanes(false); }
};

TEST_F(Lanes, ScalarAndVectorPowersAgreeWithPlainArithmetic) {
  arith64::SplitMix random{2024};
  const bool vector = arith64::detail::avx2_lanes();
  for (int i = 0; i < 20000; ++i) {
    uint32_t n = static_cast<uint32_t>(random.next()) | 1;
    // Keeps all four bases, 2, 3, 5 and 7, below the modulus.
    if (n <= 7) n = 9;
    // Moduli just below 2^32, and powers of 3, 5 and 7, where the products reach 0.
    const uint32_t special[] = {0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFB,
                                3486784401, 1220703125, 1977326743};
    if (i < 6 * 8) n = special[i % 6];
    // Every 97th round takes an exponent of 0, 1 or 2; the random shift elsewhere mixes short and
    // long ones.
    u64 e = i % 97 == 1 ? static_cast<u64>(i % 3) : random.next() >> random.below(64);
    // Makes e at least 32, so that with the moduli 3^20, 5^13 and 7^11 the power of the matching
    // base is exactly 0.
    if (i < 6 * 8) e |= 32;
    const u64 e2 = random.next() >> random.below(64);
    const arith64::detail::Montgomery32 m(n);
    uint32_t scalar[4];
    arith64::detail::power4_scalar(m, e, scalar);
    const u64 bases[4] = {2, 3, 5, 7};
    for (int r = 0; r < 4; ++r)
      ASSERT_EQ(scalar[r], form(plain_pow(bases[r], e, n), n, 32))
          << bases[r] << "^" << e << " mod " << n;
#if defined(__x86_64__)
    // The AVX2 functions may not be called on a processor without AVX2; the scalar results have
    // been checked by this point.
    if (!vector) continue;
    uint32_t one[4], pair_a[4], pair_b[4], scalar_b[4];
    arith64::detail::power4_avx2(m, e, one);
    // n − 2 stays odd, and 9 goes to 11 because 7 would not be above the base 7. The pair call
    // thus gets two different moduli and separate exponents, and each half must match its own
    // scalar run.
    const arith64::detail::Montgomery32 other(n == 9 ? 11 : n - 2);
    arith64::detail::power4x2_avx2(m, e, pair_a, other, e2, pair_b);
    arith64::detail::power4_scalar(other, e2, scalar_b);
    for (int r = 0; r < 4; ++r) {
      ASSERT_EQ(one[r], scalar[r]) << bases[r] << "^" << e << " mod " << n;
      ASSERT_EQ(pair_a[r], scalar[r]) << bases[r] << "^" << e << " mod " << n;
      ASSERT_EQ(pair_b[r], scalar_b[r]) << bases[r] << "^" << e2 << " mod " << other.modulus();
    }
#endif
  }
  if (!vector) GTEST_SKIP() << "no AVX2: the scalar path alone was checked";
}

TEST_F(Lanes, TheSieveGivesTheSameRootsOnBothPaths) {
  if (!arith64::detail::avx2_lanes()) GTEST_SKIP() << "no AVX2: one path only";
  constexpr std::size_t kBlock = 30000;
  auto tables = std::make_shared<const arith64::SievingPrimes>(u64{1} << 32);
  arith64::PrimitiveRootSieve vector(tables, kBlock), scalar(tables, kBlock);
  // 2147483000 lies 648 below 2^31, and the last start makes lo + kBlock − 1 equal 2^32, the bound
  // given to SievingPrimes.
  for (u64 lo : {u64{1}, u64{1000003}, u64{2147483000}, (u64{1} << 32) - kBlock + 1}) {
    // The switch is set just before each run, since the two sieves are built alike and differ only
    // in the path taken.
    arith64::detail::force_scalar_lanes(false);
    ASSERT_TRUE(vector.run(lo, kBlock));
    arith64::detail::force_scalar_lanes(true);
    ASSERT_TRUE(scalar.run(lo, kBlock));
    // Without this, two empty results would compare equal and prove nothing.
    ASSERT_FALSE(scalar.primes().empty());
    EXPECT_EQ(scalar.primes(), vector.primes()) << lo;
    EXPECT_EQ(scalar.roots(), vector.roots()) << lo;
    EXPECT_EQ(scalar.artin(), vector.artin()) << lo;
  }
}

}  // namespace
