/*
 * Compares arith64's smallest, constructed and complete sets of primitive roots with slow
 * references and with gp. Small moduli are checked exhaustively through gcds and orders found by
 * repeated multiplication, while larger ones rely on known values, modular powers or gp. The
 * routines receive the factorization of the modulus n itself, not that of φ(n). For a modulus
 * without a primitive root the expected answer is 0, or an empty list. The gp tests collect all
 * their expressions first and send them as one batch, so answers are matched to moduli by
 * position.
 */
#include "arith64/primroot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "arith64/prime.hpp"
#include "gp.hpp"

namespace {

using arith64::factor;
using arith64::u64;

#ifdef MODARITH_SANITIZED
constexpr u64 kBruteLimit = 1000;
constexpr u64 kAllLimit = 200;
#else
constexpr u64 kBruteLimit = 3000;
constexpr u64 kAllLimit = 400;
#endif

// std::exchange hands the old b to a and stores a % b, computed from the old a, in b. From (12,
// 18) the pairs run (18, 12), (12, 6), (6, 0), giving 6.
u64 gcd_ref(u64 a, u64 b) {
  while (b != 0) a = std::exchange(b, a % b);
  return a;
}

// The order of a unit a modulo a small n, by successive products.
u64 order_ref(u64 a, u64 n) {
  u64 x = a % n, k = 1;
  // The loop ends only for a unit: 2 modulo 4 goes to 0 and stays there, so callers test the gcd
  // first. Products stay within 64 bits because n is small.
  while (x != 1 % n) {
    x = x * a % n;
    ++k;
  }
  return k;
}

u64 phi_ref(u64 n) {
  u64 count = 0;
  // Counting up to n itself gives φ(1) = 1; for a larger n the last term adds nothing, since
  // gcd(n, n) = n.
  for (u64 a = 1; a <= n; ++a) count += gcd_ref(a, n) == 1;
  return count;
}

// The units of order φ(n), in increasing order.
std::vector<u64> generators_ref(u64 n) {
  const u64 phi = phi_ref(n);
  std::vector<u64> result;
  for (u64 a = 1; a < n || (n == 2 && a == 1); ++a) {
    if (gcd_ref(a, n) == 1 && order_ref(a, n) == phi) result.push_back(a);
  }
  return result;
}

TEST(SmallestPrimitiveRoot, AgreesWithSuccessivePowersForEverySmallModulus) {
  for (u64 n = 2; n <= kBruteLimit; ++n) {
    const u64 phi = phi_ref(n);
    // Stays 0 when no unit has order φ(n): modulo 8 the units 3, 5 and 7 have order 2 while φ(8) =
    // 4.
    u64 expected = 0;
    for (u64 a = 1; a < n || a == 1; ++a) {
      if (gcd_ref(a, n) == 1 && order_ref(a, n) == phi) {
        expected = a;
        break;
      }
    }
    const auto fn = factor(n);
    ASSERT_EQ(arith64::smallest_primitive_root(n, fn), expected) << "n = " << n;
    const u64 built = arith64::construct_primitive_root(n, fn);
    if (expected == 0) {
      ASSERT_EQ(built, 0u) << "n = " << n;
    } else {
      // The constructed root need not be the smallest, so it is judged by its range, its gcd and
      // its order instead of by equality with expected.
      ASSERT_TRUE(built >= 1 && built < n + (n == 2) && gcd_ref(built, n) == 1) << "n = " << n;
      ASSERT_EQ(order_ref(built, n), phi) << "n = " << n << ", built " << built;
    }
  }
}

TEST(SmallestPrimitiveRoot, OutsideTheDomain) {
  EXPECT_EQ(arith64::smallest_primitive_root(0, {}), 0u);
  EXPECT_EQ(arith64::smallest_primitive_root(1, {}), 0u);
  EXPECT_EQ(arith64::construct_primitive_root(1, {}), 0u);
  // 2^63: U(2^k) is not cyclic from 8 on.
  EXPECT_EQ(arith64::smallest_primitive_root(u64{1} << 63, factor(u64{1} << 63)), 0u);
}

// The smallest root modulo p^2 need not be that modulo p; for 2p^k it is the smallest odd one.
TEST(SmallestPrimitiveRoot, KnownCases) {
  // Pairs of n and its smallest root. 5 generates modulo 40487 but not modulo its square, where 10
  // is the first; doubling that square rules out even candidates, which moves the answer to 13.
  const std::pair<u64, u64> cases[] = {
      {40487, 5},
      {40487ull * 40487, 10},
      {2ull * 40487 * 40487, 13},
      {1458, 5},
      {4, 3},
      {2, 1},
      {6, 5},
      {9, 2},
      {18, 5},
      {191, 19},
  };
  for (auto [n, g] : cases) EXPECT_EQ(arith64::smallest_primitive_root(n, factor(n)), g) << n;
}

// Reports every step in order, so a test can see what the search claims.
struct Recorder : arith64::PrimitiveRootSteps {
  u64 phi = 0;
  std::vector<std::pair<u64, u64>> failures;  // (g, q)
  std::vector<u64> not_units;
  u64 found = 0;
  void on_phi(u64 p, const arith64::Factorization&) override { phi = p; }
  void on_not_unit(u64 g) override { not_units.push_back(g); }
  void on_fails(u64 g, u64 q) override { failures.emplace_back(g, q); }
  // A deduced failure must come with factors that multiply back to g; it then joins the direct
  // failures, so the test's power check covers both kinds.
  void on_fails_by_product(u64 g, u64 q, u64 a, u64 b) override {
    EXPECT_EQ(a * b, g);
    failures.emplace_back(g, q);
  }
  void on_found(u64 g) override { found = g; }
};

// Each failure claimed is a true g^(φ/q) ≡ 1, deduced ones included, and every candidate below
// the root is accounted for.
TEST(SmallestPrimitiveRoot, StepsAccountForEverySmallerCandidate) {
  for (u64 n : std::vector<u64>{40487ull * 40487, 2ull * 3 * 3 * 3 * 3 * 3 * 3, 1000000007ull * 2,
                                998244353, (u64{1} << 61) - 1, 18446744073709551557ull}) {
    Recorder r;
    const u64 g = arith64::smallest_primitive_root(n, factor(n), &r);
    EXPECT_EQ(r.found, g);
    // Candidates start at 2, so those below g number g - 2, and each must be reported once, either
    // as a failure or as a non-unit. For 40487² the root 10 leaves the eight candidates 2 to 9.
    EXPECT_EQ(r.failures.size() + r.not_units.size(), g - 2) << n;
    for (auto [a, q] : r.failures) {
      EXPECT_EQ(r.phi % q, 0u);
      EXPECT_EQ(arith64::pow_mod(a, r.phi / q, n), 1u) << "n = " << n << ", a = " << a;
    }
    for (u64 a : r.not_units) EXPECT_NE(gcd_ref(a, n), 1u);
  }
}

TEST(AllPrimitiveRoots, AgreeWithSuccessivePowers) {
  for (u64 n = 2; n <= kAllLimit; ++n)
    ASSERT_EQ(arith64::all_primitive_roots(n, factor(n)), generators_ref(n)) << "n = " << n;
}

TEST(AllPrimitiveRoots, AtTheLimit) {
  // 9999991 is prime: φ = 9999990 = 2·3^3·5·7·11·13·37, φ(φ) = 1·18·4·6·10·12·36 = 1866240.
  const u64 n = 9999991;
  const auto roots = arith64::all_primitive_roots(n, factor(n));
  ASSERT_EQ(roots.size(), 1866240u);
  // Samples 188 of the roots. A unit whose (n - 1)/q powers all differ from 1, for every prime q
  // dividing n - 1, has the full order n - 1.
  for (std::size_t i = 0; i < roots.size(); i += 9973) {
    for (u64 q : {2, 3, 5, 7, 11, 13, 37})
      ASSERT_NE(arith64::pow_mod(roots[i], (n - 1) / q, n), 1u);
  }
  EXPECT_TRUE(std::is_sorted(roots.begin(), roots.end()));
  // 10000019 is a prime just above the limit.
  EXPECT_TRUE(arith64::all_primitive_roots(10000019, factor(10000019)).empty());
  EXPECT_TRUE(arith64::all_primitive_roots(24, factor(24)).empty());
}

u64 random_prime(std::mt19937_64& rng, int bits) {
  for (;;) {
    // Sets the top bit, so x has exactly the requested length. bits must lie in 2 .. 64: 0 would
    // shift by the full width, and 1 would yield only x = 1 and loop forever.
    u64 x = rng() >> (64 - bits) | (u64{1} << (bits - 1));
    if (arith64::is_prime(x)) return x;
  }
}

// gp's znprimroot is the smallest root of a prime; for p^k and 2p^k gp searches by znorder.
TEST(SmallestPrimitiveRoot, AgreesWithGp) {
  MODARITH_REQUIRE_GP();
  std::mt19937_64 rng(11);
  std::vector<u64> moduli;
  std::vector<std::string> expressions;
  auto search = [](u64 n) {
    const std::string s = std::to_string(n);
    // The gcd test comes first because znorder needs a unit. The loop has no upper bound, so n
    // must have a primitive root.
    return "my(n=" + s + ",f=eulerphi(n),a=1);while(gcd(a,n)!=1||znorder(Mod(a,n))!=f,a++);a";
  };
  for (int bits = 3; bits <= 64; ++bits) {
    for (int i = 0; i < 30; ++i) {
      const u64 p = random_prime(rng, bits);
      moduli.push_back(p);
      expressions.push_back("lift(znprimroot(" + std::to_string(p) + "))");
    }
  }
  for (int i = 0; i < 300; ++i) {
    const int k = 2 + static_cast<int>(rng() % 5);
    // Keeps k times the bit length at 62 or less, so p^k fits: k = 2 allows at most 31 bits, k = 6
    // at most 10.
    const u64 p = random_prime(rng, 2 + static_cast<int>(rng() % (62 / k - 1)));
    // Powers of 2 from 8 on have no primitive root, and gp's search would never end on them.
    if (p == 2) continue;
    u64 n = 1;
    for (int j = 0; j < k; ++j) n *= p;
    if (i % 2 == 1 && n < (u64{1} << 63)) n *= 2;
    moduli.push_back(n);
    expressions.push_back(search(n));
  }
  const auto answers = modarith_testing::gp_lines(expressions);
  ASSERT_EQ(answers.size(), moduli.size());
  for (std::size_t i = 0; i < moduli.size(); ++i) {
    const u64 n = moduli[i];
    const auto fn = factor(n);
    EXPECT_EQ(std::to_string(arith64::smallest_primitive_root(n, fn)), answers[i]) << "n = " << n;
  }
}

// The built root has order φ by gp's count, above 2^53 and 2^63 too.
TEST(ConstructPrimitiveRoot, HasFullOrderByGp) {
  MODARITH_REQUIRE_GP();
  std::mt19937_64 rng(12);
  std::vector<std::string> expressions;
  for (int bits = 40; bits <= 64; ++bits) {
    for (int i = 0; i < 8; ++i) {
      u64 n = random_prime(rng, bits);
      // 2p has a primitive root as well; 64-bit primes are left alone because doubling them would
      // overflow.
      if (i % 2 == 1 && bits < 64) n *= 2;
      const u64 g = arith64::construct_primitive_root(n, factor(n));
      expressions.push_back("znorder(Mod(" + std::to_string(g) + "," + std::to_string(n) +
                            "))==eulerphi(" + std::to_string(n) + ")");
    }
  }
  for (const auto& line : modarith_testing::gp_lines(expressions)) EXPECT_EQ(line, "1");
}

}  // namespace
