/*
 * Tests two block sieves, one producing φ and λ for consecutive n, the other producing odd primes
 * with their smallest primitive roots, Artin bits and the prime factors of p - 1. Each sieve
 * shares a SievingPrimes table built for the top of the range, and results are copied or summed
 * after each run, before the next block is sieved. Low ranges are checked against trial division
 * and definitions, higher windows against the single-modulus routines and gp. Further tests cover
 * how block summaries combine, which blocks are refused, a plain root finder and the Artin
 * densities.
 */
#include "arith64/ranges.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "arith64/factor.hpp"
#include "arith64/group.hpp"
#include "arith64/prime.hpp"
#include "arith64/primroot.hpp"
#include "gp.hpp"
#include "plain_roots.hpp"

namespace {

using arith64::PhiLambdaSieve;
using arith64::PrimitiveRootSieve;
using arith64::ScanSummary;
using arith64::SievingPrimes;
using arith64::u128;
using arith64::u64;

#ifdef MODARITH_SANITIZED
// The definitional tests loop over every unit of every n, or multiply out whole orders, so their
// cost grows much faster than the bound; hence a separate, lower one.
constexpr u64 kExhaustive = 4000;
constexpr u64 kDefinitional = 600;
#else
constexpr u64 kExhaustive = 10000;
constexpr u64 kDefinitional = 2000;
#endif

// n's prime powers by trial division: the slow, obvious factorisation.
std::vector<std::pair<u64, unsigned>> trial_factor(u64 n) {
  std::vector<std::pair<u64, unsigned>> f;
  // Comparing d with n / d avoids overflow in d * d, and the bound shrinks as factors are removed.
  // For 12, d = 2 leaves n = 3 with e = 2, the loop stops, and 3 is added below as the last prime.
  for (u64 d = 2; d <= n / d; ++d) {
    if (n % d != 0) continue;
    unsigned e = 0;
    while (n % d == 0) n /= d, ++e;
    f.push_back({d, e});
  }
  if (n > 1) f.push_back({n, 1});
  return f;
}

// φ and λ from the textbook formulas over the prime powers.
std::pair<u64, u64> textbook_phi_lambda(u64 n) {
  // For 24 = 2^3·3 the parts are 4 and 2, so φ = 8; the 4 is halved for λ, giving lcm(2, 2) = 2.
  // For n = 1 there are no prime powers and both stay 1.
  u64 phi = 1, lambda = 1;
  for (auto [p, e] : trial_factor(n)) {
    u64 pe1 = 1;
    for (unsigned i = 1; i < e; ++i) pe1 *= p;
    u64 part = pe1 * (p - 1);
    phi *= part;
    // The units modulo 2^e with e ≥ 3 have largest order 2^(e-2), half their number. φ needs the
    // full part, so it is multiplied in before this halving.
    if (p == 2 && e >= 3) part /= 2;
    lambda = std::lcm(lambda, part);
  }
  return {phi, lambda};
}

// Square-and-multiply from the lowest bit: for e = 5 the result picks up a and then a^4. Starting
// from 1 % n gives 0 for n = 1.
u64 power(u64 a, u64 e, u64 n) {
  u64 r = 1 % n;
  for (a %= n; e != 0; e >>= 1, a = arith64::mul_mod(a, a, n))
    if (e & 1) r = arith64::mul_mod(r, a, n);
  return r;
}

// Sieves first .. last in blocks of the given size into one list of (φ, λ).
std::vector<std::pair<u64, u64>> sieve_range(u64 first, u64 last, std::size_t block) {
  auto tables = std::make_shared<const SievingPrimes>(last);
  PhiLambdaSieve sieve(tables, block);
  std::vector<std::pair<u64, u64>> values;
  for (u64 lo = first; lo <= last; lo += block) {
    // The last block is cut short so that it ends exactly at last, the top of what the table was
    // built for.
    const std::size_t count = static_cast<std::size_t>(std::min<u64>(block, last - lo + 1));
    EXPECT_TRUE(sieve.run(lo, count));
    for (std::size_t i = 0; i < count; ++i) values.push_back({sieve.phi()[i], sieve.lambda()[i]});
  }
  return values;
}

TEST(PhiLambdaSieve, EveryNUpToTheExhaustiveBoundMatchesTheFormulasWhateverTheBlocks) {
  // Size 1 puts each n in a block of its own, 7 leaves a short final block, and 65536 holds the
  // whole range in one block.
  for (std::size_t block :
       {std::size_t{1}, std::size_t{7}, std::size_t{1000}, std::size_t{65536}}) {
    SCOPED_TRACE("block " + std::to_string(block));
    const auto values = sieve_range(1, kExhaustive, block);
    ASSERT_EQ(values.size(), kExhaustive);
    for (u64 n = 1; n <= kExhaustive; ++n) {
      ASSERT_EQ(values[n - 1], textbook_phi_lambda(n)) << "n = " << n;
    }
  }
}

TEST(PhiLambdaSieve, SmallNMatchTheDefinitions) {
  // φ counts the units; λ is the least exponent that sends every unit to 1.
  const auto values = sieve_range(1, kDefinitional, 512);
  // Starts at 2 because the count below runs over a < n and would find no unit for n = 1.
  for (u64 n = 2; n <= kDefinitional; ++n) {
    const auto [phi, lambda] = values[n - 1];
    u64 units = 0;
    for (u64 a = 1; a < n; ++a) units += std::gcd(a, n) == 1;
    ASSERT_EQ(phi, units) << "n = " << n;
    ASSERT_EQ(phi % lambda, 0u) << "n = " << n;
    for (u64 a = 1; a < n; ++a) {
      if (std::gcd(a, n) == 1) {
        ASSERT_EQ(power(a, lambda, n), 1u) << a << " mod " << n;
      }
    }
    // If a smaller exponent sent every unit to 1, so would λ/q for some prime q dividing λ. One
    // unit that resists each λ/q therefore proves λ least; λ = 1 has no q to try.
    for (auto [q, e] : trial_factor(lambda)) {
      bool some_unit_stays = false;
      for (u64 a = 2; a < n && !some_unit_stays; ++a)
        some_unit_stays = std::gcd(a, n) == 1 && power(a, lambda / q, n) != 1;
      ASSERT_TRUE(some_unit_stays)
          << "λ(" << n << ") = " << lambda << " is not least (" << q << ")";
    }
  }
}

TEST(PhiLambdaSieve, WindowsHigherUpMatchTheSingleModulusRoutines) {
  std::mt19937_64 random(12);
  const u64 top = arith64::kRangeLimit - 1;
  std::vector<u64> starts = {1000000, 999999000, (u64{1} << 32) - 300, 999999999000, top - 999};
  // Random starts end at least 2000 below top, so their windows are never clipped; the fixed start
  // top - 999 reaches top exactly.
  for (int i = 0; i < 4; ++i) starts.push_back(random() % (top - 2000) + 1);
  for (u64 first : starts) {
    const u64 last = std::min(first + 999, top);
    // Blocks of 384 cut the 1000 values into 384, 384 and 232, so each window also crosses block
    // edges.
    const auto values = sieve_range(first, last, 384);
    for (u64 n = first; n <= last; ++n) {
      const auto f = arith64::factor(n);
      ASSERT_EQ(values[n - first].first, arith64::phi(f)) << "n = " << n;
      ASSERT_EQ(values[n - first].second, arith64::carmichael_lambda(f)) << "n = " << n;
    }
  }
}

TEST(PhiLambdaSieve, WindowsNearTenToTheTwelfthMatchGp) {
  MODARITH_REQUIRE_GP();
  const u64 firsts[] = {1000000000001, 1034567890123, 999999990000};
  std::vector<std::string> expressions;
  for (u64 first : firsts) {
    expressions.push_back("vector(10000, i, eulerphi(" + std::to_string(first) + " + i - 1))");
    // cyc[1] is the largest invariant factor, λ; [1] stands for the trivial group.
    expressions.push_back("vector(10000, i, vecmax(concat(znstar(" + std::to_string(first) +
                          " + i - 1).cyc, [1])))");
  }
  const auto lines = modarith_testing::gp_lines(expressions);
  ASSERT_EQ(lines.size(), expressions.size());
  // Each window contributed two expressions, φ then λ, so its answers sit at 2w and 2w + 1. The
  // sieve's values are written the way gp prints a vector and compared as one string.
  for (std::size_t w = 0; w < std::size(firsts); ++w) {
    const auto values = sieve_range(firsts[w], firsts[w] + 9999, 4096);
    std::string phis = "[", lambdas = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
      phis += (i ? ", " : "") + std::to_string(values[i].first);
      lambdas += (i ? ", " : "") + std::to_string(values[i].second);
    }
    EXPECT_EQ(lines[2 * w], phis + "]") << "φ from " << firsts[w];
    EXPECT_EQ(lines[2 * w + 1], lambdas + "]") << "λ from " << firsts[w];
  }
}

TEST(PhiLambdaSieve, LargestPrimeAboveARootWhoseLambdaHasManyPrimePowers) {
  // 735561 = 3^6 · 1009: λ = lcm(2 · 3^5, 1008) = 2^4 · 3^5 · 7, the odd part of λ(3^6) having
  // five prime factors, with the largest prime above √n to fold in.
  const auto values = sieve_range(735000, 736100, 512);
  // φ multiplies the parts, 2·3^5 = 486 and 1008, while λ takes their lcm, 16·243·7 = 27216.
  EXPECT_EQ(values[735561 - 735000], std::make_pair(u64{486 * 1008}, u64{27216}));
  for (u64 n = 735000; n <= 736100; ++n) {
    ASSERT_EQ(values[n - 735000], textbook_phi_lambda(n)) << "n = " << n;
  }
}

TEST(PhiLambdaSieve, RefusesBlocksOutsideItsDomain) {
  auto tables = std::make_shared<const SievingPrimes>(1000);
  PhiLambdaSieve sieve(tables, 100);
  struct Case {
    u64 lo;
    std::size_t count;
  };
  // With tables up to 1000 and blocks of at most 100, these are a start at 0, an empty block, one
  // that is too long, one that ends at 1001, and one whose lo + count wraps around.
  for (Case c : {Case{0, 10}, Case{1, 0}, Case{1, 101}, Case{950, 52}, Case{~u64{0}, 2}}) {
    EXPECT_FALSE(sieve.run(c.lo, c.count)) << c.lo << " + " << c.count;
    EXPECT_EQ(sieve.count(), 0u);
  }
  // 951 .. 1000 ends exactly at the table's limit and is accepted.
  EXPECT_TRUE(sieve.run(951, 50));
  EXPECT_EQ(sieve.count(), 50u);
  // A refused block after a good one leaves no summary of the good one behind.
  EXPECT_NE(sieve.summary(), ScanSummary{});
  EXPECT_FALSE(sieve.run(0, 10));
  EXPECT_EQ(sieve.summary(), ScanSummary{});
  ScanSummary summary;
  add_to_summary(sieve, summary);
  EXPECT_EQ(summary, ScanSummary{});
}

// λ divides φ, so φ/λ is exact, and it is 1 just when the units modulo n form a cyclic group;
// noncyclic counts the other n. The strict comparison keeps the first n that reaches a record.
ScanSummary naive_summary(u64 first, u64 last) {
  ScanSummary s;
  for (u64 n = first; n <= last; ++n) {
    const auto [phi, lambda] = textbook_phi_lambda(n);
    s.noncyclic += phi != lambda;
    s.phi_sum += phi;
    s.lambda_sum += lambda;
    if (phi / lambda > s.q_max) s.q_max = phi / lambda, s.q_max_n = n;
  }
  return s;
}

TEST(ScanSummary, BlocksAndSplitRangesCombineToTheWholeRange) {
  // The window of the fixed scan: its last record is q = 216 at n = 9139.
  const ScanSummary whole = naive_summary(2670, 9169);
  EXPECT_EQ(whole.q_max, 216u);
  EXPECT_EQ(whole.q_max_n, 9139u);
  auto tables = std::make_shared<const SievingPrimes>(9169);
  PhiLambdaSieve sieve(tables, 1000);
  // Splitting at 2670 leaves the left part empty, and at 9169 the right part holds a single n.
  // 9139 and 9140 put the record first in the right part or last in the left.
  for (u64 split : {u64{2670}, u64{3000}, u64{9139}, u64{9140}, u64{9169}}) {
    ScanSummary left, right;
    for (u64 lo = 2670; lo < split; lo += 1000) {
      ASSERT_TRUE(sieve.run(lo, static_cast<std::size_t>(std::min<u64>(1000, split - lo))));
      add_to_summary(sieve, left);
    }
    for (u64 lo = split; lo <= 9169; lo += 1000) {
      ASSERT_TRUE(sieve.run(lo, static_cast<std::size_t>(std::min<u64>(1000, 9170 - lo))));
      add_to_summary(sieve, right);
    }
    // Copied and merged before append changes left. Here the later part receives the earlier one,
    // so merge has to give the same summary whichever side it is called on, while append gets the
    // parts in ascending order.
    ScanSummary either_way = right;
    either_way.merge(left);
    left.append(right);
    EXPECT_EQ(left, whole) << "split at " << split;
    EXPECT_EQ(either_way, whole) << "merged, split at " << split;
  }
}

TEST(ScanSummary, BlocksBelowAcrossAndAbove2To32AddUp) {
  // Blocks below 2^32 add in 32 bits, the others in 128: the same sums either way.
  const u64 first = (u64{1} << 32) - 2000, last = (u64{1} << 32) + 1999;
  ScanSummary expected;
  for (u64 n = first; n <= last; ++n) {
    const auto f = arith64::factor(n);
    const u64 phi = arith64::phi(f), lambda = arith64::carmichael_lambda(f);
    expected.noncyclic += phi != lambda;
    expected.phi_sum += phi;
    expected.lambda_sum += lambda;
    if (phi / lambda > expected.q_max) expected.q_max = phi / lambda, expected.q_max_n = n;
  }
  auto tables = std::make_shared<const SievingPrimes>(last);
  PhiLambdaSieve sieve(tables, 1000);
  // With the values or with only the summary and the first n's φ and λ: the same summary.
  for (bool values : {true, false}) {
    SCOPED_TRACE(values ? "every value" : "summary only");
    ScanSummary summary;
    // Four blocks of 1000, the third starting at 2^32 itself.
    for (u64 lo = first; lo <= last; lo += 1000) {
      ASSERT_TRUE(sieve.run(lo, 1000, values));
      ScanSummary block;
      add_to_summary(sieve, block);
      summary.merge(block);
      const auto f = arith64::factor(lo);
      // Only index 0 is read, because a summary-only run promises φ and λ for the first n alone.
      EXPECT_EQ(sieve.phi()[0], arith64::phi(f)) << lo;
      EXPECT_EQ(sieve.lambda()[0], arith64::carmichael_lambda(f)) << lo;
    }
    EXPECT_EQ(summary, expected);
  }
}

TEST(ScanSummary, QMaxKeepsTheFirstNThatReachesIt) {
  // q(24) = q(40) = 4 is the largest q up to 47: the summary names 24.
  const ScanSummary s = naive_summary(1, 47);
  auto tables = std::make_shared<const SievingPrimes>(47);
  PhiLambdaSieve sieve(tables, 47);
  // A single block holds both 24, with 8/2, and 40, with 16/4, so the tie has to be settled inside
  // the block.
  ASSERT_TRUE(sieve.run(1, 47));
  ScanSummary sieved;
  add_to_summary(sieve, sieved);
  EXPECT_EQ(sieved, s);
  EXPECT_EQ(sieved.q_max, 4u);
  EXPECT_EQ(sieved.q_max_n, 24u);
  // Appending to a fresh summary must reproduce the appended one, record included.
  ScanSummary empty;
  empty.append(sieved);
  EXPECT_EQ(empty, sieved);
}

// The order of g modulo the prime p by successive products.
u64 order_by_products(u64 g, u64 p) {
  // g must not be a multiple of p: x would be 0 from the start and the loop would never end.
  u64 x = g % p, k = 1;
  while (x != 1) x = x * g % p, ++k;
  return k;
}

// Parallel vectors: index k refers to the same prime in each. Bit a of an artin entry tells
// whether kArtinBases[a] is a primitive root of that prime.
struct RootsOfRange {
  std::vector<u64> primes, roots;
  std::vector<unsigned char> artin;
  std::vector<std::vector<u64>> factors;
};

RootsOfRange roots_of_range(u64 first, u64 last, std::size_t block) {
  auto tables = std::make_shared<const SievingPrimes>(last);
  PrimitiveRootSieve sieve(tables, block);
  RootsOfRange r;
  // A block may contain no odd prime, in which case the inner loop adds nothing; with blocks of
  // size 1 that is the usual case.
  for (u64 lo = first; lo <= last; lo += block) {
    EXPECT_TRUE(sieve.run(lo, static_cast<std::size_t>(std::min<u64>(block, last - lo + 1))));
    for (std::size_t k = 0; k < sieve.primes().size(); ++k) {
      r.primes.push_back(sieve.primes()[k]);
      r.roots.push_back(sieve.roots()[k]);
      r.artin.push_back(sieve.artin()[k]);
      r.factors.push_back(sieve.factors_of_p_minus_1(k));
    }
  }
  return r;
}

TEST(PrimitiveRootSieve, SmallPrimesMatchOrdersBySuccessiveProducts) {
  const u64 last = kDefinitional * 4;
  for (std::size_t block : {std::size_t{1}, std::size_t{30}, std::size_t{4096}}) {
    SCOPED_TRACE("block " + std::to_string(block));
    const RootsOfRange r = roots_of_range(1, last, block);
    // The sieve leaves out 2, so the expected list starts at 3. Comparing whole lists catches
    // missing primes as well as extra ones.
    std::vector<u64> odd_primes;
    for (u64 n = 3; n <= last; n += 2)
      if (trial_factor(n).size() == 1 && trial_factor(n)[0].second == 1) odd_primes.push_back(n);
    ASSERT_EQ(r.primes, odd_primes);
    for (std::size_t k = 0; k < r.primes.size(); ++k) {
      const u64 p = r.primes[k];
      u64 g = 2;
      while (order_by_products(g, p) != p - 1) ++g;
      ASSERT_EQ(r.roots[k], g) << "p = " << p;
      for (std::size_t a = 0; a < PrimitiveRootSieve::kArtinCount; ++a) {
        const u64 base = PrimitiveRootSieve::kArtinBases[a];
        // The divisibility test must come first, since order_by_products would not return for a
        // base that is 0 modulo p.
        const bool root = base % p != 0 && order_by_products(base, p) == p - 1;
        ASSERT_EQ((r.artin[k] >> a) & 1, root ? 1 : 0) << base << " mod " << p;
      }
    }
  }
}

TEST(PrimitiveRootSieve, WindowsHigherUpMatchTheSingleModulusRoutines) {
  // Either side of 2^32, where the arithmetic changes width, and up to the top of the domain.
  const u64 top = arith64::kRangeLimit - 1;
  // The window starting 20000 below 2^32 ends at 2^32 - 1, right where the next one begins. The
  // one from 39987 takes in 40487.
  for (u64 first : {u64{100000}, u64{40487 - 500}, (u64{1} << 32) - 20000, u64{1} << 32,
                    u64{999999000000}, top - 20000}) {
    const RootsOfRange r = roots_of_range(first, std::min(first + 19999, top), 6000);
    // Guards the loop below, which would pass without checking anything if the sieve returned no
    // primes.
    ASSERT_GT(r.primes.size(), 100u);
    for (std::size_t k = 0; k < r.primes.size(); ++k) {
      const u64 p = r.primes[k];
      ASSERT_TRUE(arith64::is_prime(p)) << p;
      std::vector<u64> expected_factors;
      for (const auto& pp : arith64::factor(p - 1)) expected_factors.push_back(pp.p);
      ASSERT_EQ(r.factors[k], expected_factors) << "p = " << p;
      ASSERT_EQ(r.roots[k], arith64::smallest_primitive_root(p, arith64::factor(p))) << "p = " << p;
      for (std::size_t a = 0; a < PrimitiveRootSieve::kArtinCount; ++a) {
        const u64 base = PrimitiveRootSieve::kArtinBases[a];
        bool root = true;
        // These primes are too large for counting orders by products. A base is a root when none
        // of its (p - 1)/q powers is 1, with q over the primes of p - 1.
        for (u64 q : expected_factors) root = root && power(base, (p - 1) / q, p) != 1;
        ASSERT_EQ((r.artin[k] >> a) & 1, root ? 1 : 0) << base << " mod " << p;
      }
    }
  }
}

TEST(PrimitiveRootSieve, WindowsNearTenToTheTwelfthMatchGp) {
  MODARITH_REQUIRE_GP();
  const u64 firsts[] = {1000000000000, 1099511617776, 777777770000};
  std::vector<std::string> expressions;
  // primes([a, b]) includes both ends, matching the sieve's window. The answer holds the roots
  // alone, in order of p, so a skipped prime would shift the list and show up.
  for (u64 first : firsts)
    expressions.push_back("apply(p -> lift(znprimroot(p)), primes([" + std::to_string(first) +
                          ", " + std::to_string(first + 9999) + "]))");
  const auto lines = modarith_testing::gp_lines(expressions);
  ASSERT_EQ(lines.size(), expressions.size());
  for (std::size_t w = 0; w < std::size(firsts); ++w) {
    const RootsOfRange r = roots_of_range(firsts[w], firsts[w] + 9999, 10000);
    std::string roots = "[";
    for (std::size_t k = 0; k < r.roots.size(); ++k)
      roots += (k ? ", " : "") + std::to_string(r.roots[k]);
    EXPECT_EQ(lines[w], roots + "]") << "from " << firsts[w];
  }
}

TEST(PrimitiveRootSieve, RefusesBlocksOutsideItsDomain) {
  auto tables = std::make_shared<const SievingPrimes>(1000);
  PrimitiveRootSieve sieve(tables, 100);
  EXPECT_FALSE(sieve.run(0, 10));
  EXPECT_FALSE(sieve.run(1, 101));
  // 990 + 12 - 1 = 1001, one past the table's limit.
  EXPECT_FALSE(sieve.run(990, 12));
  EXPECT_TRUE(sieve.primes().empty());
  EXPECT_TRUE(sieve.run(1, 10));
  EXPECT_EQ(sieve.primes(), (std::vector<u64>{3, 5, 7}));
  EXPECT_EQ(sieve.roots(), (std::vector<u64>{2, 2, 3}));
}

TEST(PlainSmallestPrimitiveRoot, FindsTheRootAndRejectsWrongFactors) {
  struct Case {
    u64 p;
    std::vector<u64> factors;
    u64 root;
  };
  // An expected root of 0 means the input must be turned down, either for a wrong factor list or
  // for a p that is not prime.
  const Case cases[] = {
      {3, {2}, 2},       {7, {2, 3}, 3}, {40487, {2, 31, 653}, 5}, {1000000007, {2, 500000003}, 5},
      {7, {2}, 0},        // 3 is missing: 6 is not 2^k
      {7, {2, 3, 5}, 0},  // 5 does not divide 6
      {9, {2}, 0},        // not prime: 8 = 2^3 but no g has order 8
  };
  for (const Case& c : cases)
    EXPECT_EQ(arith64_testing::plain_smallest_primitive_root(c.p, c.factors), c.root) << c.p;
}

TEST(ArtinDensity, ConstantAndHeilbronnCorrection) {
  const double a = arith64::kArtinConstant;
  struct Case {
    u64 base;
    double density;
  };
  // h is the squarefree part of the base. When h ≡ 1 (mod 4), the constant is multiplied by 1 -
  // μ(h)·∏ 1/(q^2 - q - 1) over the primes q of h. For 5, μ = -1 and 25 - 5 - 1 = 19, giving
  // 20/19; 12 has h = 3 and keeps the plain constant.
  const Case cases[] = {
      {2, a},
      {3, a},
      {6, a},
      {7, a},
      {10, a},
      {12, a},                         // h ≢ 1 (mod 4)
      {5, a * 20 / 19},                // h = 5: 1 + 1/19
      {45, a * 20 / 19},               // 45 = 3^2·5 has h = 5
      {13, a * (1 + 1.0 / 155)},       // 13^2 − 13 − 1 = 155
      {21, a * (1 - 1.0 / (5 * 41))},  // μ(21) = 1: 3^2 − 3 − 1 = 5, 7^2 − 7 − 1 = 41
      {4, 0},
      {8, 0},
      {1000000, 0},
      {1, 0},  // perfect powers, and 1
  };
  for (const Case& c : cases)
    EXPECT_NEAR(arith64::artin_density(c.base), c.density, 1e-15) << c.base;
  EXPECT_NEAR(arith64::artin_density(5), 0.3936377, 1e-7);
}

TEST(ArtinDensity, ConstantMatchesGp) {
  MODARITH_REQUIRE_GP();
  // The difference is taken inside gp, because a tolerance of 1e-19 is finer than a double can
  // resolve near 0.37; gp prints 1 for true.
  const auto lines = modarith_testing::gp_lines(
      {"abs(prodeulerrat(1 - 1/(x^2 - x)) - 0.37395581361920228805) < 1e-19"});
  EXPECT_EQ(lines, std::vector<std::string>{"1"});
}

}  // namespace
