// The checks accept right answers and reject each kind of wrong one, and a rejected answer is
// marked " *** FAUX ***" with exit status 3.
#include "checks.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "explorer.hpp"

namespace {

using arith64::Factorization;
using explorer::check_factorization;
using explorer::check_order;
using explorer::check_structure;

TEST(Checks, FactorizationProofRejectsEveryWrongList) {
  EXPECT_TRUE(check_factorization(360, {{2, 3}, {3, 2}, {5, 1}}));
  EXPECT_TRUE(check_factorization(1, {}));
  EXPECT_TRUE(
      check_factorization(18446744073709551615ULL,
                          {{3, 1}, {5, 1}, {17, 1}, {257, 1}, {641, 1}, {65537, 1}, {6700417, 1}}));
  const struct {
    std::uint64_t n;
    Factorization f;
  } wrong[] = {
      {360, {{2, 3}, {3, 2}}},                  // product short
      {360, {{3, 2}, {2, 3}, {5, 1}}},          // not increasing
      {360, {{2, 1}, {2, 2}, {3, 2}, {5, 1}}},  // a prime twice
      {360, {{2, 3}, {9, 1}, {5, 1}}},          // 9 is not prime
      {360, {{2, 3}, {3, 2}, {5, 1}, {7, 0}}},  // exponent 0
      {1, {{1, 1}}},                            // 1 is not prime
      {0, {}},                                  // outside the domain
      {561, {{561, 1}}},                        // a Carmichael number is not prime
      // (2^32 + 15)^2 wraps to this value in 64 bits: the product must not.
      {128849019105ULL, {{4294967311ULL, 2}}},
  };
  for (const auto& c : wrong) EXPECT_FALSE(check_factorization(c.n, c.f)) << c.n;
}

TEST(Checks, OrderProofAcceptsOnlyTheOrder) {
  // 3 has order 20 modulo 100.
  EXPECT_TRUE(check_order(3, 100, 20, {{2, 2}, {5, 1}}).ok);
  EXPECT_TRUE(check_order(1, 100, 1, {}).ok);
  EXPECT_TRUE(check_order(103, 100, 20, {{2, 2}, {5, 1}}).ok);  // a reduced first
  EXPECT_FALSE(check_order(3, 100, 40, {{2, 3}, {5, 1}}).ok);   // a multiple
  EXPECT_FALSE(check_order(3, 100, 10, {{2, 1}, {5, 1}}).ok);   // a divisor
  EXPECT_FALSE(check_order(3, 100, 0, {}).ok);
  EXPECT_FALSE(check_order(3, 100, 20, {{2, 2}}).ok);          // a prime of k left out
  EXPECT_FALSE(check_order(3, 100, 20, {{4, 1}, {5, 1}}).ok);  // a composite "prime"
  EXPECT_FALSE(check_order(2, 100, 20, {{2, 2}, {5, 1}}).ok);  // 2 is no unit
  EXPECT_FALSE(check_order(3, 1, 1, {}).ok);                   // no modulus
  // Near 2^64, where a lost carry shows: 2 has order 64 modulo 2^64 - 1.
  EXPECT_TRUE(check_order(2, 18446744073709551615ULL, 64, {{2, 6}}).ok);
  EXPECT_FALSE(check_order(2, 18446744073709551615ULL, 32, {{2, 5}}).ok);

  auto detail = check_order(3, 100, 20, {{2, 2}, {5, 1}});
  EXPECT_EQ(detail.power, 1u);
  ASSERT_EQ(detail.reduced.size(), 2u);
  EXPECT_EQ(detail.reduced[0].exponent, 10u);
  EXPECT_EQ(detail.reduced[0].value, 49u);  // 3^10 = 59049
  EXPECT_EQ(detail.reduced[1].value, 81u);
}

TEST(Checks, PlainPowerAgreesWithRepeatedMultiplication) {
  EXPECT_EQ(explorer::plain_pow(3, 0, 100), 1u);
  EXPECT_EQ(explorer::plain_pow(3, 10, 100), 49u);
  EXPECT_EQ(explorer::plain_pow(5, 3, 1), 0u);
  // (2^64 - 2)^2 = 4 - 4·2^64 + 2^128 ≡ 1 modulo 2^64 - 1.
  EXPECT_EQ(explorer::plain_pow(18446744073709551614ULL, 2, 18446744073709551615ULL), 1u);
}

TEST(Checks, StructureProofRejectsEachTampering) {
  // U(100) ≅ C(2) × C(20): 99 has order 2, 3 has order 20.
  const Factorization fn = {{2, 2}, {5, 2}}, fl = {{2, 2}, {5, 1}};
  arith64::Structure right;
  right.phi = 40;
  right.lambda = 20;
  right.invariants = {2, 20};
  right.elements = {99, 3};
  EXPECT_TRUE(check_structure(100, fn, right, fl).ok);

  auto tampered = [&](auto change) {
    arith64::Structure s = right;
    change(s);
    return check_structure(100, fn, s, fl).ok;
  };
  EXPECT_FALSE(tampered([](auto& s) { s.invariants = {20, 2}; }));  // not a chain
  EXPECT_FALSE(tampered([](auto& s) {
    s.invariants = {40};
    s.elements = {3};
  }));
  EXPECT_FALSE(tampered([](auto& s) { s.elements = {7, 3}; }));   // 7 has order 4
  EXPECT_FALSE(tampered([](auto& s) { s.elements = {99, 9}; }));  // 9 has order 10
  EXPECT_FALSE(tampered([](auto& s) { s.lambda = 40; }));
  EXPECT_FALSE(tampered([](auto& s) { s.phi = 20; }));
  EXPECT_FALSE(tampered([](auto& s) { s.elements.pop_back(); }));
  EXPECT_FALSE(tampered([](auto& s) {
    s.invariants = {2, 2, 10};
    s.elements = {99, 51, 9};
  }));

  arith64::Structure trivial;
  EXPECT_TRUE(check_structure(2, {{2, 1}}, trivial, {}).ok);
}

TEST(Checks, FormulasForPhiAndLambda) {
  EXPECT_EQ(explorer::phi_formula({{2, 2}, {5, 2}}), 40u);
  EXPECT_EQ(explorer::lambda_formula({{2, 2}, {5, 2}}), 20u);
  EXPECT_EQ(explorer::lambda_formula({{2, 10}}), 256u);  // λ(2^k) = 2^(k−2) for k ≥ 3
  EXPECT_EQ(explorer::lambda_formula({{2, 1}}), 1u);
  EXPECT_EQ(explorer::lambda_formula({{3, 1}, {11, 1}, {17, 1}}), 80u);
  EXPECT_EQ(explorer::phi_formula({}), 1u);
}

TEST(Checks, AFailedCheckIsMarkedAndGivesStatus3) {
  std::string text, errors;
  console::Writer out(text), err(errors);
  std::istringstream in;
  explorer::Session session{out, err, in, false, false, explorer::exit_ok, {}, false};
  out << "20";
  session.verdict(true);
  out << '\n';
  EXPECT_EQ(session.status, explorer::exit_ok);
  out << "40";
  session.verdict(false);
  out << '\n';
  session.raise(explorer::exit_bad_input);  // a later bad query does not lower it
  out.flush();
  EXPECT_EQ(text, "20\n40 *** FAUX ***\n");
  EXPECT_EQ(session.status, explorer::exit_check_failed);
}

}  // namespace
