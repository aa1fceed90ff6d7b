#include "arith64/symbol.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gp.hpp"
#include "shapes.hpp"

namespace {

using arith64::kronecker;
using arith64::u64;

// (a/p) for a prime p by its definition: 0 when p | a, 1 when a is a square of a unit modulo p,
// −1 otherwise; (a/2) by a mod 8.
int legendre_by_squares(long long a, u64 p) {
  const u64 r = static_cast<u64>(((a % static_cast<long long>(p)) + static_cast<long long>(p)) %
                                 static_cast<long long>(p));
  if (p == 2) {
    const u64 r8 = static_cast<u64>(((a % 8) + 8) % 8);
    return r8 % 2 == 0 ? 0 : r8 == 1 || r8 == 7 ? 1 : -1;
  }
  if (r == 0) return 0;
  for (u64 x = 1; x < p; ++x)
    if (x * x % p == r) return 1;
  return -1;
}

// (a/n) as the product of (a/p) over n's primes, found by trial division.
int symbol_by_definition(long long a, u64 n) {
  int s = 1;
  for (u64 p = 2; n > 1; ++p)
    while (n % p == 0) {
      n /= p;
      s *= legendre_by_squares(a, p);
    }
  return s;
}

// Follows the steps: after each one, sign · (a/n) of the symbol left must still be the answer,
// and each reported value must be what the rule says.
class Replay : public arith64::SymbolSteps {
 public:
  Replay(long long a, u64 n) : a_(a), n_(n) {}
  void on_even_modulus(unsigned v, u64 m, int two, int sign) override {
    EXPECT_EQ(m << v, n_);
    EXPECT_EQ(two, legendre_by_squares(a_, 2));
    n_ = m;
    sign_ = sign;
    if (sign != 0) expect_same();
  }
  void on_negative(u64 n, int minus_one, int sign) override {
    EXPECT_EQ(n, n_);
    EXPECT_EQ(minus_one, symbol_by_definition(-1, n));
    a_ = -a_;
    sign_ = sign;
    expect_same();
  }
  void on_reduced(u64 a, u64 n, u64 r, int sign) override {
    EXPECT_EQ(static_cast<long long>(a), a_);
    EXPECT_EQ(n, n_);
    EXPECT_EQ(r, a % n);
    a_ = static_cast<long long>(r);
    sign_ = sign;
    expect_same();
  }
  void on_factor_two(u64 a, unsigned k, u64 b, u64 n, int two, int sign) override {
    EXPECT_EQ(static_cast<long long>(a), a_);
    EXPECT_EQ(b << k, a);
    EXPECT_EQ(two, symbol_by_definition(2, n));
    a_ = static_cast<long long>(b);
    sign_ = sign;
    expect_same();
  }
  void on_reciprocity(u64 a, u64 n, int factor, int sign) override {
    EXPECT_EQ(static_cast<long long>(a), a_);
    EXPECT_EQ(n, n_);
    EXPECT_EQ(factor, a % 4 == 3 && n % 4 == 3 ? -1 : 1);
    a_ = static_cast<long long>(n);
    n_ = a;
    sign_ = sign;
    expect_same();
  }
  void on_end(u64 a, u64 n, int value) override {
    EXPECT_EQ(n, n_);
    EXPECT_TRUE(n == 1 || a == 1 || a == 0) << a << "/" << n;
    end_ = value;
  }
  int answer = 0;
  int end_ = 2;

 private:
  void expect_same() const {
    EXPECT_EQ(sign_ * symbol_by_definition(a_, n_), answer) << "(" << a_ << "/" << n_ << ")";
  }
  long long a_;
  u64 n_;
  int sign_ = 1;
};

TEST(Kronecker, EverySmallSymbolByItsDefinitionStepByStep) {
  for (long long a = -120; a <= 120; ++a)
    for (u64 n = 1; n <= 150; ++n) {
      const int expected = symbol_by_definition(a, n);
      Replay replay(a, n);
      replay.answer = expected;
      const bool negative = a < 0;
      const u64 magnitude = static_cast<u64>(negative ? -a : a);
      ASSERT_EQ(kronecker(negative, magnitude, n, nullptr), expected) << a << "/" << n;
      ASSERT_EQ(kronecker(negative, magnitude, n, &replay), expected) << a << "/" << n;
      // The walk reports its end, except when the factor 2 of N already gives 0.
      if (!(n % 2 == 0 && a % 2 == 0)) {
        EXPECT_EQ(replay.end_, expected) << a << "/" << n;
      }
    }
}

TEST(Kronecker, TextbookCases) {
  struct Case {
    bool negative;
    u64 a, n;
    int symbol;
  };
  const Case cases[] = {
      // (2/p) by p mod 8, (−1/p) by p mod 4.
      {false, 2, 7, 1},        {false, 2, 17, 1},
      {false, 2, 3, -1},       {false, 2, 5, -1},
      {true, 1, 5, 1},         {true, 1, 7, -1},
      {false, 1001, 9907, -1}, {false, 0, 1, 1},
      {false, 0, 5, 0},        {true, 5, 12, 1},
      {false, 3, 8, -1},       {false, 0, 0, 0},  // outside the domain: (a/0) is 1 for a = ±1 only
      {true, 1, 0, 1},         {false, u64{1} << 63, 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kronecker(c.negative, c.a, c.n, nullptr), c.symbol)
        << (c.negative ? "-" : "") << c.a << "/" << c.n;
}

TEST(Kronecker, AgreesWithGpOnFullWords) {
  MODARITH_REQUIRE_GP();
  arith64_testing::Random rng{20261225};
  struct Query {
    bool negative;
    u64 a, n;
  };
  std::vector<Query> queries;
  std::vector<std::string> expressions;
  for (int i = 0; i < 400; ++i) {
    Query q{(rng.next() & 1) != 0, rng.next(), rng.next() | (i % 3 == 0 ? 1 : 0)};
    if (i % 4 == 0) q.n = arith64_testing::random_prime(rng, 64);
    if (i % 5 == 0) q.n >>= (rng.next() % 60);
    if (q.n == 0) q.n = 1;
    if (q.a == 0) q.negative = false;
    queries.push_back(q);
    expressions.push_back("kronecker(" + std::string(q.negative ? "-" : "") + std::to_string(q.a) +
                          ", " + std::to_string(q.n) + ")");
  }
  const std::vector<std::string> answers = modarith_testing::gp_lines(expressions);
  ASSERT_EQ(answers.size(), queries.size());
  for (std::size_t i = 0; i < queries.size(); ++i)
    EXPECT_EQ(std::to_string(kronecker(queries[i].negative, queries[i].a, queries[i].n, nullptr)),
              answers[i])
        << expressions[i];
}

}  // namespace
