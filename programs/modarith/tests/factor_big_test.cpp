// factor N for N >= 2^64: the answers, the marks of the short form, an incomplete answer.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "answer_checks.hpp"
#include "explorer_run.hpp"
#include "gp.hpp"

namespace {

using explorer_test::run;

// 2^62's and 2^63's next primes: nothing but the sieve splits their product quickly.
const std::string kBalanced = "42535295865117309311815945438760013643";

// The short form with the mark of a probable prime dropped: whether a prime above 2^64 is
// proved depends on the time its certificate takes, not on the factorisation.
std::string unmarked(std::string s) {
  // The mark "(probable)" is ten characters long, which is the count erased. Each pass shortens
  // the string and searches again from its start, so the loop ends once no mark is left: "3
  // 7(probable)" becomes "3 7".
  for (std::size_t at; (at = s.find("(probable)")) != std::string::npos;) s.erase(at, 10);
  return s;
}

// Each N is compared twice: without marks against the expected text, then with its marks through
// check_factor_answer(), which judges the answer by itself.
TEST(FactorBeyond64, QuietAnswers) {
  struct Case {
    const char* n;
    const char* factors;
  };
  // Primes are written in increasing order, one space apart, with an exponent only above 1:
  // 3*(2^61-1)^2 must give "3 2305843009213693951^2". The first case, 2^64, is the smallest N of
  // this range.
  const Case cases[] = {
      {"2^64", "2^64"},
      {"2^64+1", "274177 67280421310721"},
      {"2^67-1", "193707721 761838257287"},
      {"2^101-1", "7432339208719 341117531003194129"},
      {"3*(2^61-1)^2", "3 2305843009213693951^2"},
      {"2^89-1", "618970019642690137449562111"},
      {"(2^31-1)*(2^89-1)", "2147483647 618970019642690137449562111"},
      {"1000003^6", "1000003^6"},
      // Past 2^128, where the number reader hands over an Int.
      {"2^128+1", "59649589127497217 5704689200685129054721"},
      {"(2^89-1)*(2^61-1)*10^30+1",
       "73 107 647 282415436540265289971582490175243684939123136693249740735383481109053"},
  };
  for (const Case& c : cases) {
    const auto o = run({"factor", "-q", c.n});
    EXPECT_EQ(o.status, 0) << c.n << o.err;
    EXPECT_EQ(unmarked(o.out), std::string(c.factors) + "\n") << c.n;
    // Drops the final newline, which is not part of the answer. If the output is empty, size() - 1
    // wraps round to the largest size_t and substr() still returns an empty string, so the test
    // fails instead of throwing.
    std::string answer = o.out.substr(0, o.out.size() - 1);
    EXPECT_TRUE(explorer::check_factor_answer({c.n}, answer)) << c.n << " → " << answer;
  }
}

TEST(FactorBeyond64, BatchAgreesWithGp) {
  MODARITH_REQUIRE_GP();
  // Small and big factor, p^3, 2p^2, a Carmichael number above 2^64, many small factors.
  const std::vector<std::string> numbers = {
      "(2^30+3)*1237940039285380274899124357",  // the next prime after 2^90
      "1000000007*(2^89-1)",
      "(2^40+15)^3",
      "2*(2^63+29)^2",
      "25166527*50333053*75499579",  // (6k+1)(12k+1)(18k+1), k = 4194421
      "2^10*3^7*5^5*7^3*11^2*13*(2^61-1)",
  };
  std::string input;
  std::vector<std::string> expressions;
  // One input line and one gp expression per number, added in the same order so that the answers
  // can be compared by position. gp's factor gives a matrix with a row [p, e] per prime, and #f~
  // counts its rows. The loop rebuilds the short form from it: a space before each prime but the
  // first, and ^e only when e > 1, so (2^40+15)^3 reads "1099511627791^3".
  for (const std::string& n : numbers) {
    input += n + "\n";
    expressions.push_back("f=factor(" + n +
                          ");s=\"\";for(i=1,#f~,s=Str(s,if(i>1,\" \",\"\"),f[i,1],if(f[i,2]>1,"
                          "Str(\"^\",f[i,2]),\"\")));s");
  }
  const auto o = run({"factor", "--batch"}, input);
  EXPECT_EQ(o.status, 0) << o.err;
  std::vector<std::string> got;
  for (const std::string& line : explorer_test::lines(o.out)) got.push_back(unmarked(line));
  // Comparing the whole vectors also fails on a missing, extra or misplaced line.
  EXPECT_EQ(got, modarith_testing::gp_lines(expressions));
}

TEST(FactorBeyond64, IncompleteAnswerSaysWhatIsLeft) {
  // The limit leaves room to remove the factor 3 but not to split kBalanced, which stays in the
  // answer behind "C:". The checker accepts that form, since an incomplete answer must still
  // multiply back to N.
  const auto q = run({"factor", "-q", "--time-limit", "0.0001", "3*" + kBalanced});
  EXPECT_EQ(q.status, explorer::exit_incomplete);
  EXPECT_EQ(q.out, "3 C:" + kBalanced + "\n");
  EXPECT_TRUE(explorer::check_factor_answer({"3*" + kBalanced}, "3 C:" + kBalanced));

  // Without the factor 3 no prime is found, so "facteurs" is empty and N itself is the one
  // composite. "complet" turns false while "verifie" stays true.
  const auto j = run({"factor", "--json", "--time-limit", "0.0001", kBalanced});
  EXPECT_EQ(j.status, explorer::exit_incomplete);
  EXPECT_EQ(j.out, "{\"commande\":\"factor\",\"n\":\"" + kBalanced +
                       "\",\"facteurs\":[],\"composites\":[{\"m\":\"" + kBalanced +
                       "\",\"e\":\"1\"}],\"complet\":false,\"verifie\":true}\n");

  // In the explained form the sentence about the limit repeats the value given on the command
  // line, and the last line carries the partial product.
  const auto x = run({"factor", "--time-limit", "0.0001", "3*" + kBalanced});
  EXPECT_EQ(x.status, explorer::exit_incomplete);
  EXPECT_TRUE(explorer_test::has_line(x.out, kBalanced +
                                                 " est composé et reste non factorisé : la "
                                                 "limite de temps (--time-limit 0.0001) est "
                                                 "atteinte."))
      << x.out;
  EXPECT_TRUE(explorer_test::has_line(x.out, "  " + kBalanced + " : composé (échoue au test BPSW)"))
      << x.out;
  const std::string n = "127605887595351927935447836316280040929";  // 3 times kBalanced
  EXPECT_EQ(explorer_test::lines(x.out).back(),
            n + " = 3 · " + kBalanced + " (factorisation incomplète)");
}

TEST(FactorBeyond64, JsonGivesMethodAndStatus) {
  // p - 1 succeeds here because 193707721 - 1 = 2^3·3^3·5·67·2677 has small prime factors only.
  // The four primes are below 2^64, so their status does not hang on the time of a certificate and
  // the text can be compared exactly.
  const auto o = run({"factor", "--json", "12*(2^67-1)"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out,
            "{\"commande\":\"factor\",\"n\":\"1770887431076116955124\",\"facteurs\":["
            "{\"p\":\"2\",\"e\":\"2\",\"methode\":\"division\",\"statut\":\"premier\"},"
            "{\"p\":\"3\",\"e\":\"1\",\"methode\":\"division\",\"statut\":\"premier\"},"
            "{\"p\":\"193707721\",\"e\":\"1\",\"methode\":\"p-1\",\"statut\":\"premier\"},"
            "{\"p\":\"761838257287\",\"e\":\"1\",\"methode\":\"p-1\",\"statut\":\"premier\"}],"
            "\"composites\":[],\"complet\":true,\"verifie\":true}\n");
}

// A balanced semiprime goes to the sieve, whose steps the text shows before the split.
TEST(FactorBeyond64, SieveStepsInTheText) {
  // nextprime(2^63 + 12345) · nextprime(2^64 + 999), by gp.
  const std::string n = "170141183460469469095166672173551951433";
  const auto o = run({"factor", "-j", "2", n});
  EXPECT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> lines = explorer_test::lines(o.out);
  // rfind() with position 0 can match only at the start of a line, which makes this a prefix test.
  // The figures that follow each heading are left free.
  auto starts = [&](const std::string& head) {
    for (const std::string& l : lines)
      if (l.rfind(head, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(starts("Crible quadratique auto-initialisant (SIQS) : k·n avec le multiplicateur"))
      << o.out;
  EXPECT_TRUE(starts("Crible : ")) << o.out;
  EXPECT_TRUE(starts("Matrice sur GF(2) : ")) << o.out;
  EXPECT_TRUE(starts("Racines carrées : ")) << o.out;
  EXPECT_TRUE(starts(n + " est composé : " + n + " = ")) << o.out;
  EXPECT_EQ(lines.back(), n + " = 9223372036854788173 · 18446744073709552621");

  // The same text on any number of threads, but for the times.
  const std::regex times("[0-9]+,[0-9]+ s");
  // Times such as "0,12 s" become "t" on both sides before the comparison. What remains must be
  // equal, so neither the multiplier nor the sieve's figures may depend on the number of threads.
  const auto one = run({"factor", "-j", "1", n});
  EXPECT_EQ(std::regex_replace(one.out, times, "t"), std::regex_replace(o.out, times, "t"));
}

TEST(FactorBeyond64, CheckRefusesWrongAnswers) {
  const std::vector<std::string> n = {"2^67-1"};
  EXPECT_TRUE(explorer::check_factor_answer(n, "193707721 761838257287"));
  EXPECT_TRUE(explorer::check_factor_answer(n, "193707721 761838257287(probable)"));
  // N left whole is accepted as long as it is declared composite; the list below refuses the same
  // number given as a prime.
  EXPECT_TRUE(explorer::check_factor_answer(n, "C:147573952589676412927"));
  // In turn: decreasing order, a wrong last digit, a composite given as prime, a prime given as
  // composite, text after the mark, an exponent 0 with a factor 1, the mark on a composite part,
  // and no answer at all.
  for (const char* wrong :
       {"761838257287 193707721", "193707721 761838257289", "147573952589676412927",
        "C:193707721 761838257287", "193707721(probable)x 761838257287", "193707721^0 1",
        "C:147573952589676412927(probable)", ""})
    EXPECT_FALSE(explorer::check_factor_answer(n, wrong)) << wrong;
}

}  // namespace
