/*
 * Tests of φ, λ, element orders and the cyclic decomposition of the unit group U(n), against two
 * independent references. For small moduli, BruteGroup tabulates the order of each unit by walking
 * cycles of powers, and the sweep compares the library's results with that table. Beyond that
 * range, fixed cases with known answers cover powers of two and the top of 64 bits, and random
 * hard moduli are compared with gp as lines of text. A recording observer also checks the steps
 * that order() reports. Throughout, an order of 0 stands for a residue that is not a unit.
 */
#include "arith64/group.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "gp.hpp"
#include "shapes.hpp"

namespace {

using arith64::factor;
using arith64::u64;
using namespace arith64_testing;

#ifdef MODARITH_SANITIZED
constexpr u64 kBruteLimit = 1000;
constexpr std::size_t kPerShape = 100;
#else
constexpr u64 kBruteLimit = 2000;
constexpr std::size_t kPerShape = 300;
#endif

// U(n) the slow way: each unit's order from the cycle of its powers (a^j has order L/gcd(j, L)
// when a has order L), φ by a gcd count, λ as the largest order.
struct BruteGroup {
  u64 n, phi = 0, lambda = 1;
  std::vector<u64> order;  // 0 for non-units

  explicit BruteGroup(u64 modulus) : n(modulus), order(modulus, 0) {
    // std::gcd(0, n) is n, so 0 counts as a unit only modulo 1, which gives φ(1) = 1.
    for (u64 a = 0; a < n; ++a) phi += std::gcd(a, n) == 1 && (n > 1 || a == 0);
    // Modulo 1 the only residue, 0, is the identity; the loop below starts at 1 and would leave
    // its order at 0.
    if (n == 1) {
      order[0] = 1;
      return;
    }
    for (u64 a = 1; a < n; ++a) {
      // An order already set means a lies on an earlier cycle. Its own cycle is contained in that
      // one, so it can raise neither lambda nor any entry.
      if (std::gcd(a, n) != 1 || order[a] != 0) continue;
      std::vector<u64> powers = {a};
      while (powers.back() != 1) powers.push_back(powers.back() * a % n);
      u64 length = powers.size();
      for (u64 j = 1; j <= length; ++j) {
        u64& o = order[powers[j - 1]];
        // Modulo 7, a = 3 gives the powers 3, 2, 6, 4, 5, 1 with L = 6: 6 is 3^3, so its order is
        // 6/gcd(3, 6) = 2, while 2 and 4 keep the order 3 found from a = 2.
        if (o == 0) o = length / std::gcd(j, length);
      }
      lambda = std::max(lambda, length);
    }
  }
  // The number of units x with x^d ≡ 1.
  u64 solutions(u64 d) const {
    u64 count = 0;
    // x^d ≡ 1 exactly when the order of x divides d. Testing o != 0 first skips non-units and
    // avoids a remainder by zero.
    for (u64 o : order) count += o != 0 && d % o == 0;
    return count;
  }
};

TEST(Group, EveryModulusUpTo2000AgainstBruteForce) {
  for (u64 n = 1; n <= kBruteLimit; ++n) {
    const BruteGroup g(n);
    const arith64::Factorization fn = factor(n);
    ASSERT_EQ(arith64::phi(fn), g.phi) << n;
    ASSERT_EQ(arith64::carmichael_lambda(fn), g.lambda) << n;
    ASSERT_EQ(arith64::product(arith64::factor_carmichael_lambda(fn)), g.lambda) << n;
    // From λ, and from φ as the multiple of every order.
    const arith64::Factorization fphi = factor(g.phi);
    // Non-units are included on purpose: both functions must return 0 for them, as the table does.
    for (u64 a = 0; a < n; ++a) {
      ASSERT_EQ(arith64::order(a, n, fn), g.order[a]) << a << " mod " << n;
      ASSERT_EQ(arith64::order_from_exponent(a, n, g.phi, fphi), g.order[a]) << a << " mod " << n;
    }

    const arith64::Structure s = arith64::structure(n, fn);
    EXPECT_EQ(s.phi, g.phi) << n;
    EXPECT_EQ(s.lambda, g.lambda) << n;
    ASSERT_EQ(s.elements.size(), s.invariants.size()) << n;
    u64 product = 1;
    for (std::size_t i = 0; i < s.invariants.size(); ++i) {
      // Trivial factors must not be listed, so n = 1 and n = 2 give an empty list and the product
      // stays 1.
      EXPECT_GE(s.invariants[i], 2u) << n;
      if (i > 0) {
        EXPECT_EQ(s.invariants[i] % s.invariants[i - 1], 0u) << n;
      }
      product *= s.invariants[i];
      ASSERT_LT(s.elements[i], n) << n;
      EXPECT_EQ(g.order[s.elements[i]], s.invariants[i]) << n << ": element " << s.elements[i];
    }
    EXPECT_EQ(product, g.phi) << n;
    if (!s.invariants.empty()) {
      EXPECT_EQ(s.invariants.back(), g.lambda) << n;
    }
    // The group is C(d1) × … × C(dk) exactly when x^d ≡ 1 has ∏ gcd(d, di) solutions for
    // every d: these counts tell finite abelian groups apart.
    for (u64 d = 1; d <= g.lambda; ++d) {
      // Divisors of λ are enough, since each di divides λ and so gcd(d, di) depends only on gcd(d,
      // λ). Modulo 8, d = 2 has 4 solutions, which fits {2, 2}; a cyclic group of order 4 would
      // have 2.
      if (g.lambda % d != 0) continue;
      u64 expected = 1;
      for (u64 di : s.invariants) expected *= std::gcd(d, di);
      EXPECT_EQ(g.solutions(d), expected) << n << ", d = " << d;
    }
    EXPECT_EQ(arith64::is_cyclic(n, fn), g.lambda == g.phi) << n;
    EXPECT_EQ(s.cyclic(), g.lambda == g.phi) << n;
  }
}

TEST(Group, PowersOfTwoAndTheTop) {
  struct Case {
    u64 n;
    u64 phi, lambda;
    std::vector<u64> invariants;
  };
  // In the last case the powers of 2, sorted, are 2, 4, 16, 128, 128, 256 and 65536. The odd
  // primes 3, 5 and 17449 each occur once and so join the largest: 65536·3·5·17449 = 17153064960.
  const Case cases[] = {
      {2, 1, 1, {}},
      {4, 2, 2, {2}},
      {8, 4, 2, {2, 2}},
      {u64{1} << 63, u64{1} << 62, u64{1} << 61, {2, u64{1} << 61}},
      {18446744073709551557ULL,
       18446744073709551556ULL,
       18446744073709551556ULL,
       {18446744073709551556ULL}},
      // 2^64 - 1 = 3·5·17·257·641·65537·6700417: cyclic parts of orders 2, 4, 16, 256,
      // 2^7·5, 2^16 and 2^7·3·17449, regrouped by prime.
      {~u64{0}, 9208981628670443520ULL, 17153064960ULL, {2, 4, 16, 128, 128, 256, 17153064960ULL}},
  };
  for (const Case& c : cases) {
    const arith64::Structure s = arith64::structure(c.n, factor(c.n));
    EXPECT_EQ(s.phi, c.phi) << c.n;
    EXPECT_EQ(s.lambda, c.lambda) << c.n;
    EXPECT_EQ(s.invariants, c.invariants) << c.n;
  }
  // 3 reaches the full λ = 2^61 modulo 2^63; ~0 reduces to −1, of order 2; 6 shares the factor 3
  // with 9, hence 0.
  EXPECT_EQ(arith64::order(3, u64{1} << 63, factor(u64{1} << 63)), u64{1} << 61);
  EXPECT_EQ(arith64::order(~u64{0}, u64{1} << 63, factor(u64{1} << 63)), 2u);
  EXPECT_EQ(arith64::order(6, 9, factor(9)), 0u);
}

// Records what order() reports.
struct Recorder : arith64::OrderSteps {
  u64 lambda = 0;
  arith64::Factorization fl;
  std::vector<std::pair<u64, u64>> removed;  // (q, k after)
  std::vector<u64> kept;
  void on_lambda(u64 l, const arith64::Factorization& f) override {
    lambda = l;
    fl = f;
  }
  void on_removed(u64 q, u64 before, u64 after) override {
    // Each removal takes out a single factor q, so a prime can be reported several times.
    EXPECT_EQ(before, after * q);
    removed.push_back({q, after});
  }
  void on_kept(u64 q, u64, u64 value) override {
    EXPECT_NE(value, 1u);
    kept.push_back(q);
  }
};

// Modulo 7·13 = 91, λ = 12 = 2²·3. 2 has order 12 (2^6 = 64 ≢ 1, 2^4 = 16 ≢ 1); 16 has order
// 3 (16^3 = 4096 = 45·91 + 1, and 16 ≢ 1).
TEST(Group, OrderReportsEachPrimeRemovedOrKept) {
  Recorder r2;
  EXPECT_EQ(arith64::order(2, 91, factor(91), &r2), 12u);
  EXPECT_EQ(r2.lambda, 12u);
  EXPECT_EQ(r2.fl, (arith64::Factorization{{2, 2}, {3, 1}}));
  EXPECT_TRUE(r2.removed.empty());
  EXPECT_EQ(r2.kept, (std::vector<u64>{2, 3}));

  Recorder r3;
  EXPECT_EQ(arith64::order(16, 91, factor(91), &r3), 3u);
  // From 12, 16^6 ≡ 1 and then 16^3 ≡ 1 remove both factors 2, leaving 3. Since 2 is used up, it
  // does not appear among the kept primes.
  EXPECT_EQ(r3.removed, (std::vector<std::pair<u64, u64>>{{2, 6}, {2, 3}}));
  EXPECT_EQ(r3.kept, (std::vector<u64>{3}));
}

// The blank after each comma matches the way gp prints a vector, as the lines are compared as
// strings.
std::string bracket(const std::vector<u64>& v) {
  std::string s = "[";
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
  return s + "]";
}

// φ, the invariant factors (gp lists them from the largest), the orders of the structure's
// elements and of a random unit, on every hard shape of modulus.
TEST(Group, AgreesWithGp) {
  MODARITH_REQUIRE_GP();
  Random rng{4242};
  std::vector<u64> moduli = hard_moduli(rng, kPerShape);
  std::vector<std::string> expressions, expected;
  for (u64 n : moduli) {
    // U(1) and U(2) are trivial, and invariants.back() below needs a non-empty list.
    if (n < 3) continue;
    const arith64::Factorization fn = factor(n);
    const arith64::Structure s = arith64::structure(n, fn);
    u64 a = rng.next() % n;
    while (std::gcd(a, n) != 1) a = rng.next() % n;
    std::string ns = decimal(n), orders = "[";
    for (std::size_t i = 0; i < s.elements.size(); ++i)
      orders +=
          (i ? "," : "") + std::string("znorder(Mod(") + decimal(s.elements[i]) + "," + ns + "))";
    // One line holds four fields. For n = 15 and a = 2 it is "8 [4, 2] [2, 4] 4": φ, the
    // invariants from the largest, the orders of the elements in the library's increasing order,
    // and the order of a.
    expressions.push_back("eulerphi(" + ns + "),\" \",znstar(" + ns + ").cyc,\" \"," + orders +
                          "],\" \",znorder(Mod(" + decimal(a) + "," + ns + "))");
    std::vector<u64> reversed(s.invariants.rbegin(), s.invariants.rend());
    expected.push_back(decimal(arith64::phi(fn)) + " " + bracket(reversed) + " " +
                       bracket(s.invariants) + " " + decimal(arith64::order(a, n, fn)));
    EXPECT_EQ(s.phi, arith64::phi(fn));
    EXPECT_EQ(s.lambda, arith64::carmichael_lambda(fn));
    EXPECT_EQ(s.lambda, s.invariants.back()) << n;
  }
  std::vector<std::string> lines = modarith_testing::gp_lines(expressions);
  // A missing line would shift the later answers or make the loop read past the end, so the counts
  // must agree first.
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
}

}  // namespace
