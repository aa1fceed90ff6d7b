#include "arithmp/index_calculus.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "arith64/split_mix.hpp"
#include "arithmp/dlog.hpp"
#include "gp.hpp"

namespace arithmp {
namespace {

using arith64::SplitMix;

Int pow_mod(const Int& a, const Int& e, const Int& m) {
  Int r;
  mpz_powm(r.get_mpz_t(), a.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
  return r;
}

Int below(SplitMix& rng, const Int& n) {
  Int x = from_u64(rng.next());
  x = (x << 64) + from_u64(rng.next());
  return x % n;
}

std::string mod(const Int& a, const Int& n) {
  return "Mod(" + a.get_str() + "," + n.get_str() + ")";
}

struct Prime {
  const char* p;
  const char* q;  // the large prime of p − 1, once only
};

// Safe primes p = 2q + 1 and primes with p − 1 = c·q, c small, drawn by gp's randomprime.
const Prime kPrimes[] = {
    {"34898372353766185703", "17449186176883092851"},                      // 65 bits, safe
    {"43932084082689094043", "21966042041344547021"},                      // 66 bits, safe
    {"3057519824825227152511", "14559618213453462631"},                    // 72 bits, c = 210
    {"1198513292364648462498839", "599256646182324231249419"},             // 80 bits, safe
    {"1067674325395970527137602639", "533837162697985263568801319"},       // 90 bits, safe
    {"42201126859325481585295006129", "79926376627510381790331451"},       // 96 bits, c = 528
    {"644276500955347433536037237639", "322138250477673716768018618819"},  // 100 bits, safe
};

// Two logarithms in each subgroup of order q (gamma the q-part of a random unit, delta a random
// power of it), against gp's znlog and gamma^x ≡ delta.
TEST(IndexCalculusMp, AgreesWithGpOnSafePrimesAndLargePrimeFactors) {
  MODARITH_REQUIRE_GP();
  SplitMix rng{17};
  struct Case {
    Int p, q, gamma, delta;
  };
  std::vector<Case> cases;
  std::vector<std::string> expressions;
  for (const Prime& s : kPrimes) {
    const Int p(s.p), q(s.q);
    for (int i = 0; i < 2; ++i) {
      const Int gamma = pow_mod(2 + below(rng, p - 3), (p - 1) / q, p);
      ASSERT_NE(gamma, 1);
      const Int delta = pow_mod(gamma, below(rng, q), p);
      cases.push_back({p, q, gamma, delta});
      expressions.push_back("znlog(" + mod(delta, p) + "," + mod(gamma, p) + "," + s.q + ")");
    }
  }
  const std::vector<std::string> answers = modarith_testing::gp_lines(expressions);
  ASSERT_EQ(answers.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::optional<Int> x = index_calculus_log(c.p, c.q, c.gamma, c.delta);
    ASSERT_TRUE(x) << c.p;
    EXPECT_EQ(x->get_str(), answers[i]) << c.p;
    EXPECT_EQ(pow_mod(c.gamma, *x, c.p), c.delta) << c.p;
  }
}

TEST(IndexCalculusMp, TrivialTargetsAndWhatIsOutside) {
  const Int p(kPrimes[0].p), q(kPrimes[0].q);
  const Int gamma = pow_mod(Int(3), Int(2), p);  // a square: order q in a safe prime
  EXPECT_EQ(index_calculus_log(p, q, gamma, Int(1)), Int(0));
  EXPECT_EQ(index_calculus_log(p, q, gamma, gamma + p), Int(1));
  // −1 has order 2, outside the subgroup of odd order q.
  EXPECT_FALSE(index_calculus_log(p, q, gamma, p - 1));
  EXPECT_FALSE(index_calculus_log(p, q, p - 1, gamma));  // gamma not of order q
  EXPECT_FALSE(index_calculus_log(p, q, Int(1), gamma));
  EXPECT_FALSE(index_calculus_log(p, q + 2, gamma, gamma));  // q not dividing p − 1
  EXPECT_FALSE(index_calculus_log(p, Int(2), gamma, gamma));
  // p beyond 128 bits: the sieve's values would not fit.
  const Int big = (Int(1) << 130) + 1;
  EXPECT_FALSE(index_calculus_log(big, Int(3), Int(4), Int(16)));
}

// What the relation search did, to compare runs.
struct Counts : IndexCalculusMpSteps {
  std::size_t full = 0, partial = 0, combined = 0, rows = 0, columns = 0;
  u64 sieved = 0;
  std::vector<std::string> checked;
  void on_relations(std::size_t f, std::size_t pa, std::size_t c, std::size_t, u64 r, unsigned,
                    double) override {
    full = f;
    partial = pa;
    combined = c;
    sieved = r;
  }
  void on_kernel(std::size_t r, std::size_t c, std::size_t, const KernelStats&, bool) override {
    rows = r;
    columns = c;
  }
  void on_base_log_checked(u64 prime, const Int& log, bool holds) override {
    checked.push_back(std::to_string(prime) + ":" + log.get_str() + (holds ? "" : "!"));
  }
};

TEST(IndexCalculusMp, TheThreadsChangeNeitherTheRelationsNorTheAnswer) {
  const Int p(kPrimes[3].p), q(kPrimes[3].q);
  const Int gamma = pow_mod(Int(5), Int(2), p);
  const Int delta = pow_mod(gamma, Int("123456789012345678901"), p);
  Counts one, four;
  IndexCalculusMpOptions options;
  const std::optional<Int> x1 = index_calculus_log(p, q, gamma, delta, options, &one);
  options.threads = 4;
  const std::optional<Int> x4 = index_calculus_log(p, q, gamma, delta, options, &four);
  ASSERT_TRUE(x1);
  EXPECT_EQ(x1, x4);
  EXPECT_EQ(*x1, Int("123456789012345678901") % q);
  EXPECT_EQ(one.full, four.full);
  EXPECT_EQ(one.partial, four.partial);
  EXPECT_EQ(one.combined, four.combined);
  EXPECT_EQ(one.sieved, four.sieved);
  EXPECT_EQ(one.rows, four.rows);
  EXPECT_EQ(one.columns, four.columns);
  EXPECT_GT(one.combined, 0u);  // the large primes were used
  EXPECT_EQ(one.checked, four.checked);
  EXPECT_GE(one.checked.size(), 5u);
}

// Through Pohlig–Hellman: a generator of F_p^* and a square (order q), H = 1 and H = G, each
// digit of order q found by index calculus, against gp.
TEST(IndexCalculusMp, SolvesTheLargeSubproblemOfPohligHellman) {
  MODARITH_REQUIRE_GP();
  struct Methods : DlogSteps {
    std::vector<DlogMethod> used;
    void on_digit(const Int&, unsigned, const Int&, DlogMethod m) override { used.push_back(m); }
  };
  SplitMix rng{5};
  for (const std::size_t k : {3u, 4u}) {
    const Int p(kPrimes[k].p), q(kPrimes[k].q);
    ASSERT_TRUE(index_calculus_pays(p, q));
    Factorization fn, fl;
    fn.primes.push_back({p, 1});
    fl.primes.push_back({Int(2), 1});
    fl.primes.push_back({q, 1});
    // 2 or 3 is a non-square, of order 2q; 4 and 9 are squares, of order q.
    std::vector<std::pair<Int, Int>> problems;
    for (const Int& g : {Int(2), Int(3), Int(4), Int(9)}) {
      problems.push_back({g, pow_mod(g, below(rng, p), p)});
      problems.push_back({g, Int(1)});
      problems.push_back({g, g});
    }
    std::vector<std::string> expressions;
    for (const auto& [g, h] : problems)
      expressions.push_back("my(o=znorder(" + mod(g, p) + "));znlog(" + mod(h, p) + "," +
                            mod(g, p) + ",o)");
    const std::vector<std::string> answers = modarith_testing::gp_lines(expressions);
    ASSERT_EQ(answers.size(), problems.size());
    for (std::size_t i = 0; i < problems.size(); ++i) {
      const auto& [g, h] = problems[i];
      Methods m;
      const DlogSolution s = solve_dlog(g, h, p, fn, fl, {}, &m);
      ASSERT_TRUE(s.x) << p << " " << g << " " << h;
      EXPECT_EQ(s.x->get_str(), answers[i]) << p << " " << g << " " << h;
      EXPECT_EQ(pow_mod(g, *s.x, p), h);
      const bool trivial = h == 1 || h == g;
      EXPECT_EQ(std::count(m.used.begin(), m.used.end(), DlogMethod::index_calculus),
                trivial ? 0 : 1)
          << p << " " << g << " " << h;
    }
  }
}

// 128-bit primes take a minute or more each: run with MODARITH_LONG_TESTS=1.
TEST(IndexCalculusMp, LongAgreesWithGpAt128Bits) {
  if (std::getenv("MODARITH_LONG_TESTS") == nullptr)
    GTEST_SKIP() << "a long test: set MODARITH_LONG_TESTS=1 to run it";
  MODARITH_REQUIRE_GP();
  const Prime primes[] = {
      {"186698799469401670461855024633479960279", "93349399734700835230927512316739980139"},
      {"221195106429462294511478042636793188971", "7373170214315409817049268087893106299"},
  };
  SplitMix rng{29};
  for (const Prime& s : primes) {
    const Int p(s.p), q(s.q);
    const Int gamma = pow_mod(Int(7), (p - 1) / q, p);
    const Int delta = pow_mod(gamma, below(rng, q), p);
    const std::vector<std::string> answer = modarith_testing::gp_lines(
        {"znlog(" + mod(delta, p) + "," + mod(gamma, p) + "," + s.q + ")"});
    IndexCalculusMpOptions options;
    options.threads = 8;
    const std::optional<Int> x = index_calculus_log(p, q, gamma, delta, options);
    ASSERT_TRUE(x) << p;
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(x->get_str(), answer[0]);
    EXPECT_EQ(pow_mod(gamma, *x, p), delta);
  }
}

}  // namespace
}  // namespace arithmp
