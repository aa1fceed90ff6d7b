// inverse, crt and isprime through the command line, in memory: against brute force on every
// small case, against gp at random sizes, the classic cases, and the libraries' Euclid and CRT
// tables.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "answer_checks.hpp"
#include "arith64/euclid.hpp"
#include "arithmp/crt.hpp"
#include "arithmp/euclid.hpp"
#include "explorer_run.hpp"
#include "gp.hpp"
#include "shapes.hpp"

namespace {

using arith64::u64;
using arithmp::Int;
using explorer_test::has_line;
using explorer_test::lines;
using explorer_test::run;

#ifdef MODARITH_SANITIZED
// The inverse sweep below visits every pair a < n, so the limit costs about its cube: 400 means
// 80199 pairs, each tried against up to 399 candidates, while 60 means 1829 pairs. The isprime
// sweep scales with it too, up to 50 times the limit.
constexpr u64 small_limit = 60;  // brute force over every modulus up to this
#else
constexpr u64 small_limit = 400;
#endif

// A command line and the exact text it must print, final newline included. The JSON tests use it
// as well, so key order and spacing count there.
struct Quiet {
  std::vector<std::string> args;
  std::string out;
};

// An answer of "aucune" goes through here like any other: having no inverse or no solution is a
// result, with status 0 and a silent standard error, not a failure. The joined arguments serve the
// failure messages alone.
void expect_quiet(const Quiet& c) {
  const auto o = run(c.args);
  std::string query;
  for (const std::string& a : c.args) query += a + ' ';
  EXPECT_EQ(o.out, c.out) << query;
  EXPECT_EQ(o.err, "") << query;
  EXPECT_EQ(o.status, 0) << query;
}

// Each refusal: nothing on standard output, one line on standard error, status 2.
void expect_refused(const std::vector<std::string>& args, const std::string& err = "") {
  const auto o = run(args);
  EXPECT_EQ(o.out, "") << args[0];
  EXPECT_EQ(lines(o.err).size(), 1u) << o.err;
  // With no expected text the wording is left free, and just the count of lines, the empty output
  // and the status are checked.
  if (!err.empty()) {
    EXPECT_EQ(o.err, err);
  }
  EXPECT_EQ(o.status, 2) << args[0];
}

// A random number of exactly bits bits, 2 <= bits <= 256.
Int random_int(arith64_testing::Random& rng, int bits) {
  Int x = 0;
  // Whole 64-bit words are drawn, enough to cover the size: 65 bits take two words, 128 bits, and
  // the shift below drops the 63 too many. The loop has no upper bound of its own, so sizes past
  // 256 work as well.
  for (int done = 0; done < bits; done += 64) x = (x << 64) + arithmp::from_u64(rng.next());
  x >>= ((bits + 63) / 64) * 64 - bits;
  // The shift leaves at most the wanted number of bits, perhaps fewer; setting the top one makes
  // the size exact. With at least 2 bits the value is at least 2, so it can serve directly as a
  // modulus.
  mpz_setbit(x.get_mpz_t(), static_cast<mp_bitcnt_t>(bits - 1));
  return x;
}

// The comparisons with gp run up to 256 bits.
constexpr int gp_bits = 256;

// --- The tables of the libraries ---

// Every row keeps r = a·u + b·v, the quotients are those of the remainders, and the end is the
// gcd with its Bézout coefficients.
template <class Natural, class Integer>
struct Rows : arith64::EuclidStepsOf<Natural, Integer> {
  std::vector<arith64::EuclidRow<Natural, Integer>> rows;
  // The row is copied as it is reported, so the vector keeps the order of the algorithm, on which
  // expect_table relies when it compares a row with the two before it.
  void on_row(const arith64::EuclidRow<Natural, Integer>& row) override { rows.push_back(row); }
};

Int as_int(u64 x) {
  return arithmp::from_u64(x);
}
// The sign is handled apart because the conversion takes an unsigned value. Negating after the
// cast stays defined even for the least i128: −7 becomes 2^128 − 7, whose unsigned negation is 7,
// and the minus is put back at the end.
Int as_int(arith64::i128 x) {
  const Int m =
      arithmp::from_u128(x < 0 ? -static_cast<arith64::u128>(x) : static_cast<arith64::u128>(x));
  // Int(-m) gives both branches the same type; a bare -m on a GMP number is an expression object,
  // not an Int.
  return x < 0 ? Int(-m) : m;
}
// The identity overload lets expect_table be written once for words and for big integers.
Int as_int(const Int& x) {
  return x;
}

// Runs the extended Euclid with a row collector, then redoes the arithmetic in Int. Near 2^64 a
// product such as a·u reaches about 2^128, with a sign, so checking it in the word types could
// overflow.
template <class Natural, class Integer>
void expect_table(const Natural& a, const Natural& b) {
  Rows<Natural, Integer> steps;
  const auto bezout = arith64::extended_euclid<Natural, Integer>(a, b, &steps);
  const Int A = as_int(a), B = as_int(b);
  Int g;
  // GMP's gcd is the independent reference. It defines gcd(0, 0) as 0, which is what the pair of
  // zeros below expects.
  mpz_gcd(g.get_mpz_t(), A.get_mpz_t(), B.get_mpz_t());
  // The two starting rows must be there before back() is read further down, hence an assertion
  // that ends the function.
  ASSERT_GE(steps.rows.size(), 2u);
  for (std::size_t i = 0; i < steps.rows.size(); ++i) {
    const auto& row = steps.rows[i];
    EXPECT_EQ(as_int(row.r), A * as_int(row.u) + B * as_int(row.v)) << i;
    // From the third row on, a row is fixed by the two above it: after 30 and 17 come q = 1 and r
    // = 13. The division needs a non-zero remainder in the row just above, so the table has to
    // stop at its first zero.
    if (i >= 2) {
      const Int before = as_int(steps.rows[i - 2].r), last = as_int(steps.rows[i - 1].r);
      EXPECT_EQ(as_int(row.q), before / last) << i;
      EXPECT_EQ(as_int(row.r), before % last) << i;
    }
  }
  // The table includes the final zero remainder, so the gcd is in the row before the last, not in
  // the last.
  EXPECT_EQ(as_int(steps.rows.back().r), 0);
  EXPECT_EQ(as_int(bezout.gcd), g);
  EXPECT_EQ(A * as_int(bezout.u) + B * as_int(bezout.v), g);
}

TEST(Euclid, TableKeepsBezoutAtBothSizes) {
  const u64 max = ~u64{0};
  // Zeros on either side and on both, a smaller first number so that the first quotient is 0, and
  // values at the top of u64. The closing row holds the other number divided by the gcd, up to
  // sign: for max and max − 1 the coefficients need more than a signed 64-bit word, hence i128.
  const std::pair<u64, u64> words[] = {{30, 17},
                                       {17, 30},
                                       {0, 5},
                                       {5, 0},
                                       {0, 0},
                                       {12, 18},
                                       {max, max - 1},
                                       {max, 1},
                                       {max - 58, 1ULL << 63},
                                       // Consecutive Fibonacci numbers: the longest table.
                                       {12200160415121876738ULL, 7540113804746346429ULL}};
  for (const auto& [a, b] : words) expect_table<u64, arith64::i128>(a, b);
  arith64_testing::Random rng{5};
  for (int i = 0; i < 50; ++i) {
    // Sizes run from 2 to 256 bits and the second number draws its own, so the pairs are often far
    // apart in size.
    const int bits = 2 + static_cast<int>(rng.next() % 255);
    expect_table<Int, Int>(random_int(rng, bits),
                           random_int(rng, 2 + static_cast<int>(rng.next() % 255)));
  }
}

TEST(CrtOnInt, MergesAnySizeAndNamesTheFirstClash) {
  // x and m are compared for unsolved systems too, where the library must return 0 and 1. The
  // positions first and second count from 0 and matter just when there is no solution; the
  // command's own text counts from 1.
  struct Case {
    std::vector<arithmp::Congruence> system;
    bool solved;
    Int x, m;
    std::size_t first, second;
  };
  const Int big = Int(1) << 100;
  // The empty system holds for every integer, hence 0 modulo 1. The moduli 2^100 and 2^100 + 1 are
  // consecutive, so coprime: their lcm is the product and 5 remains the answer. In the last case
  // the gcd is 2 and 1 − 0 is odd, so the two clash.
  const Case cases[] = {
      {{}, true, 0, 1, 0, 0},
      {{{-1, 7}}, true, 6, 7, 0, 0},
      {{{2, 3}, {3, 5}, {2, 7}}, true, 23, 105, 0, 0},
      {{{1, 4}, {3, 6}}, true, 9, 12, 0, 0},
      // 1 and 2 agree (gcd 1); 1 and 3 disagree modulo 2 before 2 and 3 do modulo 3.
      {{{1, 4}, {2, 3}, {0, 6}}, false, 0, 1, 0, 2},
      {{{5, big}, {5, big + 1}}, true, 5, big * (big + 1), 0, 0},
      {{{1, big}, {0, 2}}, false, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    const arithmp::CrtResult r = arithmp::crt(c.system);
    EXPECT_EQ(r.solved, c.solved);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.modulus, c.m);
    if (!c.solved) {
      EXPECT_EQ(r.first, c.first);
      EXPECT_EQ(r.second, c.second);
    }
  }
  // A zero modulus is no crash but an unsolved result, whose first position names the offending
  // congruence, here the one at index 1.
  const std::vector<arithmp::Congruence> zero = {{1, 3}, {1, 0}};
  const arithmp::CrtResult r = arithmp::crt(zero);
  EXPECT_FALSE(r.solved);
  EXPECT_EQ(r.first, 1u);
}

// The libraries' routines at the full 256 bits, beside gp: inverses from the Bézout
// coefficient, and systems of three congruences whose moduli share factors.
TEST(EuclidAndCrtOnInt, AgreeWithGpAt256Bits) {
  MODARITH_REQUIRE_GP();
  arith64_testing::Random rng{256};
  std::vector<std::string> ours, expressions;
  for (int i = 0; i < 100; ++i) {
    const Int n = random_int(rng, 2 + static_cast<int>(rng.next() % 255)),
              a = random_int(rng, 2 + static_cast<int>(rng.next() % 255)) % n;
    // The modulus goes first, so b.v is the coefficient of a: n·u + a·v = gcd. Swapping the
    // arguments would mean reading b.u instead.
    const arithmp::Bezout b = arithmp::extended_euclid(n, a);
    Int u = b.v % n;
    // GMP's % keeps the sign of the dividend, so a negative coefficient leaves a negative
    // remainder. For 17 modulo 30 the coefficient is −7, and adding 30 gives 23.
    if (u < 0) u += n;
    ours.push_back(b.gcd == 1 ? arithmp::decimal(u) : "aucune");
    const std::string as = arithmp::decimal(a), ns = arithmp::decimal(n);
    // gp prints the same word when there is no inverse, so the two lists compare as plain text. An
    // answer and its expression must be pushed in the same turn of the loop, since the lists are
    // matched by position.
    expressions.push_back("if(gcd(" + as + "," + ns + ")==1, lift(Mod(" + as + "," + ns +
                          ")^-1), \"aucune\")");
  }
  for (int i = 0; i < 100; ++i) {
    // The shared factor and the three cofactors have at most 61 bits each, so the lcm of the
    // moduli stays within 244 bits.
    const Int common = random_int(rng, 2 + static_cast<int>(rng.next() % 60)),
              x = random_int(rng, 256);
    std::vector<arithmp::Congruence> system;
    std::string mods;
    for (int k = 0; k < 3; ++k) {
      const Int n = common * random_int(rng, 2 + static_cast<int>(rng.next() % 60));
      // Three times in four the residue comes from the one x, which keeps the congruences
      // compatible. Otherwise it is an unrelated 200-bit number, which may clash; being longer
      // than the modulus, at most 122 bits, it also makes crt reduce its input.
      const Int r = rng.next() % 4 == 0 ? random_int(rng, 200) : Int(x % n);
      system.push_back({r, n});
      mods += std::string(k ? "," : "") + "Mod(" + arithmp::decimal(r) + "," + arithmp::decimal(n) +
              ")";
    }
    const arithmp::CrtResult c = arithmp::crt(system);
    ours.push_back(c.solved ? arithmp::decimal(c.x) + " " + arithmp::decimal(c.modulus) : "aucune");
    // chinese raises an error on incompatible classes, and iferr turns it into the word our side
    // uses. A solved system prints as the least solution, a blank, and the modulus.
    expressions.push_back("iferr(my(c=chinese([" + mods +
                          "]));Str(lift(c),\" \",c.mod),E,\"aucune\")");
  }
  EXPECT_EQ(ours, modarith_testing::gp_lines(expressions));
}

// --- inverse ---

// Hand arithmetic: 17 · 23 = 391 = 13 · 30 + 1; 3 · 5 = 15 ≡ 1 (mod 7); −2 ≡ 5 (mod 7);
// 10^9+6 ≡ −1 is its own inverse; 2 · (2^63 + 1) = 2^64 + 2 ≡ 1 (mod 2^64 + 1). Negative A of
// any size: 2^3 ≡ 1 (mod 7) makes −2^200 ≡ −4 ≡ 3, whose inverse is 5; 2^64 ≡ −1 (mod 2^64 + 1)
// makes −2^64 ≡ 1 and −2^128 ≡ −1, its own inverse; 7 divides −21 · 2^200 and 35.
TEST(Inverse, QuietInverses) {
  // The -- goes before a negative A, whose leading minus would otherwise look like an option. A at
  // or above N is reduced first: 10 becomes 3 modulo 7, and 30 becomes 0 modulo 30, which has no
  // inverse.
  const Quiet cases[] = {
      {{"inverse", "-q", "17", "30"}, "23\n"},
      {{"inverse", "-q", "3", "7"}, "5\n"},
      {{"inverse", "-q", "--", "-2", "7"}, "3\n"},
      {{"inverse", "-q", "10", "7"}, "5\n"},
      {{"inverse", "-q", "1", "2"}, "1\n"},
      {{"inverse", "-q", "12", "30"}, "aucune\n"},
      {{"inverse", "-q", "0", "5"}, "aucune\n"},
      {{"inverse", "-q", "30", "30"}, "aucune\n"},
      {{"inverse", "-q", "10^9+6", "10^9+7"}, "1000000006\n"},
      {{"inverse", "-q", "2", "2^64+1"}, "9223372036854775809\n"},
      {{"inverse", "-q", "2^64", "2^64+1"}, "18446744073709551616\n"},
      {{"inverse", "-q", "--", "-2^200", "7"}, "5\n"},
      {{"inverse", "-q", "--", "-2^64", "2^64+1"}, "1\n"},
      {{"inverse", "-q", "--", "-2^128", "2^64+1"}, "18446744073709551616\n"},
      {{"inverse", "-q", "--", "-2^200*21", "35"}, "aucune\n"},
  };
  for (const Quiet& c : cases) expect_quiet(c);
}

TEST(Inverse, EveryUnitAgainstBruteForce) {
  std::string input;
  std::vector<std::string> expected;
  // The modulus starts at 2 because the command refuses 0 and 1.
  for (u64 n = 2; n <= small_limit; ++n)
    for (u64 a = 0; a < n; ++a) {
      input += std::to_string(a) + ' ' + std::to_string(n) + '\n';
      std::string answer = "aucune";
      // The search need not stop at a hit: an inverse modulo n is unique in this range, so the
      // answer is set at most once.
      for (u64 x = 1; x < n; ++x)
        if (a * x % n == 1) answer = std::to_string(x);
      expected.push_back(answer);
    }
  // One batch run answers all the pairs, one line for each in input order, which is why the whole
  // vectors can be compared.
  const auto o = run({"inverse", "--batch"}, input);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(lines(o.out), expected);
}

// The table of 17 modulo 30 as a course writes it: 30 = 1 · 17 + 13, 17 = 1 · 13 + 4,
// 13 = 3 · 4 + 1, 4 = 4 · 1; the last rows 1 = 17 · (−7) + 30 · 4 and 0 = 17 · 30 − 30 · 17.
TEST(Inverse, ExplainedTableAndCheck) {
  const auto o = run({"inverse", "17", "30"});
  EXPECT_EQ(o.status, 0);
  // The lines are matched with their column padding and with the typographic minus, not the ASCII
  // hyphen that the JSON answers use. The −7 in the row of remainder 1 is the inverse before
  // reduction: −7 + 30 = 23.
  for (const char* line :
       {"    q    r    u     v", "        30    0     1", "        17    1     0",
        "    1   13   −1     1", "    1    4    2    −1", "    3    1   −7     4",
        "    4    0   30   −17", "Vérification : 17 · 23 = 391 = 13 · 30 + 1 ≡ 1 (mod 30).",
        "Inverse de 17 modulo 30 : 23"})
    EXPECT_TRUE(has_line(o.out, line)) << line << "\n" << o.out;
  const auto none = run({"inverse", "--", "-12", "30"});
  EXPECT_TRUE(has_line(none.out, "−12 ≡ 18 (mod 30) : on calcule avec 18.")) << none.out;
  EXPECT_TRUE(has_line(none.out, "Inverse de −12 modulo 30 : aucune")) << none.out;
  EXPECT_EQ(none.status, 0);
  // Past 2^128 the same reduction: −2^200 ≡ 3 (mod 7).
  const std::string two_200 = arithmp::decimal(Int(1) << 200);
  const auto big = run({"inverse", "--", "-2^200", "7"});
  EXPECT_EQ(big.status, 0);
  // The heading and the final line keep A itself, written out in decimal although it was given as
  // a power; just the calculation moves to its residue 3.
  for (const std::string& line :
       {"Inverse de −" + two_200 + " modulo 7", "−" + two_200 + " ≡ 3 (mod 7) : on calcule avec 3.",
        "Inverse de −" + two_200 + " modulo 7 : 5"})
    EXPECT_TRUE(has_line(big.out, line)) << line << "\n" << big.out;
}

// Consecutive Fibonacci numbers take the longest table: F(180), F(179), then the remainders
// F(178) … F(2) and 0, 180 rows, of which the first and last 50 are shown. By Cassini,
// F(179) · F(181) − F(180)^2 = 1 and F(181) ≡ F(179) (mod F(180)): F(179) is its own inverse.
TEST(Inverse, LongTableKeepsItsEnds) {
  const std::string f179 = "11463113765491467695340528626429782121",
                    f180 = "18547707689471986212190138521399707760";
  const auto o = run({"inverse", f179, f180});
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(has_line(o.out, "  … 80 lignes omises …")) << o.out;
  EXPECT_TRUE(has_line(o.out, "Inverse de " + f179 + " modulo " + f180 + " : " + f179));
  const std::vector<std::string> text = lines(o.out);
  std::size_t rows = 0;
  // A table line is recognised by two leading blanks and a run of three more or less wide blanks
  // inside. The line for the omitted rows also begins with two blanks but has single ones after
  // them, so it is not counted.
  for (const std::string& l : text)
    rows += l.starts_with("  ") && l.find("   ") != std::string::npos;
  EXPECT_EQ(rows, 101u);  // the header and 100 rows
}

TEST(Inverse, RefusesAModulusBelowTwo) {
  // The first two cases leave the wording free; the missing operand fixes the message, which names
  // the absent N.
  expect_refused({"inverse", "3", "1"});
  expect_refused({"inverse", "3", "0"});
  expect_refused({"inverse", "3"}, "modarith: il manque N : « inverse » attend 2 nombres (A N)\n");
}

TEST(Inverse, AgreesWithGpAtRandomSizes) {
  MODARITH_REQUIRE_GP();
  arith64_testing::Random rng{21};
  std::string input;
  std::vector<std::string> expressions;
  for (int i = 0; i < 300; ++i) {
    const Int n = random_int(rng, 2 + static_cast<int>(rng.next() % (gp_bits - 1)));
    // A draws its size apart from N, so it is often the larger one and the command has to reduce
    // it.
    Int a = random_int(rng, 2 + static_cast<int>(rng.next() % (gp_bits - 1)));
    if (i % 5 == 0) a *= 6;  // some that share a factor with an even or a 3-divisible n
    const std::string as = arithmp::decimal(a), ns = arithmp::decimal(n);
    input += as + ' ' + ns + '\n';
    expressions.push_back("if(gcd(" + as + "," + ns + ")==1, lift(Mod(" + as + "," + ns +
                          ")^-1), \"aucune\")");
  }
  const auto o = run({"inverse", "--batch"}, input);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(lines(o.out), modarith_testing::gp_lines(expressions));
}

// Negative A past 2^64 and 2^128, against GMP's own inverse of A itself (not of its residue).
TEST(Inverse, NegativeAOfAnySizeAgainstGmp) {
  arith64_testing::Random rng{22};
  std::string input;
  std::vector<std::string> expected;
  for (int i = 0; i < 200; ++i) {
    // Between 65 and 364 bits, so the absolute value is at least 2^64 in every case.
    const Int a = -random_int(rng, 65 + static_cast<int>(rng.next() % 300));
    // Small moduli, from 2 to 1000001, alternate with ones of up to 301 bits, so that the
    // reduction meets both a short and a long divisor.
    const Int n = i % 2 == 0 ? arithmp::from_u64(2 + rng.next() % 1000000)
                             : random_int(rng, 2 + static_cast<int>(rng.next() % 300));
    input += arithmp::decimal(a) + ' ' + arithmp::decimal(n) + '\n';
    Int x;
    // mpz_invert returns 0 when there is no inverse, and x is then not to be read. On success x is
    // already between 0 and n − 1, even for a negative a, so it compares directly with the
    // command's answer.
    expected.push_back(mpz_invert(x.get_mpz_t(), a.get_mpz_t(), n.get_mpz_t()) != 0
                           ? arithmp::decimal(x)
                           : "aucune");
  }
  const auto o = run({"inverse", "--batch"}, input);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(lines(o.out), expected);
}

// --- crt ---

// The least x >= 0 in every class, or "aucune".
std::string brute_crt(const std::vector<std::pair<u64, u64>>& system) {
  // Solutions repeat with the lcm of the moduli, so trying 0 up to m − 1 is enough to find the
  // least one or to show there is none. For 1 modulo 4 and 3 modulo 6, m is 12 and the search
  // stops at 9.
  u64 m = 1;
  for (const auto& [a, n] : system) m = std::lcm(m, n);
  for (u64 x = 0; x < m; ++x) {
    bool all = true;
    for (const auto& [a, n] : system) all = all && x % n == a % n;
    if (all) return std::to_string(x) + ' ' + std::to_string(m);
  }
  return "aucune";
}

TEST(CrtCommand, EverySmallSystemAgainstBruteForce) {
#ifdef MODARITH_SANITIZED
  const u64 two = 8, three = 4;
#else
  // The systems number (1 + … + 14)^2 = 11025 with two congruences and (1 + … + 7)^3 = 21952 with
  // three; each is then searched up to its lcm, so raising these limits costs time quickly.
  const u64 two = 14, three = 7;
#endif
  std::string input;
  std::vector<std::string> expected;
  // Moduli start at 1, whose congruence constrains nothing but must still be accepted and merged.
  for (u64 n1 = 1; n1 <= two; ++n1)
    for (u64 n2 = 1; n2 <= two; ++n2)
      for (u64 a1 = 0; a1 < n1; ++a1)
        for (u64 a2 = 0; a2 < n2; ++a2) {
          input += std::to_string(a1) + ' ' + std::to_string(n1) + ' ' + std::to_string(a2) + ' ' +
                   std::to_string(n2) + '\n';
          expected.push_back(brute_crt({{a1, n1}, {a2, n2}}));
        }
  // A third congruence is merged into the result of the first two, a step that pairs alone do not
  // reach.
  for (u64 n1 = 1; n1 <= three; ++n1)
    for (u64 n2 = 1; n2 <= three; ++n2)
      for (u64 n3 = 1; n3 <= three; ++n3)
        for (u64 a1 = 0; a1 < n1; ++a1)
          for (u64 a2 = 0; a2 < n2; ++a2)
            for (u64 a3 = 0; a3 < n3; ++a3) {
              input += std::to_string(a1) + ' ' + std::to_string(n1) + ' ' + std::to_string(a2) +
                       ' ' + std::to_string(n2) + ' ' + std::to_string(a3) + ' ' +
                       std::to_string(n3) + '\n';
              expected.push_back(brute_crt({{a1, n1}, {a2, n2}, {a3, n3}}));
            }
  const auto o = run({"crt", "--batch"}, input);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(lines(o.out), expected);
}

// Hand arithmetic: 23 is the classic answer for 2, 3, 2 modulo 3, 5, 7; −1 ≡ 6 (mod 7);
// 9 ≡ 1 (mod 4) and ≡ 3 (mod 6) modulo lcm 12; coprime moduli of 64 bits, where
// 2^64 − 1 ≡ 1 (mod 2^64 − 2) gives x = 1 + (2^64 − 1)(2^64 − 3) = 2^128 − 2^66 + 4 modulo
// (2^64 − 1)(2^64 − 2) = 2^128 − 3 · 2^64 + 2, past 2^64; −2^128 ≡ −1 ≡ 2^64 (mod 2^64 + 1).
TEST(CrtCommand, QuietSolutions) {
  // Modulo 1 the residues 0 and 5 are the same class, hence the answer 0 1. For 1 modulo 4 and 2
  // modulo 6 the gcd is 2 and the difference 1, so there is no solution.
  const Quiet cases[] = {
      {{"crt", "-q", "2", "3", "3", "5", "2", "7"}, "23 105\n"},
      {{"crt", "-q", "--", "-1", "7"}, "6 7\n"},
      {{"crt", "-q", "1", "4", "3", "6"}, "9 12\n"},
      {{"crt", "-q", "1", "4", "2", "6"}, "aucune\n"},
      {{"crt", "-q", "0", "1", "5", "1"}, "0 1\n"},
      {{"crt", "-q", "1", "2^64-1", "0", "2^64-2"},
       "340282366920938463389587631136930004996 340282366920938463408034375210639556610\n"},
      {{"crt", "-q", "--", "-2^128", "2^64+1"}, "18446744073709551616 18446744073709551617\n"},
  };
  for (const Quiet& c : cases) expect_quiet(c);
}

TEST(CrtCommand, ExplainedNamesTheIncompatiblePair) {
  // The first two merge into 5 modulo 12, and the third fails against that: −5 is not a multiple
  // of gcd(12, 6) = 6. The conclusion must still name two of the given congruences, 1 and 3, which
  // disagree modulo gcd(4, 6) = 2.
  const auto o = run({"crt", "1", "4", "2", "3", "0", "6"});
  EXPECT_EQ(o.status, 0);
  const std::vector<std::string> text = lines(o.out);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), "Solution : aucune (congruences 1 et 3 incompatibles)");
  EXPECT_TRUE(has_line(o.out,
                       "  0 − 5 = −5 n'est pas divisible par 6 : ces deux congruences "
                       "sont incompatibles."))
      << o.out;
  const auto solved = run({"crt", "2", "3", "3", "5", "2", "7"});
  // The first two give 8 modulo 15, and one step of 15 reaches 23, which is 2 modulo 7.
  for (const char* line : {"  x = 8 + 15 · 1 ≡ 23 (mod 105)", "  23 = 4 · 5 + 3 ≡ 3 (mod 5)",
                           "Solution : x ≡ 23 (mod 105)"})
    EXPECT_TRUE(has_line(solved.out, line)) << line << "\n" << solved.out;
}

TEST(CrtCommand, RefusesAnOddCountAndAZeroModulus) {
  expect_refused({"crt", "1", "2", "3"},
                 "modarith: « crt » attend des paires A N (x ≡ A (mod N)), au moins une : 3 "
                 "nombres donnés\n");
  expect_refused({"crt"});
  expect_refused({"crt", "1", "0"});
  // A bad line does not end the batch: it keeps its place in the output, the next line is still
  // solved, and the failure shows in the final status.
  const auto o = run({"crt", "--batch"}, "1 2 3\n2 3 3 5\n");
  EXPECT_EQ(lines(o.out).size(), 2u);
  EXPECT_EQ(lines(o.out)[1], "8 15");
  EXPECT_EQ(o.status, 2);
}

TEST(CrtCommand, AgreesWithGpAtRandomSizes) {
  MODARITH_REQUIRE_GP();
  arith64_testing::Random rng{33};
  std::string input;
  std::vector<std::string> expressions;
  for (int i = 0; i < 200; ++i) {
    const int count = 2 + static_cast<int>(rng.next() % 3);
    const Int common = random_int(rng, 2 + static_cast<int>(rng.next() % 40));
    const Int x = random_int(rng, 2 + static_cast<int>(rng.next() % gp_bits));
    std::string line, mods;
    // Every fourth system in negative residues of the same classes, past 2^128 most of the time.
    const bool negative = i % 4 == 0;
    for (int k = 0; k < count; ++k) {
      // Moduli sharing a common factor: the gcd condition matters.
      const Int n = common * random_int(rng, 2 + static_cast<int>(rng.next() % (gp_bits / 4)));
      // Residues of one x most of the time, so that most systems have a solution.
      Int a = random_int(rng, 2 + static_cast<int>(rng.next() % gp_bits));
      // Adding a multiple of n leaves the class of x unchanged but makes the residue larger than
      // its modulus. One time in eight a keeps its unrelated value, and the system may then have
      // no solution.
      if (rng.next() % 8 != 0) a = x + n * random_int(rng, 2 + static_cast<int>(rng.next() % 8));
      // What is subtracted is a multiple of n, so the class stays the same, and it exceeds a, so
      // the result is negative. Adding a to the random factor is what guarantees the sign,
      // whatever the sizes drawn.
      if (negative) a -= n * (random_int(rng, 2 + static_cast<int>(rng.next() % gp_bits)) + a);
      line += (k ? " " : "") + arithmp::decimal(a) + ' ' + arithmp::decimal(n);
      mods += std::string(k ? "," : "") + "Mod(" + arithmp::decimal(a) + "," + arithmp::decimal(n) +
              ")";
    }
    input += line + '\n';
    expressions.push_back("iferr(my(c=chinese([" + mods +
                          "]));Str(lift(c),\" \",c.mod),E,\"aucune\")");
  }
  const auto o = run({"crt", "--batch"}, input);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(lines(o.out), modarith_testing::gp_lines(expressions));
}

// --- isprime ---

TEST(Isprime, QuietVerdicts) {
  // 2^64 − 59 and 2^64 − 1 lie just under the word size and 2^64 + 1 just over it, so both sides
  // of that border are tried. 561 = 3 · 11 · 17 is a Carmichael number, which a plain Fermat test
  // would pass for every base prime to it.
  const Quiet cases[] = {
      {{"isprime", "-q", "2"}, "premier\n"},
      {{"isprime", "-q", "4"}, "composé\n"},
      {{"isprime", "-q", "561"}, "composé\n"},
      {{"isprime", "-q", "2047"}, "composé\n"},  // 23 · 89, a strong pseudoprime to base 2
      {{"isprime", "-q", "2^61-1"}, "premier\n"},
      {{"isprime", "-q", "2^64-59"}, "premier\n"},
      {{"isprime", "-q", "2^64-1"}, "composé\n"},
      {{"isprime", "-q", "(2^61-1)*(2^67-1)"}, "composé\n"},
      {{"isprime", "-q", "2^64+1"}, "composé\n"},  // 274177 · 67280421310721
      // A strong pseudoprime to each of the twelve prime bases up to 37: past 2^64 more bases.
      {{"isprime", "-q", "3317044064679887385961981"}, "composé\n"},
  };
  for (const Quiet& c : cases) expect_quiet(c);
  // A prime past 2^64: proved, or probable when no proof was found.
  const auto o = run({"isprime", "-q", "2^89-1"});
  EXPECT_TRUE(o.out == "premier\n" || o.out == "probable\n") << o.out;
}

// A 200-bit safe prime p = 2q + 1 whose p + 1 has only 27 bits below 2^16 (gp's factor(p + 1,
// 2^16)): neither side factors by trial division, so the proof is APR-CL's.
TEST(Isprime, APrimeWhoseNeighboursDoNotFactorIsProvedByAprcl) {
  const std::string p = "1088599793189467979379201318572481575595049573670716773564203";
  // The quiet verdict must be "premier": unlike for 2^89 − 1 above, "probable" is not accepted
  // here.
  expect_quiet({{"isprime", "-q", p}, "premier\n"});
  const auto o = run({"isprime", p});
  EXPECT_EQ(o.status, 0);
  // The text has to name the method, so this number cannot be swapped for a prime with an easier
  // proof without failing here.
  EXPECT_NE(o.out.find("par le test APR-CL (sommes de Jacobi)"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("ne divise n : n est premier."), std::string::npos) << o.out;
  EXPECT_TRUE(has_line(o.out, p + " : premier")) << o.out;
}

TEST(Isprime, EveryNumberAgainstTrialDivision) {
  std::string input;
  std::vector<std::string> expected;
  for (u64 n = 2; n <= 50 * small_limit; ++n) {
    input += std::to_string(n) + '\n';
    bool prime = true;
    // Trial division up to the square root; 2 and 3 skip the loop and stay prime.
    for (u64 p = 2; p * p <= n; ++p) prime = prime && n % p != 0;
    expected.push_back(prime ? "premier" : "composé");
  }
  const auto o = run({"isprime", "--batch"}, input);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(lines(o.out), expected);
}

// The witness: a factor below 1000 when there is one; otherwise the first base of the strong
// test that fails. 3825123056546413051 = 149491 · 747451 · 34233211 passes the strong test to
// every prime base up to 31; 1000003 · 1000033 fails it at base 2.
TEST(Isprime, WitnessOfACompositeNumber) {
  // The object carries either a factor or a base, according to the kind of witness. 3215031751 has
  // the factor 151, below 1000; the two others have no prime factor that small, so a base is given
  // instead.
  const Quiet cases[] = {
      {{"isprime", "--json", "3215031751"},
       "{\"commande\":\"isprime\",\"n\":\"3215031751\",\"statut\":\"composé\",\"facteur\":"
       "\"151\",\"verifie\":true}\n"},
      {{"isprime", "--json", "1000003*1000033"},
       "{\"commande\":\"isprime\",\"n\":\"1000036000099\",\"statut\":\"composé\",\"base\":\"2\","
       "\"verifie\":true}\n"},
      {{"isprime", "--json", "3825123056546413051"},
       "{\"commande\":\"isprime\",\"n\":\"3825123056546413051\",\"statut\":\"composé\","
       "\"base\":\"37\",\"verifie\":true}\n"},
  };
  for (const Quiet& c : cases) expect_quiet(c);
  // 1000003 · 1000033 − 1 = 2^2 · 250009000024.75…: the sequence ends on 2^(N − 1) ≢ 1.
  const auto o = run({"isprime", "1000003*1000033"});
  EXPECT_TRUE(has_line(o.out, "1000036000099 : composé")) << o.out;
  EXPECT_NE(o.out.find("2 est un témoin, N est composé"), std::string::npos) << o.out;
  // Past 2^64, the certificate: n + 1 = 2^89 for the Mersenne prime 2^89 − 1.
  const auto mersenne = run({"isprime", "2^89-1"});
  EXPECT_NE(mersenne.out.find("un certificat, vérifié à part"), std::string::npos) << mersenne.out;
  EXPECT_TRUE(has_line(mersenne.out, "618970019642690137449562111 : premier")) << mersenne.out;
  const auto prime = run({"isprime", "2^61-1"});
  EXPECT_NE(prime.out.find("aucune exception en dessous de 2^64 : c'est une"), std::string::npos);
  EXPECT_TRUE(has_line(prime.out, "2305843009213693951 : premier")) << prime.out;
}

// a^e mod n for n < 2^32, square and multiply.
u64 power(u64 a, u64 e, u64 n) {
  u64 r = 1 % n;
  for (a %= n; e != 0; e >>= 1, a = a * a % n)
    if (e & 1) r = r * a % n;
  return r;
}

// The liars of every Carmichael number below 10^5 against brute force: every unit is a Fermat
// liar (φ(N) of them), and the Euler–Jacobi and strong liars counted from their definitions.
TEST(Isprime, LiarsOfTheCarmichaelNumbers) {
  std::vector<u64> carmichael;
  // Carmichael numbers are odd, so even n and the factor 2 can be left out.
  for (u64 n = 3; n < 100000; n += 2) {
    // Korselt: composite, squarefree, p − 1 | n − 1 for every prime p | n.
    u64 m = n, primes = 0;
    bool korselt = true;
    for (u64 p = 3; p * p <= m && korselt; p += 2)
      if (m % p == 0) {
        m /= p;
        ++primes;
        // p has just been divided out once, so finding it again means a square factor and rules n
        // out. For 561 the divisors 3 and 11 pass, since 2 and 10 divide 560.
        korselt = m % p != 0 && (n - 1) % (p - 1) == 0;
      }
    // What is left above 1 is a last prime, past the square-root bound: 17 for 561, and 16 divides
    // 560. If the test has already failed, the remainder may be composite, but the flag stays
    // false.
    if (m > 1) ++primes, korselt = korselt && (n - 1) % (m - 1) == 0;
    // A prime n also satisfies the divisibility, with itself as its single factor, so the count of
    // primes is what excludes it.
    if (korselt && primes >= 2) carmichael.push_back(n);
  }
  ASSERT_EQ(carmichael.size(), 16u);
  EXPECT_EQ(carmichael.front(), 561u);
#ifdef MODARITH_SANITIZED
  carmichael.resize(3);
#endif
  for (const u64 n : carmichael) {
    u64 units = 0, euler = 0, strong = 0;
    for (u64 a = 1; a < n; ++a) {
      if (std::gcd(a, n) != 1) continue;
      // On a Carmichael number a^(n − 1) ≡ 1 for every unit, so this one count is also the number
      // of Fermat liars.
      ++units;
      strong += arith64_testing::strong_probable_prime(n, a);
      const u64 half = power(a, (n - 1) / 2, n);
      // (a/n) from the product of Legendre symbols by Euler's criterion at each prime.
      int symbol = 1;
      u64 m = n;
      // n is odd and squarefree, so odd p suffice and each prime contributes once. Since a is a
      // unit, the power is 1 or −1 modulo p, and anything other than 1 counts as −1.
      for (u64 p = 3; m > 1; p += 2)
        if (m % p == 0) {
          m /= p;
          symbol *= power(a, (p - 1) / 2, p) == 1 ? 1 : -1;
        }
      // A symbol of −1 appears as n − 1 among the residues. For a = 2 and n = 561 the symbols at
      // 3, 11 and 17 are −1, −1 and 1, whose product is 1, and 2^280 ≡ 1, so 2 is an Euler–Jacobi
      // liar.
      euler += half == (symbol == 1 ? 1 : n - 1);
    }
    const std::string expected =
        std::to_string(units) + ' ' + std::to_string(euler) + ' ' + std::to_string(strong) + '\n';
    // The three counts are printed in this order: Fermat, Euler–Jacobi, strong.
    expect_quiet({{"isprime", "-q", "--liars", std::to_string(n)}, expected});
  }
  const auto o = run({"isprime", "--liars", "561"});
  // The percentage is taken over the 560 bases from 1 to N − 1, not over the units, and is written
  // with a decimal comma.
  EXPECT_TRUE(has_line(o.out, "  menteurs de Fermat, a^(N − 1) ≡ 1 : 320 (57,14 %)")) << o.out;
  EXPECT_TRUE(has_line(o.out, "Menteurs de 561 : Fermat 320, Euler–Jacobi 80, forts 10")) << o.out;
}

TEST(Isprime, RefusesWhatHasNoLiarsOrNoVerdict) {
  // 10^7 + 1 = 11 · 909091 is odd and composite, so its size is the one ground for refusing it. 0
  // and 1 are neither prime nor composite and get no verdict at all.
  expect_refused({"isprime", "--liars", "563"});     // prime
  expect_refused({"isprime", "--liars", "562"});     // even
  expect_refused({"isprime", "--liars", "10^7+1"});  // too large to count
  expect_refused({"isprime", "1"});
  expect_refused({"isprime", "0"});
}

TEST(Isprime, AgreesWithGpAtRandomSizes) {
  MODARITH_REQUIRE_GP();
  arith64_testing::Random rng{44};
  std::string input;
  std::vector<std::string> expressions;
  for (int i = 0; i < 300; ++i) {
    Int n = random_int(rng, 2 + static_cast<int>(rng.next() % (gp_bits - 1)));
    // mpz_nextprime goes strictly upwards, so n may gain a bit. The expected verdict still comes
    // from gp, not from this call.
    if (i % 3 == 0) mpz_nextprime(n.get_mpz_t(), n.get_mpz_t());  // primes a third of the time
    input += arithmp::decimal(n) + '\n';
    expressions.push_back("if(isprime(" + arithmp::decimal(n) + "),\"premier\",\"composé\")");
  }
  const auto o = run({"isprime", "--batch"}, input);
  EXPECT_EQ(o.status, 0);
  // The replacement cannot hide an error on a composite number: if one were called "probable", it
  // would become "premier" here and differ from gp.
  std::vector<std::string> ours = lines(o.out);
  // Past 2^64, a prime without a proof is "probable".
  for (std::string& v : ours)
    if (v == "probable") v = "premier";
  EXPECT_EQ(ours, modarith_testing::gp_lines(expressions));
}

// The objects, from the hand arithmetic above.
TEST(ToolkitJson, ObjectsCarryTheAnswerAndItsWitnesses) {
  // Integers are written as strings, since many JSON readers would round numbers this large. A
  // missing answer is null, with the gcd that explains it: 6 for −12 and 30, and 2 = gcd(4, 6) for
  // the clash between congruences 1 and 3, counted from 1.
  const Quiet cases[] = {
      {{"inverse", "--json", "17", "30"},
       "{\"commande\":\"inverse\",\"a\":\"17\",\"n\":\"30\",\"inverse\":\"23\",\"pgcd\":\"1\","
       "\"verifie\":true}\n"},
      {{"inverse", "--json", "--", "-12", "30"},
       "{\"commande\":\"inverse\",\"a\":\"-12\",\"n\":\"30\",\"inverse\":null,\"pgcd\":\"6\","
       "\"verifie\":true}\n"},
      {{"inverse", "--json", "--", "-2^200", "7"},
       "{\"commande\":\"inverse\",\"a\":\"-"
       "1606938044258990275541962092341162602522202993782792835301376\",\"n\":\"7\",\"inverse\":"
       "\"5\",\"pgcd\":\"1\",\"verifie\":true}\n"},
      {{"crt", "--json", "--", "-2^128", "2^64+1"},
       "{\"commande\":\"crt\",\"congruences\":[{\"a\":\"-340282366920938463463374607431768211456\","
       "\"n\":\"18446744073709551617\"}],\"x\":\"18446744073709551616\",\"m\":"
       "\"18446744073709551617\",\"verifie\":true}\n"},
      {{"crt", "--json", "2", "3", "3", "5"},
       "{\"commande\":\"crt\",\"congruences\":[{\"a\":\"2\",\"n\":\"3\"},{\"a\":\"3\",\"n\":"
       "\"5\"}],\"x\":\"8\",\"m\":\"15\",\"verifie\":true}\n"},
      {{"crt", "--json", "1", "4", "2", "3", "0", "6"},
       "{\"commande\":\"crt\",\"congruences\":[{\"a\":\"1\",\"n\":\"4\"},{\"a\":\"2\",\"n\":"
       "\"3\"},{\"a\":\"0\",\"n\":\"6\"}],\"x\":null,\"m\":null,\"incompatibles\":[\"1\",\"3\"],"
       "\"pgcd\":\"2\",\"verifie\":true}\n"},
      {{"isprime", "--json", "--liars", "561"},
       "{\"commande\":\"isprime\",\"n\":\"561\",\"fermat\":\"320\",\"euler_jacobi\":\"80\","
       "\"forts\":\"10\",\"verifie\":true}\n"},
  };
  for (const Quiet& c : cases) expect_quiet(c);
}

// --- The checks of the quiet answers, for the fuzzer ---

// Hand arithmetic as above; 2 · 9 ≡ 1 (mod 17); 3215031751 = 151 · 751 · 28351.
TEST(ToolkitAnswerChecks, TakeRightAnswersAndRefuseWrongOnes) {
  // The numbers are given as typed on the command line, powers included, and the answer as the
  // quiet output without its newline.
  struct Case {
    explorer::AnswerCheck check;
    explorer::Numbers numbers;
    std::string answer;
    bool right;
  };
  // The wrong answers each break one rule: a right class that is not reduced (53, or 21 modulo
  // 12), a modulus that is a common multiple but not the least, a missing modulus, "aucune" where
  // an answer exists, or a word outside the command's vocabulary. "probable" is right for 2^89 − 1
  // and wrong for 2^61 − 1.
  const Case cases[] = {
      {explorer::check_inverse_answer, {"17", "30"}, "23", true},
      {explorer::check_inverse_answer, {"-15", "17"}, "9", true},
      {explorer::check_inverse_answer, {"12", "30"}, "aucune", true},
      {explorer::check_inverse_answer, {"17", "30"}, "53", false},  // ≡ 23, not reduced
      {explorer::check_inverse_answer, {"17", "30"}, "aucune", false},
      {explorer::check_inverse_answer, {"12", "30"}, "0", false},
      {explorer::check_inverse_answer, {"3", "2^64+1"}, "-1", false},
      {explorer::check_inverse_answer, {"-2^200", "7"}, "5", true},
      {explorer::check_inverse_answer, {"-2^200", "7"}, "3", false},
      {explorer::check_crt_answer, {"2", "3", "3", "5", "2", "7"}, "23 105", true},
      {explorer::check_crt_answer, {"1", "4", "3", "6"}, "9 12", true},
      {explorer::check_crt_answer, {"1", "4", "3", "6"}, "9 24", false},  // not the lcm
      {explorer::check_crt_answer, {"1", "4", "3", "6"}, "21 12", false},
      {explorer::check_crt_answer, {"1", "4", "2", "6"}, "aucune", true},
      {explorer::check_crt_answer, {"1", "4", "3", "6"}, "aucune", false},
      {explorer::check_crt_answer, {"1", "4", "2", "6"}, "1 12", false},
      {explorer::check_crt_answer, {"1", "4", "3", "6"}, "9", false},
      {explorer::check_crt_answer,
       {"-2^128", "2^64+1"},
       "18446744073709551616 18446744073709551617",
       true},
      {explorer::check_isprime_answer, {"2^61-1"}, "premier", true},
      {explorer::check_isprime_answer, {"2^61-1"}, "probable", false},  // exact below 2^64
      {explorer::check_isprime_answer, {"2^89-1"}, "probable", true},
      {explorer::check_isprime_answer, {"3215031751"}, "composé", true},
      {explorer::check_isprime_answer, {"3215031751"}, "premier", false},
      {explorer::check_isprime_answer, {"3317044064679887385961981"}, "premier", false},
      {explorer::check_isprime_answer, {"2"}, "prime", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.check(c.numbers, c.answer), c.right) << c.numbers[0] << " → « " << c.answer << " »";
}

}  // namespace
