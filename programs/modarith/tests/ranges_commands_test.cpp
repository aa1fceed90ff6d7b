// scan and stats through the command line, in memory: exact quiet forms and CSV, the lines and
// their record marks against the textbook formulas, the same bytes for any number of threads,
// errors, gp on a window near 10^12, and summaries whose blocks tie or whose sums pass 2^64.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "arith64/montgomery.hpp"
#include "explorer_run.hpp"
#include "gp.hpp"
#include "range_commands.hpp"

namespace {

using u64 = std::uint64_t;
using arith64::u128;
using explorer_test::Outcome;
using explorer_test::run_with;

using explorer_test::run;

#ifdef MODARITH_SANITIZED
constexpr u64 kSweep = 3000;
#else
constexpr u64 kSweep = 10000;
#endif

// φ and λ by trial division and the textbook formulas.
std::pair<u64, u64> phi_lambda(u64 n) {
  u64 phi = 1, lambda = 1;
  for (u64 p = 2; n > 1; ++p) {
    if (p * p > n) p = n;
    if (n % p != 0) continue;
    u64 pe = 1;
    for (n /= p; n % p == 0; n /= p) pe *= p;
    u64 part = pe * (p - 1);
    phi *= part;
    if (p == 2 && pe >= 4) part /= 2;
    lambda = std::lcm(lambda, part);
  }
  return {phi, lambda};
}

// The expected output of `scan A B` in each form, built from the formulas.
std::string expected_scan(u64 a, u64 b, const std::string& form) {
  std::string text;
  if (form == "lines")
    text = "φ(n), λ(n) et q = φ(n)/λ(n) pour " + std::to_string(a) + " ≤ n ≤ " + std::to_string(b) +
           " ; ***** marque un nouveau record de q\n";
  if (form == "csv") text = "n,phi,lambda,q\n";
  u64 record = 1, record_n = 0, noncyclic = 0;
  for (u64 n = a; n <= b; ++n) {
    const auto [phi, lambda] = phi_lambda(n);
    const u64 q = phi / lambda;
    const bool is_record = q > record;
    if (is_record) record = q, record_n = n;
    noncyclic += q > 1;
    const std::string s = std::to_string(n), f = std::to_string(phi), l = std::to_string(lambda),
                      qs = std::to_string(q);
    const std::string line =
        "U(" + s + ") : φ = " + f + ", λ = " + l + (q == 1 ? ", cyclique" : ", q = " + qs);
    if (form == "csv") text += s + "," + f + "," + l + "," + qs + "\n";
    if (form == "quiet") text += s + " " + f + " " + l + " " + qs + "\n";
    if (form == "lines") text += line + (is_record ? " *****" : "") + "\n";
    if (form == "records" && is_record) text += line + "\n";
    if (form == "quiet records" && is_record) text += s + " " + f + " " + l + " " + qs + "\n";
  }
  if (form == "lines") {
    text += "Groupes non cycliques : " + std::to_string(noncyclic) + " sur " +
            std::to_string(b - a + 1);
    if (record_n != 0)
      text += " ; dernier record : q = " + std::to_string(record) +
              " en n = " + std::to_string(record_n);
    text += "\n";
  }
  return text;
}

TEST(Scan, EveryFormMatchesTheFormulas) {
  struct Case {
    std::vector<std::string> options;
    std::string form;
  };
  const Case cases[] = {{{}, "lines"},
                        {{"-q"}, "quiet"},
                        {{"--csv"}, "csv"},
                        {{"--records"}, "records"},
                        {{"--records", "-q"}, "quiet records"}};
  struct Window {
    u64 a, b;
  };
  for (Window w : {Window{1, kSweep}, Window{2670, 9169}, Window{999990, 1000010}}) {
    for (const Case& c : cases) {
      std::vector<std::string> args = {"scan", std::to_string(w.a), std::to_string(w.b)};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const Outcome o = run(args);
      EXPECT_EQ(o.out, expected_scan(w.a, w.b, c.form)) << c.form << " from " << w.a;
      EXPECT_EQ(o.err, "");
      EXPECT_EQ(o.status, 0);
    }
  }
}

TEST(Scan, LinesOfTheFixedWindowAgreeWithTheFixedScan) {
  // As noncyclic_scan finds them: U(2670) has 704 elements and maximal order 88; the last
  // record of its window is q = 216 at n = 9139.
  const Outcome o = run({"scan", "2670", "9169"});
  EXPECT_NE(o.out.find("\nU(2670) : φ = 704, λ = 88, q = 8 *****\n"), std::string::npos);
  EXPECT_NE(o.out.find("\nU(2671) : φ = 2670, λ = 2670, cyclique\n"), std::string::npos);
  EXPECT_NE(o.out.find("dernier record : q = 216 en n = 9139\n"), std::string::npos);
}

TEST(Scan, QuietSummaries) {
  struct Case {
    std::string a, b, line;
  };
  const Case cases[] = {
      // PARI/GP over 1 … 10^6: eulerphi and znstar(n).cyc[1].
      {"1", "10^6", "879576 303963552392 101550794084 10368 959595\n"},
      {"1", "1", "0 1 1 1 1\n"},
      {"1", "7", "0 18 18 1 1\n"},
      {"8", "8", "1 4 2 2 8\n"},
      {"24", "40", "9 318 242 4 24\n"},
  };
  for (const Case& c : cases) {
    const Outcome o = run({"scan", "-q", "--summary", c.a, c.b});
    EXPECT_EQ(o.out, c.line) << c.a << " … " << c.b;
    EXPECT_EQ(o.status, 0);
  }
  const Outcome o = run({"scan", "--summary", "1", "10^6"});
  EXPECT_EQ(o.out,
            "U(n) pour 1 ≤ n ≤ 1000000 (1000000 nombres)\n"
            "  groupes non cycliques : 879576\n"
            "  Σ φ(n) = 303963552392\n"
            "  Σ λ(n) = 101550794084\n"
            "  plus grand q = φ(n)/λ(n) : 10368, atteint d'abord en n = 959595\n");
  // One modulus, one "nombre": U(9) is cyclic of order 6.
  EXPECT_EQ(run({"scan", "--summary", "9", "9"}).out,
            "U(n) pour 9 ≤ n ≤ 9 (1 nombre)\n"
            "  groupes non cycliques : 0\n"
            "  Σ φ(n) = 6\n"
            "  Σ λ(n) = 6\n"
            "  plus grand q = φ(n)/λ(n) : 1, atteint d'abord en n = 9\n");
}

TEST(Scan, SummaryOfAWindowNearTenToTheTwelfthMatchesGp) {
  MODARITH_REQUIRE_GP();
  const u64 a = 1000000000000 - 5000, b = a + 9999;
  const auto lines = modarith_testing::gp_lines(
      {"my(c = 0, sp = 0, sl = 0, qm = 0, qn = 0); for(n = " + std::to_string(a) + ", " +
       std::to_string(b) +
       ", my(p = eulerphi(n), l = vecmax(concat(znstar(n).cyc, [1]))); sp += p; sl += l; "
       "c += (p != l); if(p / l > qm, qm = p / l; qn = n)); Strprintf(\"%d %d %d %d %d\", c, "
       "sp, sl, qm, qn)"});
  ASSERT_EQ(lines.size(), 1u);
  const Outcome o = run({"scan", "-q", "--summary", std::to_string(a), std::to_string(b)});
  EXPECT_EQ(o.out, lines[0] + "\n");
}

// 281155 … 412226 is exactly two blocks of the summary's 65536 numbers, and each reaches the
// largest q, 5184: at 319865 in the first, at 411255 in the second. The first n must win,
// whichever block's thread ends first.
TEST(Scan, SummaryTieAcrossBlocksKeepsTheFirstN) {
  const u64 a = 281155, b = 412226;
  u64 noncyclic = 0, phi_sum = 0, lambda_sum = 0, q_max = 0, first = 0, last = 0;
  for (u64 n = a; n <= b; ++n) {
    const auto [phi, lambda] = phi_lambda(n);
    noncyclic += phi != lambda;
    phi_sum += phi;
    lambda_sum += lambda;
    const u64 q = phi / lambda;
    if (q > q_max) q_max = q, first = n;
    if (q == q_max) last = n;
  }
  ASSERT_LT(first, a + 65536);
  ASSERT_GE(last, a + 65536);
  EXPECT_EQ(last, 411255u);
  const std::string expected = std::to_string(noncyclic) + " " + std::to_string(phi_sum) + " " +
                               std::to_string(lambda_sum) + " " + std::to_string(q_max) + " " +
                               std::to_string(first) + "\n";
  EXPECT_EQ(expected, "115349 27625067122 9507265998 5184 319865\n");
  for (const char* threads : {"1", "2", "7"}) {
    const Outcome o =
        run({"scan", "-q", "--summary", "-j", threads, std::to_string(a), std::to_string(b)});
    EXPECT_EQ(o.out, expected) << threads << " threads";
    EXPECT_EQ(o.status, 0);
  }
}

std::string decimal(u128 v) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return digits;
}

// Σφ(n) over the last 2^25 numbers below 2^40, by a segmented sieve of φ alone.
u128 phi_sum_by_sieve(u64 a, u64 b) {
  constexpr u64 kPrimesBelow = u64{1} << 20;  // √(2^40)
  std::vector<std::uint8_t> composite(kPrimesBelow, 0);
  std::vector<u64> primes;
  for (u64 p = 2; p < kPrimesBelow; ++p) {
    if (composite[p]) continue;
    primes.push_back(p);
    for (u64 k = p * p; k < kPrimesBelow; k += p) composite[k] = 1;
  }
  constexpr u64 kSegment = u64{1} << 20;
  std::vector<u64> rest(kSegment), phi(kSegment);
  u128 sum = 0;
  for (u64 lo = a; lo <= b; lo += kSegment) {
    const u64 count = std::min(kSegment, b - lo + 1);
    for (u64 i = 0; i < count; ++i) rest[i] = phi[i] = lo + i;
    for (u64 p : primes) {
      for (u64 i = (p - lo % p) % p; i < count; i += p) {
        phi[i] = phi[i] / p * (p - 1);
        do rest[i] /= p;
        while (rest[i] % p == 0);
      }
    }
    for (u64 i = 0; i < count; ++i) {
      if (rest[i] > 1) phi[i] = phi[i] / rest[i] * (rest[i] - 1);
      sum += phi[i];
    }
  }
  return sum;
}

// Σφ passes 2^64 over these 2^25 numbers: the sums are held in 128 bits.
TEST(Scan, SummarySumsPassTwoToTheSixtyFourth) {
  const u64 a = 1099478073344, b = 1099511627775;  // 2^40 − 2^25 … 2^40 − 1
  const std::string phi_sum = decimal(phi_sum_by_sieve(a, b));
  EXPECT_EQ(phi_sum, "22428208738557948264");
  const Outcome o = run({"scan", "-q", "--summary", std::to_string(a), std::to_string(b)});
  ASSERT_EQ(o.status, 0);
  std::istringstream fields(o.out);
  std::string count, sum;
  fields >> count >> sum;
  EXPECT_EQ(sum, phi_sum) << o.out;
}

TEST(Scan, SameBytesForOneTwoAndSevenThreads) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"scan", "1", "60000"},
        std::vector<std::string>{"scan", "--records", "1", "2*10^6"},
        std::vector<std::string>{"scan", "--csv", "10^9", "10^9+40000"},
        std::vector<std::string>{"scan", "-q", "--summary", "1", "2*10^6"}}) {
    args.push_back("-j");
    args.push_back("1");
    const Outcome one = run(args);
    ASSERT_EQ(one.status, 0);
    for (const char* threads : {"2", "7"}) {
      args.back() = threads;
      const Outcome many = run(args);
      EXPECT_EQ(many.out, one.out) << args[1] << " with " << threads << " threads";
      EXPECT_EQ(many.status, 0);
    }
  }
}

TEST(RangeCommands, BadInputIsOneFrenchLineAndStatus2) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"scan", "5", "3"}, "modarith: A = 5 > B = 3 : l'intervalle A … B est vide\n"},
      {{"scan", "0", "3"}, "modarith: A = 0 : hors de l'intervalle permis, 1 ≤ A ≤ 2^40 − 1\n"},
      {{"scan", "1", "2^40"},
       "modarith: B = « 2^40 » = 1099511627776 : hors de l'intervalle permis, 1 ≤ B ≤ 2^40 − "
       "1\n"},
      {{"scan", "1", "2^40-1"},
       "modarith: A … B compte 1099511627775 nombres : plus de 10^8 lignes ; --summary ou "
       "--records les résument, --force les écrit toutes\n"},
      {{"scan", "--csv", "1", "10^8+1"},
       "modarith: A … B compte 100000001 nombres : plus de 10^8 lignes ; --summary ou "
       "--records les résument, --force les écrit toutes\n"},
      {{"scan", "--summary", "--csv", "1", "10"},
       "modarith: --summary ne se combine ni avec --records ni avec --csv\n"},
      {{"stats", "2"}, "modarith: X = 2 : hors de l'intervalle permis, 3 ≤ X ≤ 2^40 − 1\n"},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.args);
    EXPECT_EQ(o.err, c.err) << c.args[1];
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.status, 2);
  }
  // Malformed numbers and options: one line naming the fault.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"scan", "1", "12x"}, std::vector<std::string>{"stats", "(10"},
        std::vector<std::string>{"stats", "-j", "0", "100"},
        std::vector<std::string>{"scan", "-j", "deux", "1", "9"},
        std::vector<std::string>{"scan", "1"}}) {
    const Outcome o = run(args);
    EXPECT_EQ(o.out, "") << args.back();
    EXPECT_EQ(o.status, 2) << args.back();
    ASSERT_FALSE(o.err.empty());
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    EXPECT_EQ(o.err.rfind("modarith: ", 0), 0u) << o.err;
  }
}

// The checks of scan and stats on their own: they accept the right answers and reject wrong ones.
TEST(RangeChecks, RejectWrongAnswers) {
  using explorer::check_phi_lambda;
  // 12 = 2^2 · 3: φ = 4, λ = 2; λ(8) = 2 < φ(8) = 4; 2^40 − 1 = 3 · 5^2 · 11 · 17 · 31 · 41 · 61681
  // (gp's eulerphi and znstar).
  EXPECT_TRUE(check_phi_lambda(1, 1, 1));
  EXPECT_TRUE(check_phi_lambda(12, 4, 2));
  EXPECT_TRUE(check_phi_lambda(8, 4, 2));
  EXPECT_TRUE(check_phi_lambda(1099511627775, 473702400000, 61680));
  EXPECT_FALSE(check_phi_lambda(12, 4, 4));
  EXPECT_FALSE(check_phi_lambda(12, 2, 2));
  EXPECT_FALSE(check_phi_lambda(8, 4, 4));
  EXPECT_FALSE(check_phi_lambda(1099511627775, 473702400000, 123360));

  // Bit k of artin: whether the k-th of 2, 3, 5, 6, 7, 10 is a primitive root (gp's znorder).
  struct Case {
    u64 p, g;
    unsigned char artin;
    bool ok;
  };
  const Case cases[] = {
      {3, 2, 0b000101, true},   // bits: 2 and 5
      {7, 3, 0b100110, true},   // 3, 5 and 10
      {23, 5, 0b110100, true},  // 5, 7 and 10
      {7, 5, 0b100110, false},  // 3 < 5 is a root
      {7, 2, 0b100110, false},  // 2 has order 3
      {7, 7, 0b100110, false},  // not below p
      {7, 3, 0b100111, false},  // 2 marked a root
      {7, 3, 0b000110, false},  // 10 not marked
      {9, 2, 0b000101, false},  // 9 is no prime
      // Either side of 2^32, where the products change width, and near 2^40.
      {4294967291, 2, 0b101001, true},       // 2, 6 and 10
      {4294967291, 2, 0b101000, false},      // 2 not marked
      {4294967311, 3, 0b000010, true},       // 3 alone
      {4294967311, 2, 0b000010, false},      // 2 is not a root
      {1099511627689, 13, 0b000000, true},   // none of the six
      {1099511627689, 11, 0b000000, false},  // 11 is not a root
  };
  for (const Case& c : cases)
    EXPECT_EQ(explorer::check_smallest_root(c.p, c.g, c.artin), c.ok) << c.p << ", g = " << c.g;
}

// A wrong answer planted in the sieve's results is caught by the checks, marked " *** FAUX ***"
// where it shows, and the status is 3.
TEST(RangeChecks, APlantedWrongAnswerIsMarkedAndGivesStatus3) {
  const std::string head =
      "φ(n), λ(n) et q = φ(n)/λ(n) pour 10 ≤ n ≤ 12 ; ***** marque un nouveau record de q\n";
  struct Case {
    std::vector<std::string> args;
    explorer::PlantedAnswer planted;
    std::string out;
  };
  // U(10), U(11), U(12): φ = 4, 10, 4 and λ = 4, 10, 2. Below 20 the smallest roots are 2 for
  // 3, 5, 11, 13, 19 and 3 for 7, 17; 6 is a root of 13, but 2 is a smaller one.
  const Case cases[] = {
      // The first n of a block is always checked.
      {{"scan", "10", "12"},
       {10, 6, 6, 0},
       head + "U(10) : φ = 6, λ = 6, cyclique *** FAUX ***\n"
              "U(11) : φ = 10, λ = 10, cyclique\n"
              "U(12) : φ = 4, λ = 2, q = 2 *****\n"
              "Groupes non cycliques : 1 sur 3 ; dernier record : q = 2 en n = 12\n"},
      // The first n, a false record too: its line carries the mark of a record and one marker.
      {{"scan", "10", "12"},
       {10, 4, 2, 0},
       head + "U(10) : φ = 4, λ = 2, q = 2 ***** *** FAUX ***\n"
              "U(11) : φ = 10, λ = 10, cyclique\n"
              "U(12) : φ = 4, λ = 2, q = 2\n"
              // The count is the sieve's own, as in the summaries below.
              "Groupes non cycliques : 1 sur 3 ; dernier record : q = 2 en n = 10\n"},
      {{"scan", "--csv", "10", "12"},
       {10, 4, 2, 0},
       "n,phi,lambda,q\n10,4,2,2 *** FAUX ***\n11,10,10,1\n12,4,2,2\n"},
      // So is every record: a false one at 11 takes 12's place.
      {{"scan", "10", "12"},
       {11, 10, 5, 0},
       head + "U(10) : φ = 4, λ = 4, cyclique\n"
              "U(11) : φ = 10, λ = 5, q = 2 ***** *** FAUX ***\n"
              "U(12) : φ = 4, λ = 2, q = 2\n"
              "Groupes non cycliques : 1 sur 3 ; dernier record : q = 2 en n = 11\n"},
      {{"scan", "--records", "-q", "10", "12"}, {11, 10, 5, 0}, "11 10 5 2 *** FAUX ***\n"},
      // The sums are the sieve's own; the check of 10 sees the planted values.
      {{"scan", "--summary", "10", "12"},
       {10, 6, 6, 0},
       "U(n) pour 10 ≤ n ≤ 12 (3 nombres)\n"
       "  groupes non cycliques : 1\n"
       "  Σ φ(n) = 18\n"
       "  Σ λ(n) = 16\n"
       "  plus grand q = φ(n)/λ(n) : 2, atteint d'abord en n = 12 *** FAUX ***\n"},
      // A root larger than every earlier one is checked.
      {{"stats", "-q", "20"}, {13, 0, 0, 6}, "2 4\n3 2\n6 1\n *** FAUX ***\n"},
      {{"stats", "--csv", "20"},
       {13, 0, 0, 6},
       "root,count,proportion\n2,4,0.571429\n3,2,0.285714\n6,1,0.142857\n *** FAUX ***\n"},
  };
  for (const Case& c : cases) {
    const auto planted = [&](CLI::App& app, explorer::Session& session) {
      explorer::add_scan_command(app, session, c.planted);
      explorer::add_stats_command(app, session, c.planted);
    };
    const Outcome o = run_with(planted, c.args);
    EXPECT_EQ(o.out, c.out) << c.args[1];
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, explorer::exit_check_failed) << c.args[1];
  }
  const auto planted = [](CLI::App& app, explorer::Session& session) {
    explorer::add_stats_command(app, session, {13, 0, 0, 6});
  };
  const Outcome o = run_with(planted, {"stats", "20"});
  EXPECT_NE(o.out.find("\nNombres premiers comptés : 7 *** FAUX ***\n"), std::string::npos)
      << o.out;
  EXPECT_EQ(o.status, explorer::exit_check_failed);
}

// The smallest primitive root of p by the orders of 2, 3, … found by successive products.
u64 smallest_root(u64 p) {
  for (u64 g = 2;; ++g) {
    u64 x = g % p, k = 1;
    while (x != 1) x = x * g % p, ++k;
    if (k == p - 1) return g;
  }
}

bool is_prime(u64 n) {
  if (n < 2) return false;
  for (u64 d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

TEST(Stats, QuietAndCsvMatchSuccessiveProducts) {
  for (u64 x : {u64{3}, u64{4}, u64{20}, u64{1000}, kSweep}) {
    std::map<u64, u64> counts;
    u64 primes = 0;
    for (u64 p = 3; p < x; ++p)
      if (is_prime(p)) ++counts[smallest_root(p)], ++primes;
    std::string quiet, csv = "root,count,proportion\n";
    for (auto [g, c] : counts) {
      quiet += std::to_string(g) + " " + std::to_string(c) + "\n";
      char proportion[32];
      std::snprintf(proportion, sizeof proportion, "%.6f", static_cast<double>(c) / primes);
      csv += std::to_string(g) + "," + std::to_string(c) + "," + proportion + "\n";
    }
    const Outcome q = run({"stats", "-q", std::to_string(x)});
    EXPECT_EQ(q.out, quiet) << x;
    EXPECT_EQ(q.status, 0);
    const Outcome c = run({"stats", "--csv", std::to_string(x)});
    EXPECT_EQ(c.out, csv) << x;
    EXPECT_EQ(c.status, 0);
  }
  EXPECT_EQ(run({"stats", "--csv", "20"}).out,
            "root,count,proportion\n2,5,0.714286\n3,2,0.285714\n");
}

TEST(Stats, TheExplainedText) {
  setenv("COLUMNS", "60", 1);
  const Outcome o = run({"stats", "1000"});
  unsetenv("COLUMNS");
  EXPECT_EQ(o.status, 0);
  const std::string& t = o.out;
  EXPECT_EQ(t.rfind("Plus petites racines primitives des nombres premiers impairs p < 1000\n\n"
                    "Nombres premiers comptés : 167\n\n"
                    "racine  nombre  proportion\n"
                    "     2      67    0,401198\n",
                    0),
            0u);
  // 409 is the first prime whose smallest primitive root is 21, the largest below 1000.
  EXPECT_NE(
      t.find("\nLa plus grande des plus petites racines : 21, atteinte d'abord pour p = 409\n"),
      std::string::npos);
  // Artin's rows: 2 is a primitive root of 67 of the 167 odd primes, 5 of 72 of the 166 that 5
  // does not divide (gp's znorder), and 5's density carries the factor 20/19.
  EXPECT_NE(t.find("\n   2      0,401198          0,373956   +0,027242\n"), std::string::npos);
  EXPECT_NE(t.find("\n   5      0,433735          0,393638   +0,040097\n"), std::string::npos);
  // Bars: 2's, the longest, fills the width but its last column, where some terminals would
  // wrap (when standard output is not a terminal, whose own width would win).
  if (!isatty(1)) {
    const std::size_t at = t.find("\n     2 █");
    ASSERT_NE(at, std::string::npos);
    const std::string line = t.substr(at + 1, t.find('\n', at + 1) - at - 1);
    std::size_t columns = 0;
    for (char c : line) columns += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    EXPECT_EQ(columns, 59u) << line;
  }
}

// A root of one prime among 9591 still shows a bar: 38 is the smallest root of one odd prime
// below 10^5 (gp's znprimroot), while 2 is that of thousands.
TEST(Stats, ARareRootStillHasABar) {
  const std::string t = run({"stats", "10^5"}).out;
  EXPECT_NE(t.find("\n    38 ▏ 1\n"), std::string::npos) << t;
}

// Below 4 only p = 3 is counted, and 3 divides 3 and 6: they have no share, which is not 0.
TEST(Stats, AnArtinBaseWithNoPrimeCountedHasNoShare) {
  const std::string t = run({"stats", "4"}).out;
  EXPECT_NE(t.find("\n   2      1,000000          0,373956   +0,626044\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\n   3             —          0,373956           —\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\n   6             —          0,373956           —\n"), std::string::npos) << t;
}

std::size_t columns_of(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return n;
}

// The help's paragraphs are wrapped to 80 columns (where a line breaks is wrap_text's, tested
// on its own), never inside a quotation or before French punctuation. And -q is one line per
// result here, not one line in all.
TEST(RangeCommands, HelpParagraphsAreWrappedAtTheWidth) {
  for (const char* command : {"scan", "stats"}) {
    const Outcome o = run({command, "--help"});
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.out.find("sur une ligne"), std::string::npos) << o.out;
    std::istringstream s(o.out);
    for (std::string line; std::getline(s, line);) {
      EXPECT_LE(columns_of(line), 80u) << line;
      EXPECT_FALSE(line.ends_with(" «") || line.starts_with("» ") || line.starts_with("; ") ||
                   line.starts_with(": "))
          << command << ": " << line;
    }
  }
}

TEST(Stats, SameBytesForOneTwoAndSevenThreads) {
  const std::string x = "3*10^6";
  const Outcome one = run({"stats", "-j", "1", x});
  ASSERT_EQ(one.status, 0);
  for (const char* threads : {"2", "7"}) {
    const Outcome many = run({"stats", "-j", threads, x});
    EXPECT_EQ(many.out, one.out) << threads << " threads";
  }
}

}  // namespace
