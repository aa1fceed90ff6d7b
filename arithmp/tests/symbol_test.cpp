// The Kronecker symbol on Int: the same walk as the 64-bit one where the numbers fit, each step
// an identity of the symbol, and the values against gp at 65 to 1024 bits.
#include "arithmp/symbol.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "arith64/symbol.hpp"
#include "gp.hpp"

namespace {

using arithmp::Int;
using arithmp::u64;

// Both walks written down as the same lines, to compare them step by step.
struct Log64 : arith64::SymbolSteps {
  std::vector<std::string> lines;
  void on_even_modulus(unsigned v, u64 m, int two, int sign) override {
    add("even", v, m, two, sign);
  }
  void on_negative(u64 n, int minus_one, int sign) override { add("neg", n, minus_one, sign); }
  void on_reduced(u64 a, u64 n, u64 r, int sign) override { add("red", a, n, r, sign); }
  void on_factor_two(u64 a, unsigned k, u64 b, u64 n, int two, int sign) override {
    add("two", a, k, b, n, two, sign);
  }
  void on_reciprocity(u64 a, u64 n, int factor, int sign) override {
    add("rec", a, n, factor, sign);
  }
  void on_end(u64 a, u64 n, int value) override { add("end", a, n, value); }

  template <class... T>
  void add(const char* what, const T&... v) {
    std::string line = what;
    ((line += ' ' + text(v)), ...);
    lines.push_back(line);
  }
  static std::string text(const Int& v) { return v.get_str(); }
  template <class T>
  static std::string text(T v) {
    return std::to_string(v);
  }
};

struct LogMp : arithmp::SymbolSteps {
  Log64 log;
  void on_even_modulus(unsigned long v, const Int& m, int two, int sign) override {
    log.add("even", v, m, two, sign);
  }
  void on_negative(const Int& n, int minus_one, int sign) override {
    log.add("neg", n, minus_one, sign);
  }
  void on_reduced(const Int& a, const Int& n, const Int& r, int sign) override {
    log.add("red", a, n, r, sign);
  }
  void on_factor_two(const Int& a, unsigned long k, const Int& b, const Int& n, int two,
                     int sign) override {
    log.add("two", a, k, b, n, two, sign);
  }
  void on_reciprocity(const Int& a, const Int& n, int factor, int sign) override {
    log.add("rec", a, n, factor, sign);
  }
  void on_end(const Int& a, const Int& n, int value) override { log.add("end", a, n, value); }
};

TEST(KroneckerMp, SameStepsAsThe64BitWalk) {
  std::mt19937_64 rng(20261225);
  std::vector<std::pair<std::pair<bool, u64>, u64>> cases = {
      {{false, 0}, 1},
      {{true, 3}, 1},
      {{false, 0}, 5},
      {{true, 5}, 12},
      {{false, 4}, 16},
      {{true, 1}, 0},
      {{false, 7}, 0},
      {{false, ~u64{0}}, ~u64{0} - 2},
      {{true, ~u64{0}}, u64{1} << 63},
  };
  for (int i = 0; i < 2000; ++i) {
    const unsigned bits_a = 1 + rng() % 64, bits_n = 1 + rng() % 64;
    const u64 a = rng() >> (64 - bits_a), n = rng() >> (64 - bits_n);
    cases.push_back({{(rng() & 1) != 0, a}, n | (i % 3 == 0 ? 0 : 1)});
  }
  for (const auto& [a, n] : cases) {
    Log64 narrow;
    LogMp wide;
    const Int a_int = a.first ? Int(-arithmp::from_u64(a.second)) : arithmp::from_u64(a.second);
    const int expected = arith64::kronecker(a.first, a.second, n, &narrow);
    EXPECT_EQ(arithmp::kronecker(a_int, arithmp::from_u64(n), &wide), expected)
        << a_int.get_str() << '/' << n;
    EXPECT_EQ(wide.log.lines, narrow.lines) << a_int.get_str() << '/' << n;
  }
}

// After each step, sign · (a/n) of the symbol left is still the answer (GMP's own symbol as the
// reference), and each value reported is what its rule says.
class Replay : public arithmp::SymbolSteps {
 public:
  Replay(const Int& a, const Int& n)
      : a_(a), n_(n), answer_(mpz_kronecker(a.get_mpz_t(), n.get_mpz_t())) {}
  void on_even_modulus(unsigned long v, const Int& m, int two, int sign) override {
    EXPECT_TRUE((m << v) == n_);
    EXPECT_EQ(two, mpz_kronecker_ui(a_.get_mpz_t(), 2));
    n_ = m;
    same(sign);
  }
  void on_negative(const Int& n, int minus_one, int sign) override {
    EXPECT_TRUE(n == n_);
    EXPECT_EQ(minus_one, mpz_si_kronecker(-1, n.get_mpz_t()));
    a_ = -a_;
    same(sign);
  }
  void on_reduced(const Int& a, const Int& n, const Int& r, int sign) override {
    EXPECT_TRUE(a == a_ && n == n_ && r == a % n);
    a_ = r;
    same(sign);
  }
  void on_factor_two(const Int& a, unsigned long k, const Int& b, const Int& n, int two,
                     int sign) override {
    EXPECT_TRUE(a == a_ && n == n_ && (b << k) == a && mpz_odd_p(b.get_mpz_t()));
    EXPECT_EQ(two, mpz_kronecker_ui(n.get_mpz_t(), 2));  // (2/n) = (n/2) for odd n
    a_ = b;
    same(sign);
  }
  void on_reciprocity(const Int& a, const Int& n, int factor, int sign) override {
    EXPECT_TRUE(a == a_ && n == n_ && a > 1 && a < n);
    EXPECT_EQ(factor, a % 4 == 3 && n % 4 == 3 ? -1 : 1);
    a_ = n;
    n_ = a;
    same(sign);
  }
  void on_end(const Int& a, const Int& n, int value) override {
    EXPECT_TRUE(a == a_ && n == n_);
    EXPECT_EQ(value, answer_);
    ended_ = true;
  }
  bool ended() const { return ended_; }

 private:
  void same(int sign) {
    if (sign != 0) {
      EXPECT_EQ(sign * mpz_kronecker(a_.get_mpz_t(), n_.get_mpz_t()), answer_);
    }
  }
  Int a_, n_;
  int answer_;
  bool ended_ = false;
};

// Random numbers of 65 to 1024 bits: odd and even N, A of either sign, and A sharing a factor
// with N.
struct Pair {
  Int a, n;
};
std::vector<Pair> wide_pairs() {
  gmp_randclass random(gmp_randinit_default);
  random.seed(12345);
  std::vector<Pair> pairs;
  for (unsigned bits : {65u, 96u, 128u, 160u, 256u, 512u, 1024u})
    for (int i = 0; i < 12; ++i) {
      Int n = random.get_z_bits(bits) | (Int(1) << (bits - 1));
      if (i % 4 != 3) n |= 1;
      Int a = random.get_z_bits(i % 2 == 0 ? bits + 40 : 70);
      if (i % 3 == 0) a = -a;
      if (i % 5 == 4) a *= Int(n) >> (bits / 2);  // often a common factor with n
      pairs.push_back({a, n});
    }
  return pairs;
}

TEST(KroneckerMp, EachStepIsAnIdentityOfTheSymbol) {
  for (const Pair& p : wide_pairs()) {
    Replay replay(p.a, p.n);
    arithmp::kronecker(p.a, p.n, &replay);
    // A walk that stops at an even N's (a/2) = 0 never reaches the end.
    EXPECT_TRUE(replay.ended() || mpz_even_p(p.n.get_mpz_t()))
        << p.a.get_str() << '/' << p.n.get_str();
  }
}

TEST(KroneckerMp, AgreesWithGpFrom65To1024Bits) {
  MODARITH_REQUIRE_GP();
  const std::vector<Pair> pairs = wide_pairs();
  std::vector<std::string> expressions;
  for (const Pair& p : pairs)
    expressions.push_back("kronecker(" + p.a.get_str() + ", " + p.n.get_str() + ")");
  const std::vector<std::string> gp = modarith_testing::gp_lines(expressions);
  ASSERT_EQ(gp.size(), pairs.size());
  int zeros = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const int symbol = arithmp::kronecker(pairs[i].a, pairs[i].n, nullptr);
    EXPECT_EQ(std::to_string(symbol), gp[i]) << expressions[i];
    zeros += symbol == 0;
  }
  EXPECT_GT(zeros, 0);  // the common factors were there
}

}  // namespace
