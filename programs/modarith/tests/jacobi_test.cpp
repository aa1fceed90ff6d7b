// jacobi A N through the command line, in memory: the quiet symbols against hand arithmetic and
// gp, signed A, the refusals, --batch, the name the text gives the symbol, and its check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arith64/factor.hpp"
#include "checks.hpp"
#include "explorer_run.hpp"
#include "gp.hpp"
#include "shapes.hpp"

namespace {

using arith64::u64;
using explorer_test::has_line;
using explorer_test::run;

struct Quiet {
  std::vector<std::string> args;
  std::string out;
};

// Hand arithmetic: the squares modulo 7 are 1, 2, 4 and modulo 5 are 1, 4; (2/p) = 1 exactly
// for p ≡ ±1 (mod 8), (−1/p) = 1 for p ≡ 1 (mod 4); (7/15) = (7/3)(7/5) = 1 · (−1);
// (3/8) = (3/2)^3 = (−1)^3; (−5/12) = (−5/2)^2 (−5/3) = (1/3); 3 | gcd(6, 9).
TEST(Jacobi, QuietSymbols) {
  const Quiet cases[] = {
      {{"jacobi", "-q", "2", "7"}, "1\n"},
      {{"jacobi", "-q", "3", "7"}, "-1\n"},
      {{"jacobi", "-q", "2", "17"}, "1\n"},
      {{"jacobi", "-q", "2", "3"}, "-1\n"},
      {{"jacobi", "-q", "2", "5"}, "-1\n"},
      {{"jacobi", "-q", "-1", "5"}, "1\n"},
      {{"jacobi", "-q", "-1", "7"}, "-1\n"},
      {{"jacobi", "-q", "7", "15"}, "-1\n"},
      {{"jacobi", "-q", "3", "8"}, "-1\n"},
      {{"jacobi", "-q", "-5", "12"}, "1\n"},
      {{"jacobi", "-q", "6", "9"}, "0\n"},
      {{"jacobi", "-q", "9", "7"}, "1\n"},  // reduced first: 9 ≡ 2
      {{"jacobi", "-q", "0", "1"}, "1\n"},
      {{"jacobi", "-q", "0", "5"}, "0\n"},
      {{"jacobi", "-q", "4", "16"}, "0\n"},
      {{"jacobi", "-q", "-3", "1"}, "1\n"},
      {{"jacobi", "-q", "--", "-(2^2+1)", "12"}, "1\n"},
  };
  for (const Quiet& c : cases) {
    const auto o = run(c.args);
    EXPECT_EQ(o.out, c.out) << c.args[c.args.size() - 2] << '/' << c.args.back();
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
  }
}

TEST(Jacobi, RefusesWhatIsNotASymbol) {
  const Quiet cases[] = {
      {{"jacobi", "3", "0"},
       "modarith: N = 0 : hors de l'intervalle permis, 1 ≤ N ≤ 10^100000 − 1\n"},
      {{"jacobi", "--", "-10^100000", "7"},
       "modarith: A = « -10^100000 » : puissance trop grande (au-delà de 10^100000 − 1)\n"},
      {{"jacobi", "-3+5", "7"},
       "modarith: A = « -3+5 » : après un signe − en tête, + et − se placent entre "
       "parenthèses, comme dans -(3+5)\n"},
      {{"jacobi", "-(2^2+1)", "12"},
       "modarith: « -(2^2+1) » se lit comme une option ; placez « -- » avant les nombres : "
       "« modarith jacobi -- -(2^2+1) … »\n"},
      // The position counts the minus: x is the third character.
      {{"jacobi", "--", "-3x", "7"},
       "modarith: A = « -3x » : caractère inattendu « x » en position 3\n"},
      {{"jacobi", "5"}, "modarith: il manque N : « jacobi » attend 2 nombres (A N)\n"},
  };
  for (const Quiet& c : cases) {
    const auto o = run(c.args);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.out);
    EXPECT_EQ(o.status, 2);
  }
}

TEST(Jacobi, BatchAnswersEachLine) {
  const auto o = run({"jacobi", "--batch"}, "1001 9907\n-5 12\n\n7\n-(3) 7\n");
  EXPECT_EQ(o.out,
            "-1\n1\nerreur: ligne 4 : « jacobi » attend 2 nombres (A N), la ligne en a 1\n1\n");
  EXPECT_EQ(o.status, 2);
}

// The text names the symbol as a course does, and ends on the value.
TEST(Jacobi, ExplainedTextNamesTheSymbol) {
  struct Case {
    std::vector<std::string> args;
    std::string first, last;
  };
  const Case cases[] = {
      {{"jacobi", "1001", "9907"},
       "Symbole de Legendre (1001/9907)",
       "symbole de Legendre (1001/9907) : −1"},
      {{"jacobi", "7", "15"}, "Symbole de Jacobi (7/15)", "symbole de Jacobi (7/15) : −1"},
      {{"jacobi", "-5", "12"}, "Symbole de Kronecker (−5/12)", "symbole de Kronecker (−5/12) : 1"},
      {{"jacobi", "3", "1"}, "Symbole de Jacobi (3/1)", "symbole de Jacobi (3/1) : 1"},
  };
  for (const Case& c : cases) {
    const auto o = run(c.args);
    const std::vector<std::string> lines = explorer_test::lines(o.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), c.first);
    EXPECT_EQ(lines.back(), c.last);
    EXPECT_EQ(o.status, 0);
  }
  // Each rule of 1001/9907 once: 9907 ≡ 898 (mod 1001), 898 = 2 · 449, 1001 ≡ 1 (mod 8).
  const auto o = run({"jacobi", "1001", "9907"});
  EXPECT_TRUE(has_line(o.out, "              = (898/1001)    réduction : 9907 ≡ 898 (mod 1001)"));
  EXPECT_TRUE(has_line(o.out,
                       "  (1001/9907) : 1001^((9907 − 1)/2) = 1001^4953 ≡ 9906 ≡ −1 (mod "
                       "9907) : −1"));
}

TEST(Jacobi, CheckRefusesAWrongSymbol) {
  const explorer::SignedValue seven{false, 7};
  const arith64::Factorization f15 = arith64::factor(15);
  EXPECT_TRUE(explorer::check_symbol(seven, 15, f15, -1).ok);
  EXPECT_FALSE(explorer::check_symbol(seven, 15, f15, 1).ok);
  EXPECT_FALSE(explorer::check_symbol(seven, 15, f15, 0).ok);
  // A factorisation that is not 15's proves nothing.
  EXPECT_FALSE(explorer::check_symbol(seven, 15, arith64::factor(21), -1).ok);
  // (−1/7) = −1: A mod 7 is 6, 6^3 ≡ 6.
  EXPECT_TRUE(explorer::check_symbol({true, 1}, 7, arith64::factor(7), -1).ok);
}

TEST(Jacobi, AgreesWithGpOnFullWords) {
  MODARITH_REQUIRE_GP();
  arith64_testing::Random rng{12};
  std::string input;
  std::vector<std::string> expressions;
  for (int i = 0; i < 300; ++i) {
    const bool negative = (rng.next() & 1) != 0;
    const std::string a = (negative ? "-" : "") + std::to_string(rng.next());
    u64 n = i % 3 == 0 ? arith64_testing::random_prime(rng, 64) : rng.next() >> (rng.next() % 63);
    if (n == 0) n = 1;
    input += a + " " + std::to_string(n) + "\n";
    expressions.push_back("kronecker(" + a + ", " + std::to_string(n) + ")");
  }
  const auto o = run({"jacobi", "--batch"}, input);
  EXPECT_EQ(o.status, 0);
  const std::vector<std::string> expected = modarith_testing::gp_lines(expressions);
  EXPECT_EQ(explorer_test::lines(o.out), expected);
}

// Past 64 bits, by hand: 2^64 ≡ 2 (mod 7), so (−2^64/7) = (−1/7)(2/7) = −1; 2^127 − 1 ≡ 7
// (mod 8), so (2/(2^127 − 1)) = 1; a Mersenne prime 2^k − 1 (k odd) is 1 mod 3 and 3 mod 4, so
// (3/it) = −(1/3) = −1, and (3/(2^61 − 1)(2^89 − 1)) = 1; (3/2) = −1 gives (3/2^100) = 1 and
// (3/2^101) = −1; 2^100 ≡ 1 (mod 3) makes 3 | 2^100 + 2. Past 2^128: 2^200 ≡ 4 (mod 7) and
// (−1/7) = −1 give (−2^200/7) = −1; 2^200 ≡ 2^73 (mod 2^127 − 1), a square times 2, so
// (−2^200/(2^127 − 1)) = (−1/(2^127 − 1)) = −1.
TEST(Jacobi, QuietSymbolsPast64Bits) {
  const Quiet cases[] = {
      {{"jacobi", "-q", "--", "-2^64", "7"}, "-1\n"},
      {{"jacobi", "-q", "2", "2^127-1"}, "1\n"},
      {{"jacobi", "-q", "3", "2^127-1"}, "-1\n"},
      {{"jacobi", "-q", "3", "(2^61-1)*(2^89-1)"}, "1\n"},
      {{"jacobi", "-q", "3", "2^100"}, "1\n"},
      {{"jacobi", "-q", "3", "2^101"}, "-1\n"},
      {{"jacobi", "-q", "6", "2^100"}, "0\n"},
      {{"jacobi", "-q", "3", "2^100+2"}, "0\n"},
      {{"jacobi", "-q", "2^127-1", "1"}, "1\n"},
      {{"jacobi", "-q", "--", "-2^200", "7"}, "-1\n"},
      {{"jacobi", "-q", "--", "-2^200", "2^127-1"}, "-1\n"},
  };
  for (const Quiet& c : cases) {
    const auto o = run(c.args);
    EXPECT_EQ(o.out, c.out) << c.args[c.args.size() - 2] << '/' << c.args.back();
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
  }
  EXPECT_EQ(run({"jacobi", "--json", "--", "-2^64", "7"}).out,
            "{\"commande\":\"jacobi\",\"a\":\"-18446744073709551616\",\"n\":\"7\",\"symbole\":"
            "\"-1\",\"temoins\":[],\"verifie\":true}\n");
}

TEST(Jacobi, ExplainedTextPast64Bits) {
  const std::string p = "170141183460469231731687303715884105727";  // 2^127 − 1
  auto o = run({"jacobi", "2", "2^127-1"});
  EXPECT_EQ(o.status, 0);
  std::vector<std::string> lines = explorer_test::lines(o.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Symbole de Legendre (2/" + p + ")");
  EXPECT_EQ(lines.back(), "symbole de Legendre (2/" + p + ") : 1");
  EXPECT_TRUE(has_line(o.out, "  (2/" + p + ") : 2^((" + p + " − 1)/2) ≡ 1 (mod " + p + ") : 1"));

  // (−2^64/7): the sign, the reduction 2^64 ≡ 2, then (2/7) = 1 and (1/7).
  o = run({"jacobi", "--", "-2^64", "7"});
  lines = explorer_test::lines(o.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Symbole de Legendre (−18446744073709551616/7)");
  EXPECT_NE(o.out.find("réduction : 18446744073709551616 ≡ 2 (mod 7)"), std::string::npos);
  EXPECT_NE(o.out.find("signe : (−1/7) = −1 car 7 ≡ 3 (mod 4)"), std::string::npos);
  EXPECT_EQ(lines.back(), "symbole de Legendre (−18446744073709551616/7) : −1");

  // A composite N is checked by the second computation.
  o = run({"jacobi", "3", "(2^61-1)*(2^89-1)"});
  lines = explorer_test::lines(o.out);
  const std::string n = "1427247692705959880439315947500961989719490561";  // M61 · M89
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Symbole de Jacobi (3/" + n + ")");
  EXPECT_TRUE(has_line(o.out, "  (3/" + n + ") = 1"));
  EXPECT_EQ(lines.back(), "symbole de Jacobi (3/" + n + ") : 1");
}

// Random numbers of 65 to 1024 bits, mixed with 64-bit lines in one batch: odd and even N, A of
// either sign and any size, some sharing a factor with N.
TEST(Jacobi, AgreesWithGpPast64Bits) {
  MODARITH_REQUIRE_GP();
  gmp_randclass random(gmp_randinit_default);
  random.seed(2026);
  std::string input;
  std::vector<std::string> expressions;
  for (unsigned bits : {65u, 100u, 128u, 200u, 256u, 512u, 1024u})
    for (int i = 0; i < 10; ++i) {
      mpz_class n = random.get_z_bits(bits) | (mpz_class(1) << (bits - 1));
      if (i % 4 != 3) n |= 1;
      mpz_class a = random.get_z_bits(i % 2 == 0 ? bits + 30 : 40);
      if (i % 5 == 4) a *= n >> (bits / 2);
      const std::string a_text = (i % 3 == 0 ? "-" : "") + a.get_str();
      input += a_text + " " + n.get_str() + "\n";
      expressions.push_back("kronecker(" + a_text + ", " + n.get_str() + ")");
      input += "-5 " + std::to_string(bits) + "\n";  // the 64-bit path between them
      expressions.push_back("kronecker(-5, " + std::to_string(bits) + ")");
    }
  const auto o = run({"jacobi", "--batch"}, input);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(explorer_test::lines(o.out), modarith_testing::gp_lines(expressions));
}

}  // namespace
