// The commands through the command line, in memory: quiet forms and messages byte for byte,
// exit statuses, --batch, help, and the key lines of the explained texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "explorer_run.hpp"

namespace {

using explorer_test::has_line;
using explorer_test::run;

// A command line and the exact bytes it must write on standard output, final newline included.
struct Quiet {
  std::vector<std::string> args;
  std::string out;
};

TEST(Quiet, ExactForms) {
  // factor leaves out an exponent of 1 and writes 1 for the empty product. structure gives φ, λ,
  // then the invariant factors: 100 gives 40 20, then 2 20, while 2 has none and stops at 1 1.
  // orders gives order:count pairs by increasing order. Several rows sit at 2^63, 2^64 − 1 and
  // 2^64, where a lost carry or a wrong switch to larger numbers would show.
  const Quiet cases[] = {
      {{"factor", "-q", "360"}, "2^3 3^2 5\n"},
      {{"factor", "-q", "1"}, "1\n"},
      {{"factor", "-q", "2"}, "2\n"},
      {{"factor", "-q", "2^64-1"}, "3 5 17 257 641 65537 6700417\n"},
      {{"factor", "-q", "2^61-1"}, "2305843009213693951\n"},
      {{"factor", "-q", "2^63"}, "2^63\n"},
      {{"factor", "-q", "2^64"}, "2^64\n"},
      {{"factor", "-q", "3^40"}, "3^40\n"},
      {{"factor", "-q", "4294967291^2"}, "4294967291^2\n"},
      {{"factor", "-q", "(10^9+7)*(10^9+9)"}, "1000000007 1000000009\n"},
      {{"factor", "--quiet", "561"}, "3 11 17\n"},
      {{"order", "-q", "3", "100"}, "20\n"},
      {{"order", "-q", "103", "100"}, "20\n"},
      {{"order", "-q", "1", "2"}, "1\n"},
      {{"order", "-q", "2", "2^61-1"}, "61\n"},
      {{"order", "-q", "2", "2^64-1"}, "64\n"},
      {{"order", "-q", "2^64-2", "2^64-1"}, "2\n"},
      {{"order", "-q", "3", "2^63"}, "2305843009213693952\n"},
      {{"order", "-q", "2", "10^9+7"}, "500000003\n"},
      {{"structure", "-q", "100"}, "40 20 2 20\n"},
      {{"structure", "-q", "2"}, "1 1\n"},
      {{"structure", "-q", "4"}, "2 2 2\n"},
      {{"structure", "-q", "8"}, "4 2 2 2\n"},
      {{"structure", "-q", "561"}, "320 80 2 2 80\n"},
      {{"structure", "-q", "121"}, "110 110 110\n"},
      {{"structure", "-q", "2^63"},
       "4611686018427387904 2305843009213693952 2 2305843009213693952\n"},
      {{"orders", "-q", "2"}, "1:1\n"},
      {{"orders", "-q", "11"}, "1:1 2:1 5:4 10:4\n"},
      {{"orders", "-q", "8"}, "1:1 2:3\n"},
  };
  // Standard error must be empty as well, so a stray message fails the row even when the answer is
  // right.
  for (const Quiet& c : cases) {
    auto o = run(c.args);
    EXPECT_EQ(o.out, c.out) << c.args[0] << ' ' << c.args.back();
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
  }
}

// The number of units of each order, by successive powers: the definition itself.
std::string counted_orders(unsigned n) {
  // A map, because its iteration gives the orders in increasing order, as the command prints them.
  std::map<unsigned, unsigned> counts;
  for (unsigned a = 1; a < n; ++a) {
    // A non-unit never has a power equal to 1, so without this test the loop below would not end.
    if (std::gcd(a, n) != 1) continue;
    unsigned k = 1;
    // k counts the factors in x, starting with x = a and k = 1. For n = 8, 1 stops at once and 3,
    // 5 and 7 each stop at their square, which gives 1:1 2:3. The product x * a stays below n², so
    // n must be small enough for n² to fit in unsigned; the caller stops at 400.
    for (unsigned x = a; x != 1; x = x * a % n) ++k;
    ++counts[k];
  }
  if (n == 2) counts[1] = 1;
  std::string s;
  // The separator goes before each pair but the first, so no blank trails at the end of the line.
  for (auto [k, c] : counts)
    s += (s.empty() ? "" : " ") + std::to_string(k) + ':' + std::to_string(c);
  return s;
}

TEST(Quiet, OrdersCountsAgreeWithSuccessivePowers) {
  // All the moduli go through one batch run, one line each, and the answers are compared as a
  // single text: a missing, extra or misplaced line fails as surely as a wrong count. --batch
  // alone already prints the quiet form.
  std::string input, expected;
  for (unsigned n = 2; n <= 400; ++n) {
    input += std::to_string(n) + '\n';
    expected += counted_orders(n) + '\n';
  }
  auto o = run({"orders", "--batch"}, input);
  EXPECT_EQ(o.out, expected);
  EXPECT_EQ(o.status, 0);
}

// A command line that must be refused, with its whole message.
struct Refused {
  std::vector<std::string> args;
  std::string err;
};

TEST(Errors, OneFrenchLineOnStandardErrorAndStatus2) {
  // The rows cover the ways a line can be refused: a non-unit, missing or extra arguments, an
  // unknown command, options unknown or misplaced, unreadable numbers, and values out of range.
  // Positions count from 1, so x in 12x is at 3. An expression is echoed with its value, as in
  // 10^6+1 = 1000001, while a plain number is written once. 10001 is within the range of orders
  // but past the smaller bound of --cycles. For A = 0 the gcd is N itself.
  const Refused cases[] = {
      {{"order", "6", "9"},
       "modarith: A = 6 n'est pas une unité modulo N = 9 (pgcd(6, 9) = 3) : seules les unités "
       "ont un ordre multiplicatif\n"},
      {{"order", "0", "7"},
       "modarith: A = 0 n'est pas une unité modulo N = 7 (pgcd(0, 7) = 7) : seules les unités "
       "ont un ordre multiplicatif\n"},
      {{"order", "3"}, "modarith: il manque N : « order » attend 2 nombres (A N)\n"},
      {{"order"}, "modarith: il manque A : « order » attend 2 nombres (A N)\n"},
      {{"order", "3", "100", "5"},
       "modarith: argument en trop « 5 » : « order » attend 2 nombres (A N) ; voir « modarith "
       "order --help »\n"},
      {{"factor", "12", "order", "3", "100"},
       "modarith: argument en trop « order » : « factor » attend un nombre (N) ; voir « modarith "
       "factor --help »\n"},
      {{"foo"},
       "modarith: commande inconnue « foo » ; les commandes sont : factor, order, structure, "
       "orders, primroot, dlog, jacobi, scan, stats, combine, inverse, crt, sqrt, root, isprime\n"},
      {{"-q"}, "modarith: option inconnue « -q » ; voir « modarith --help »\n"},
      // A command's option written before the command.
      {{"-q", "factor", "12"},
       "modarith: « -q » se place après la commande : « modarith factor -q … »\n"},
      {{"--cycles", "orders", "12"},
       "modarith: « --cycles » se place après la commande : « modarith orders --cycles … »\n"},
      {{"-x", "factor", "12"},
       "modarith: option inconnue « -x » ; voir « modarith factor --help »\n"},
      {{"order", "--foo", "3", "5"},
       "modarith: option inconnue « --foo » ; voir « modarith order --help »\n"},
      {{"factor", "0"}, "modarith: N = 0 : hors de l'intervalle permis, 1 ≤ N ≤ 10^100000 − 1\n"},
      {{"factor", "10^100000"},
       "modarith: N = « 10^100000 » : puissance trop grande (au-delà de 10^100000 − 1)\n"},
      {{"factor", "12x"}, "modarith: N = « 12x » : caractère inattendu « x » en position 3\n"},
      {{"factor", ""}, "modarith: N = «  » : aucun nombre\n"},
      {{"factor", "-3"},
       "modarith: N = « -3 » : nombre négatif, seuls les entiers positifs ou nuls sont "
       "acceptés\n"},
      {{"structure", "1"},
       "modarith: N = 1 : hors de l'intervalle permis, 2 ≤ N ≤ 10^100000 − 1\n"},
      {{"order", "2", "1"},
       "modarith: N = 1 : hors de l'intervalle permis, 2 ≤ N ≤ 10^100000 − 1\n"},
      {{"order", "2^64", "7"},
       "modarith: A = « 2^64 » = 18446744073709551616 : hors de l'intervalle permis, 0 ≤ A ≤ "
       "2^64 − 1\n"},
      {{"orders", "10^6+1"},
       "modarith: N = « 10^6+1 » = 1000001 : hors de l'intervalle permis, 2 ≤ N ≤ 10^6\n"},
      {{"orders", "--cycles", "10001"},
       "modarith: N = 10001 : --cycles écrit toutes les puissances de chaque unité, pour N ≤ "
       "10^4 seulement\n"},
      {{"order", "--batch", "3", "100"},
       "modarith: avec --batch, les requêtes se lisent sur l'entrée standard : aucun nombre en "
       "argument\n"},
  };
  // No partial answer may come out before the error: standard output stays empty and the status is
  // 2 in every row.
  for (const Refused& c : cases) {
    auto o = run(c.args);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "") << c.args[0];
    EXPECT_EQ(o.status, 2) << c.args[0];
  }
}

TEST(Batch, OneLinePerQueryAndTheRunGoesOn) {
  auto o = run({"order", "--batch"},
               "3 100\n"
               "\n"
               "6 9\n"
               "  2\t2^61-1  \r\n"
               "1 2 3\n"
               "x 5\n"
               "2 10^9+7");
  // Errors stand among the answers, in the place of their query, so whoever reads the output can
  // pair each line with its non-blank input line.
  EXPECT_EQ(o.out,
            "20\n"
            "erreur: ligne 3 : A = 6 n'est pas une unité modulo N = 9 (pgcd(6, 9) = 3) : seules "
            "les unités ont un ordre multiplicatif\n"
            "61\n"
            "erreur: ligne 5 : « order » attend 2 nombres (A N), la ligne en a 3\n"
            "erreur: ligne 6 : A = « x » : caractère inattendu « x » en position 1\n"
            "500000003\n");
  // Nothing goes to standard error in this mode; the status alone says at the end that some line
  // was refused, even though the last one succeeded.
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 2);
}

TEST(Batch, EveryCommandAndCleanRuns) {
  // Without a refused line the status stays 0.
  auto f = run({"factor", "--batch"}, "360\n1\n2^64-1\n");
  EXPECT_EQ(f.out, "2^3 3^2 5\n1\n3 5 17 257 641 65537 6700417\n");
  EXPECT_EQ(f.status, 0);
  auto s = run({"structure", "--batch"}, "100\n2\n1\n");
  // The error on the third line does not undo the two answers before it.
  EXPECT_EQ(s.out,
            "40 20 2 20\n1 1\nerreur: ligne 3 : N = 1 : hors de l'intervalle permis, 2 ≤ N ≤ "
            "10^100000 − 1\n");
  EXPECT_EQ(s.status, 2);
  // No query at all is a clean run, with no output and status 0.
  auto empty = run({"factor", "--batch"}, "");
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.status, 0);
}

// Plain decimals are read without the expression parser, and a line's words eight bytes at a
// time: on both sides of 2^64 and of twenty digits, with a leading zero, after a line of another
// word count, with a blank or a control byte past eight bytes, each answer is the parser's.
TEST(Batch, FactorReadsPlainDecimalsAsTheParserDoes) {
  // The line numbers in the expected errors are the rows' places in this table, so a row added
  // above them shifts them. 18446744073709551615 and 18446744073709551616 are the two sides of
  // 2^64, and 99999999999999999999 has twenty digits too but does not fit. The last input is split
  // into two literals because a hexadecimal escape takes every hex digit that follows: written as
  // one, \x01 and 2 would make a single byte.
  const struct {
    const char* line;
    const char* answer;
  } cases[] = {
      {"18446744073709551615", "3 5 17 257 641 65537 6700417"},
      {"18446744073709551616", "2^64"},
      {"99999999999999999999", "3^2 11 41 101 271 3541 9091 27961"},
      {"10000000000000000000", "2^19 5^19"},
      {"9999999999999999999", "3^2 1111111111111111111"},
      {"18446744073709551557", "18446744073709551557"},
      {"18446744030759878681", "4294967291^2"},
      {"18446743979220271189", "4294967279 4294967291"},
      {"0360", "2^3 3^2 5"},
      {"1", "1"},
      {"0", "erreur: ligne 11 : N = 0 : hors de l'intervalle permis, 1 ≤ N ≤ 10^100000 − 1"},
      {"6 35", "erreur: ligne 12 : « factor » attend un nombre (N), la ligne en a 2"},
      {"6", "2 3"},
      // Blanks and control bytes past the first eight bytes of a word.
      {"1000000000000000\r", "2^15 5^15"},
      {"123456789\t12345678",
       "erreur: ligne 15 : « factor » attend un nombre (N), la ligne en a 2"},
      {"1234567890\x01"
       "2",
       "erreur: ligne 16 : N = « 1234567890?2 » : caractère inattendu (octet 0x01) en position 11"},
  };
  // One run for the whole table, since a line's reading may depend on the one before: "6" comes
  // right after the line refused for having two words.
  std::string input, expected;
  for (const auto& c : cases) {
    input += std::string(c.line) + '\n';
    expected += std::string(c.answer) + '\n';
  }
  const auto o = run({"factor", "--batch", "-q"}, input);
  EXPECT_EQ(o.out, expected);
  // Three of the lines are refused, so the status is 2 although the others are answered.
  EXPECT_EQ(o.status, 2);
}

TEST(Help, FrenchOnTheProgramAndEachCommand) {
  auto top = run({"--help"});
  EXPECT_EQ(top.status, 0);
  EXPECT_NE(top.out.find("Usage : modarith <commande> [options] <nombres>\n"), std::string::npos);
  EXPECT_NE(top.out.find("Commandes :\n"), std::string::npos);
  // The newline, the indent and the blank after the name pin it to the start of an entry: without
  // that blank, "order" would be found inside "orders".
  for (const char* name : {"factor", "order", "structure", "orders"})
    EXPECT_NE(top.out.find(std::string("\n  ") + name + " "), std::string::npos) << name;
  EXPECT_EQ(run({}).out, top.out);  // no command: the help, status 0

  auto order = run({"order", "--help"});
  EXPECT_EQ(order.status, 0);
  EXPECT_NE(order.out.find("Usage : modarith order [options] A N\n"), std::string::npos);
  EXPECT_NE(order.out.find("Arguments :\n"), std::string::npos);
  EXPECT_NE(order.out.find("  -q, --quiet "), std::string::npos);
  EXPECT_NE(order.out.find("  --batch "), std::string::npos);
  // The French heading has a space before its colon, so the two spellings cannot be confused.
  EXPECT_EQ(order.out.find("Usage:"), std::string::npos);  // no English heading left
  EXPECT_NE(run({"orders", "-h"}).out.find("--cycles"), std::string::npos);

  auto version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  // The version, then a commit of this checkout (the one it was at when built: later commits
  // do not make the test fail before a rebuild); the version alone outside a checkout.
  const std::string prefix = "modarith " MODARITH_VERSION;
  // rfind with position 0 can only match at the start, which makes it a prefix test. It is an
  // ASSERT because substr below cuts by the prefix's length.
  ASSERT_EQ(version.out.rfind(prefix, 0), 0u) << version.out;
  const std::string rest = version.out.substr(prefix.size());
  std::smatch m;
  // Group 1 is the whole parenthesis, absent outside a checkout, and group 2 the twelve digits of
  // the commit. m points into rest, so rest has to live as long as m is read.
  ASSERT_TRUE(
      std::regex_match(rest, m, std::regex("( \\(commit ([0-9a-f]{12})(, modifié)?\\))?\n")))
      << version.out;
  // Gives the status of a git command run in the source directory, 0 for success, with its output
  // thrown away. The two macros are string literals joined to their neighbours at compile time.
  const auto git = [](const std::string& args) {
    return std::system(("git -C " MODARITH_SOURCE_DIR " " + args + " >/dev/null 2>&1").c_str());
  };
  // rev-parse HEAD fails outside a checkout, and then no commit may be shown. Inside one, cat-file
  // -e succeeds only if the commit exists; were none printed, group 2 would be empty and the
  // command would fail, as it should.
  if (git("rev-parse HEAD") != 0)
    EXPECT_FALSE(m[1].matched) << version.out;
  else
    EXPECT_EQ(git("cat-file -e " + m[2].str() + "^{commit}"), 0) << version.out;
}

// A value a^e mod n by repeated multiplication, to read the explained lines against.
unsigned long long power_mod(unsigned long long a, unsigned long long e, unsigned long long n) {
  // Starting from 1 % n gives 0 modulo 1 even for e = 0. The products are plain 64-bit ones and
  // the loop takes e turns, so it suits small arguments only.
  unsigned long long r = 1 % n;
  for (unsigned long long i = 0; i < e; ++i) r = r * a % n;
  return r;
}

TEST(Explained, OrderShowsLambdaEachPrimeAndTheProof) {
  auto o = run({"order", "3", "100"});
  EXPECT_EQ(o.status, 0);
  // The two residues in the expected lines are computed here first, so the text is held against
  // arithmetic and not only against itself: 3^10 = 59049 ends in 49 and 3^4 = 81.
  EXPECT_EQ(power_mod(3, 10, 100), 49u);
  EXPECT_EQ(power_mod(3, 4, 100), 81u);
  // The method shown starts from k = λ(100) = 20 and, for each prime q of k, tries the power k/q:
  // a result of 1 removes q, any other keeps it. Both primes stay here, so k ends at 20. The lines
  // after that are the proof, which repeats the powers for the final k.
  for (const char* line : {
           "Ordre de 3 modulo 100",
           "Factorisation du module : 100 = 2^2 · 5^2",
           "λ(100) = ppcm(λ(2^2), λ(5^2)) = ppcm(2, 20) = 20 = 2^2 · 5",
           "  q = 2 : 3^(20/2) = 3^10 ≡ 49 ≢ 1, on garde 2 : k = 20",
           "  q = 5 : 3^(20/5) = 3^4 ≡ 81 ≢ 1, on garde 5 : k = 20",
           "  3^20 ≡ 1 (mod 100)",
           "  3^(20/2) = 3^10 ≡ 49 ≢ 1",
           "  3^(20/5) = 3^4 ≡ 81 ≢ 1",
           "ordre de 3 modulo 100 : 20",
       })
    EXPECT_TRUE(has_line(o.out, line)) << line << "\n" << o.out;

  // 7 has order 4 modulo 100: 7^2 = 49, 7^4 = 2401 ≡ 1, so 5 goes and 2 goes once.
  auto seven = run({"order", "7", "100"});
  // From k = 20, 7^10 ≡ 49 keeps both factors 2; then 7^4 ≡ 1 removes 5 and leaves k = 4.
  EXPECT_TRUE(has_line(seven.out, "  q = 5 : 7^(20/5) = 7^4 ≡ 1, on retire 5 : k = 4"))
      << seven.out;
  EXPECT_TRUE(has_line(seven.out, "ordre de 7 modulo 100 : 4"));
  // An A not below N is reduced first, and the text says so.
  EXPECT_TRUE(has_line(run({"order", "107", "100"}).out, "107 ≡ 7 (mod 100)"));
}

TEST(Explained, FactorShowsTheStepsAndTheCheck) {
  auto o = run({"factor", "2^64-1"});
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(has_line(o.out, "18446744073709551615 = 3 · 5 · 17 · 257 · 641 · 65537 · 6700417"))
      << o.out;
  // The product is written out and multiplied again, which is separate from the way the factors
  // were found.
  EXPECT_TRUE(has_line(o.out,
                       "  3 · 5 · 17 · 257 · 641 · 65537 · 6700417 = 18446744073709551615 = N "
                       "(produit exact, en 128 bits)"));
  // Products use one sign throughout the text (× is for the groups' direct products).
  EXPECT_EQ(o.out.find("×"), std::string::npos) << o.out;
  // The division below 1000 takes out 3, 5, 17, 257 and 641 and leaves 439125228929 = 65537 ·
  // 6700417, whose factors are both too large for it. The rho step has to split that number, which
  // the last two searches on this output also need.
  EXPECT_NE(o.out.find("variante de Brent, en "), std::string::npos) << o.out;
  // A prime power is checked as a power, not as 63 factors written one by one.
  EXPECT_TRUE(has_line(run({"factor", "2^63"}).out,
                       "  2^63 = 9223372036854775808 = N (produit exact, en 128 bits)"));
  EXPECT_NE(o.out.find("Division par les nombres premiers p < 1000, arrêtée dès que p² dépasse "
                       "ce qui reste à factoriser : "),
            std::string::npos);
  // 12 = 2^2 · 3, and the division stops at 3 since 3² > 3.
  EXPECT_TRUE(has_line(run({"factor", "12"}).out,
                       "Division par les nombres premiers p < 1000, arrêtée dès que p² dépasse ce "
                       "qui reste à factoriser : 2^2 (chaque facteur trouvé ainsi est premier) ; "
                       "il reste 3 à factoriser."));
  EXPECT_NE(o.out.find("il reste 439125228929 à factoriser."), std::string::npos);
  EXPECT_NE(o.out.find("439125228929 est composé : 439125228929 = "), std::string::npos);

  // A product of two 32-bit primes: elliptic curves split it, and the count is of curves.
  auto balanced = run({"factor", "4294967291*4294967279"});
  EXPECT_NE(balanced.out.find("trouvé par la méthode des courbes elliptiques (ECM), avec "),
            std::string::npos)
      << balanced.out;
  // The count given for this method is of curves, so the word for iterations must not appear.
  EXPECT_EQ(balanced.out.find("itération"), std::string::npos);

  auto prime = run({"factor", "2^61-1"});
  // A prime is announced as such, with the name of the test, and never as a number equal to
  // itself.
  EXPECT_TRUE(has_line(prime.out, "2305843009213693951 est premier"));
  EXPECT_FALSE(has_line(prime.out, "2305843009213693951 = 2305843009213693951 est premier"));
  EXPECT_NE(prime.out.find("2305843009213693951 est premier (test BPSW"), std::string::npos);
  // The empty product still gets a line of its own.
  EXPECT_TRUE(has_line(run({"factor", "1"}).out, "1 = 1"));
}

// The element written after "  dI = d : " must have order d exactly, by successive powers.
void expect_element_orders(const std::string& text, unsigned long long n) {
  int seen = 0;
  for (const std::string& line : explorer_test::lines(text)) {
    unsigned index = 0;
    unsigned long long d = 0, g = 0;
    // Only lines with all three numbers count. In "  d2 = 4 · 5 = 20, d1 = 2" the scan stops at
    // the sign after 4, having read two, so the lines that explain the regrouping are passed over.
    if (std::sscanf(line.c_str(), "  d%u = %llu : %llu,", &index, &d, &g) != 3) continue;
    ++seen;
    unsigned long long k = 1;
    // g must be a unit modulo n, or no power would reach 1 and the loop would not end. The moduli
    // passed in are small, which keeps x * g within 64 bits.
    for (unsigned long long x = g % n; x != 1; x = x * g % n) ++k;
    EXPECT_EQ(k, d) << line;
  }
  // Without this, a change in the wording that no line matches any more would let the test pass
  // with nothing checked.
  EXPECT_GT(seen, 0) << text;
}

// A prime modulus is said to be prime in every command, not factored as "17 = 17".
TEST(Explained, APrimeModulusIsSaidPrime) {
  EXPECT_TRUE(has_line(run({"structure", "17"}).out, "Factorisation du module : 17 est premier"));
  EXPECT_TRUE(has_line(run({"order", "3", "17"}).out, "Factorisation du module : 17 est premier"));
  EXPECT_TRUE(
      has_line(run({"orders", "17"}).out, "17 est premier, φ(17) = 16 unités, λ(17) = 16."));
  // The search covers the whole output, so the form is refused anywhere in the text and not just
  // on the line that gives the factorization.
  for (const char* command : {"structure", "orders", "factor"})
    EXPECT_EQ(run({command, "17"}).out.find("17 = 17"), std::string::npos) << command;
}

TEST(Explained, StructureShowsPhiLambdaTheFactorsAndAnElementOfEachOrder) {
  auto o = run({"structure", "100"});
  EXPECT_EQ(o.status, 0);
  // The figures follow from 100 = 2^2 · 5^2: φ = 2 · 20 = 40, λ = lcm(2, 20) = 20 and q = 40/20 =
  // 2. As q is not 1 the group is not cyclic, and the invariants 2 and 20 multiply back to φ while
  // the largest equals λ.
  for (const char* line : {
           "Structure de U(100)",
           "φ(100) = φ(2^2) · φ(5^2) = 2 · 20 = 40 éléments",
           "λ(100) = ppcm(2, 20) = 20, le plus grand ordre d'un élément",
           "q = φ/λ = 2 : U(100) n'est pas cyclique.",
           "  U(2^2) ≅ C(2)",
           "  U(5^2) ≅ C(20)",
           "Facteurs invariants (d1 | d2 | … | dk) : U(100) ≅ C(2) × C(20)",
           "  2 · 20 = 40 = φ(100), et d2 = 20 = λ(100)",
           "U(100) ≅ C(2) × C(20)",
       })
    EXPECT_TRUE(has_line(o.out, line)) << line << "\n" << o.out;
  expect_element_orders(o.out, 100);

  auto big2 = run({"structure", "2^10*3"});
  // From 2^3 on, the powers of 2 give two cyclic factors, here C(2) and C(256); 3 adds another
  // C(2), which makes the three of U(3072).
  EXPECT_TRUE(has_line(big2.out, "  U(2^10) ≅ C(2) × C(256)")) << big2.out;
  EXPECT_TRUE(has_line(big2.out, "U(3072) ≅ C(2) × C(2) × C(256)"));
  expect_element_orders(big2.out, 3072);

  // U(2^10 · 3^4 · 7) ≅ C(2) × C(256) × C(54) × C(6): the 2-parts 2, 2, 2, 256 and the 3-parts
  // 3, 27 regroup into 2 | 2 | 6 | 6912 (gp's znstar(580608).cyc = [6912, 6, 2, 2]).
  auto mixed = run({"structure", "2^10*3^4*7"});
  for (const char* line : {
           "  2 : C(2) × C(2) × C(2) × C(256)",
           "  3 : C(3) × C(27)",
           "d4 prend la plus grande puissance de chaque premier, d3 les suivantes, et ainsi de "
           "suite :",
           "  d4 = 256 · 27 = 6912, d3 = 2 · 3 = 6, d2 = 2, d1 = 2",
           "Facteurs invariants (d1 | d2 | … | dk) : U(580608) ≅ C(2) × C(2) × C(6) × C(6912)",
       })
    EXPECT_TRUE(has_line(mixed.out, line)) << line << "\n" << mixed.out;
  // Back to the modulus 100: C(2) × C(20) has 2-parts 2 and 4 and one 5-part, so d2 takes 4 and 5,
  // and d1 the 2 that remains.
  EXPECT_TRUE(has_line(o.out, "  d2 = 4 · 5 = 20, d1 = 2")) << o.out;

  auto cyclic = run({"structure", "121"});
  EXPECT_TRUE(has_line(cyclic.out, "q = φ/λ = 1 : U(121) est cyclique."));
  // A cyclic group of order 110 has φ(110) = 1 · 4 · 10 = 40 generators.
  EXPECT_TRUE(has_line(cyclic.out, "U(121) a φ(φ(121)) = φ(110) = 40 générateurs."));
  expect_element_orders(cyclic.out, 121);
  // One factor: d1 is both the product and the largest order.
  EXPECT_TRUE(has_line(cyclic.out, "  d1 = 110 = φ(121) = λ(121)")) << cyclic.out;
  // With a single factor nothing is regrouped, so the sentence that explains the regrouping must
  // be left out.
  EXPECT_EQ(cyclic.out.find("prend la plus grande puissance"), std::string::npos) << cyclic.out;

  auto trivial = run({"structure", "2"});
  // No invariant factor at all: the text has to say so instead of showing an empty product.
  EXPECT_TRUE(has_line(trivial.out, "U(2) = {1} est le groupe trivial : aucun facteur invariant."))
      << trivial.out;
}

TEST(Explained, OrdersListsUnitsCountsGeneratorsAndCycles) {
  auto o = run({"orders", "121"});
  EXPECT_EQ(o.status, 0);
  // Each pair is a unit and its order.
  EXPECT_NE(o.out.find("(1 1) (2 110) (3 5) (4 55) (5 55) (6 110) (7 110)"), std::string::npos);
  // The counts right-aligned: orders 1, 2, 5, 10, 11, 22, 55, 110 (gp: 1, 1, 4, 4, 10, 10, 40, 40).
  EXPECT_TRUE(has_line(o.out, "  ordre   1 :  1"));
  EXPECT_TRUE(has_line(o.out, "  ordre 110 : 40"));
  EXPECT_TRUE(has_line(o.out, "  total : 110 = φ(121)"));
  EXPECT_TRUE(has_line(o.out,
                       "U(121) est cyclique : ses φ(110) = 40 générateurs, les éléments d'ordre "
                       "φ(121) = 110 :"))
      << o.out;
  // The generators, by successive powers, as many on a line as fit in 80 columns.
  std::vector<std::string> expected;
  for (unsigned long long a = 1; a < 121; ++a) {
    // As in counted_orders, non-units are skipped so that the loop of powers ends; modulo 121 they
    // are the multiples of 11.
    if (a % 11 == 0) continue;
    unsigned long long k = 1;
    for (unsigned long long x = a; x != 1; x = x * a % 121) ++k;
    if (k == 110) expected.push_back(std::to_string(a));
  }
  const std::vector<std::string> lines = explorer_test::lines(o.out);
  // Finds the heading of the list. If it is missing, the reading loop below starts past the end
  // and does not run, got stays empty, and the comparison fails without reading outside lines.
  std::size_t at = 0;
  while (at < lines.size() && lines[at].find(" générateurs, ") == std::string::npos) ++at;
  std::vector<std::string> got;
  // The first step moves past the heading; the list ends at a blank line or at the end of the
  // text.
  for (++at; at < lines.size() && !lines[at].empty(); ++at) {
    // size counts bytes, which are columns here because the lines hold only digits and blanks.
    EXPECT_LE(lines[at].size(), 80u) << lines[at];
    std::istringstream words(lines[at]);
    const std::size_t before = got.size();
    for (std::string w; words >> w;) got.push_back(w);
    // A line ends only where the next number would not fit.
    if (at + 1 < lines.size() && !lines[at + 1].empty()) {
      // This line, one blank and the first number of the next line must pass 80, which makes the
      // wrapping the tightest possible. The last line of the list has no successor and is not held
      // to it.
      EXPECT_GT(lines[at].size() + 1 + lines[at + 1].substr(0, lines[at + 1].find(' ')).size(),
                80u);
    }
    // Each line must bring at least one number.
    EXPECT_GT(got.size(), before);
  }
  // The same values in the same increasing order, so a generator lost or repeated where a line
  // breaks shows here.
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(
      has_line(run({"orders", "2"}).out, "U(2) est cyclique : son unique générateur est 1."));

  auto cycles = run({"orders", "--cycles", "11"});
  // The successive powers end at 1, so the number of values is the order: ten for 2 and, below,
  // five for 3.
  EXPECT_TRUE(has_line(cycles.out, "2 4 8 5 10 9 7 3 6 1")) << cycles.out;
  EXPECT_TRUE(has_line(cycles.out, "2 est d'ordre 10"));
  EXPECT_TRUE(has_line(cycles.out, "3 9 5 4 1"));
  EXPECT_TRUE(has_line(cycles.out, "3 est d'ordre 5"));

  auto noncyclic = run({"orders", "100"});
  // The text gives the reason, λ(100) = 20 being below φ(100) = 40, in place of a list of
  // generators.
  EXPECT_TRUE(has_line(noncyclic.out,
                       "U(100) n'est pas cyclique : aucun élément n'atteint l'ordre φ(100) = 40, "
                       "le plus grand ordre est λ(100) = 20."));
}

TEST(Explained, NoCheckFailsOnTheseRuns) {
  // Spelling out the type of the first element lets the loop deduce the type of the list; bare
  // braces alone would give it none.
  for (std::vector<std::string> args : {std::vector<std::string>{"factor", "2^64-59"},
                                        {"order", "5", "2^64-59"},
                                        {"structure", "2^64-1"},
                                        {"orders", "--cycles", "720"}}) {
    auto o = run(args);
    // A failed check would leave the mark in the text and also change the status, so both are
    // looked at. The values close to 2^64 put the checks where 64-bit products overflow.
    EXPECT_EQ(o.out.find("FAUX"), std::string::npos) << args[0];
    EXPECT_EQ(o.status, 0);
  }
}

// The program registers only the command it is given when nothing else needs the table, and
// takes a plain line's words without the parser: every byte and status must be those of the
// whole table parsed in full, for answers, errors and help alike.
TEST(Registration, OneCommandAnswersAsTheWholeTable) {
  // Beside ordinary queries there are repeated flags, grouped ones such as -qh, words that begin
  // with a dash with and without "--", a command name used as an argument, an unknown command and
  // no word at all: forms where a shortcut could part from the full parser.
  const std::vector<std::vector<std::string>> lines = {
      {"order", "-q", "--json", "3", "100"},
      {"order", "--quiet", "2^61-1", "(2^32+1)*3"},
      {"order", "-q", "-q", "3", "100"},
      {"order", "-q", "--quiet", "3", "100"},
      {"order", "-q", "3-", "100"},
      {"order", "-q", "3a", "100"},
      {"order", "-q", "3", "100", "7"},
      {"factor", "12"},
      {"factor", "--json", "10^30+1"},
      {"structure", "-q", "100"},
      {"orders", "-q", "12"},
      {"primroot", "-q", "23"},
      {"dlog", "3", "13", "7"},
      {"jacobi", "-q", "3", "7"},
      {"inverse", "-q", "3", "7"},
      {"crt", "-q", "2", "3", "3", "5"},
      {"crt", "-q", "2", "3", "3"},
      {"sqrt", "-q", "2", "7"},
      {"root", "-q", "3", "2", "7"},
      {"isprime", "-q", "2^89-1"},
      {"stats", "-q", "100"},
      {"scan", "-q", "1", "20"},
      {"order", "3", "100"},
      {"order", "-q", "3", "100"},
      {"order", "--json", "3", "100"},
      {"factor", "-q", "2^64-1"},
      {"orders", "--cycles", "12"},
      {"dlog", "-q", "3", "13", "7"},
      {"isprime", "97"},
      {"order", "3"},
      {"order", "3", "100", "5"},
      {"order", "--foo", "3", "5"},
      {"order", "--width", "x", "3", "100"},
      {"order", "--width", "3", "100"},
      {"order", "3", "100", "factor"},
      {"order", "--help"},
      {"order", "-qh"},
      {"order", "--version"},
      {"order", "-(3)", "100"},
      {"order", "--", "-(3)", "100"},
      {"factor", "--batch", "-q"},
      {"factor", "--batch", "12"},
      {"scan", "--summary", "1", "30"},
      {"nope", "3"},
      {},
  };
  for (const std::vector<std::string>& args : lines) {
    std::string line;
    for (const std::string& a : args) line += " " + a;
    // Both runs get the same standard input, which matters for the --batch row: it has two queries
    // to answer.
    const explorer_test::Outcome whole = explorer_test::run_with(explorer::add_commands, args,
                                                                 "12\n97\n", false),
                                 named = run(args, "12\n97\n");
    // The three streams of evidence are compared with no constant in between, so wording may
    // change freely as long as both ways change together.
    EXPECT_EQ(named.out, whole.out) << line;
    EXPECT_EQ(named.err, whole.err) << line;
    EXPECT_EQ(named.status, whole.status) << line;
  }
}

// Which commands are registered: one for a plain query, all when a word may need the others.
TEST(Registration, OnlyTheNamedCommandUnlessAnotherWordNeedsTheTable) {
  // 0 cannot pass for a real count: a case marked with it is compared with the size of the whole
  // table, which is asserted to be more than 1.
  constexpr std::size_t all = 0;  // the whole table, as add_commands registers it
  // argv[0] is the program's name, as in main. A command's name used as a later word, a help flag
  // even inside -qh, or a first word that is no command each call for the whole table.
  const std::pair<std::vector<const char*>, std::size_t> cases[] = {
      {{"modarith", "order", "3", "100"}, 1},
      {{"modarith", "factor", "-q", "--json", "12"}, 1},
      {{"modarith", "order", "3", "factor"}, all},
      {{"modarith", "order", "--help"}, all},
      {{"modarith", "order", "-qh", "3", "100"}, all},
      {{"modarith", "3", "100"}, all},
      {{"modarith"}, all},
  };
  std::string out, err;
  console::Writer o(out), e(err);
  std::istringstream in;
  explorer::Session session{o, e, in, false, false, explorer::exit_ok, {}, false};
  const auto registered = [](const CLI::App& app) {
    // With a filter, CLI11 goes through the subcommands registered; without one it would list
    // those met in parsing, and nothing is parsed here.
    return app.get_subcommands([](const CLI::App*) { return true; }).size();
  };
  CLI::App whole;
  explorer::add_commands(whole, session);
  // If the table held a single command, the two kinds of case could not be told apart.
  ASSERT_GT(registered(whole), 1u);
  for (const auto& [argv, count] : cases) {
    // A new App for each case, since the commands registered would otherwise add up from one case
    // to the next.
    CLI::App app;
    // The array has no null after its last word, so the count passed is what marks its end.
    explorer::add_commands_for(app, session, static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(registered(app), count == all ? registered(whole) : count)
        << argv.size() << " words, the second " << (argv.size() > 1 ? argv[1] : "");
  }
}

}  // namespace
