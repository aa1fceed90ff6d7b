// The explained texts of the built program, byte for byte: each query's whole standard output
// and exit status against its file in golden/, whose first line is the query and second the
// status. A file is taken from the program itself, so it proves that a text stays as it was, not
// that it is right: the other tests check the arithmetic.
//
// After a deliberate change of a text, rewrite the files and review the diff:
//   MODARITH_REGENERATE_GOLDEN=1 ctest --test-dir build -R Golden
//   git diff programs/modarith/tests/golden
// Each rewritten file's test then reports itself skipped, naming the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.hpp"

namespace {

using modarith_testing::run_program;
using modarith_testing::RunOptions;

struct Query {
  const char* name;  // the file golden/<name>.txt, and the test's name
  std::vector<std::string> args;
  std::string input;  // standard input, for --batch
};

// Textbook cases, every sample of the README and the manual page, and the paths whose texts can
// change while the answers stay right: the perfect-power search, rho's count after a block that
// overshot, the curves, and the sparse elimination's sizes. Each runs in a few milliseconds and
// is deterministic (rho's seed is 1 unless --seed says otherwise; scan and stats write the same
// bytes on any number of threads).
const Query kQueries[] = {
    {"factor_12", {"factor", "12"}, ""},
    {"factor_1009_pow_5", {"factor", "1009^5"}, ""},
    {"factor_2_pow_64_minus_1", {"factor", "2^64-1"}, ""},
    {"factor_quiet_360", {"factor", "-q", "360"}, ""},
    {"factor_quiet_2_pow_64_minus_1", {"factor", "-q", "2^64-1"}, ""},
    // Two 20-bit primes: rho alone, below 2^40.
    {"factor_rho", {"factor", "1000003*1000033"}, ""},
    // Rho whose block of gcds met both factors at once: the walk steps back one at a time.
    {"factor_rho_backtrack", {"factor", "600011*600529"}, ""},
    // Two 25-bit and two 32-bit primes: a short walk misses, curves split.
    {"factor_ecm_25_bits", {"factor", "33554467*33554393"}, ""},
    {"factor_ecm_32_bits", {"factor", "4294967291*4294967279"}, ""},
    // Beyond 2^64: p − 1 splits 2^67 − 1; a square of a prime below 2^64; the short form; a
    // prime's certificate; a composite part left at the time limit.
    {"factor_2_pow_67_minus_1", {"factor", "2^67-1"}, ""},
    {"factor_3_mersenne_61_squared", {"factor", "3*(2^61-1)^2"}, ""},
    {"factor_quiet_2_pow_101_minus_1", {"factor", "-q", "2^101-1"}, ""},
    // A prime above 2^64 with its certificate (Morrison's test on n + 1 = 2^89).
    {"factor_7_mersenne_89", {"factor", "7*(2^89-1)"}, ""},
    {"factor_incomplete",
     {"factor", "--time-limit", "0.0001", "3*42535295865117309311815945438760013643"},
     ""},
    {"order_3_100", {"order", "3", "100"}, ""},
    {"order_2_7", {"order", "2", "7"}, ""},
    {"order_batch", {"order", "--batch"}, "3 100\n2 10^9+7\n"},
    {"structure_100", {"structure", "100"}, ""},
    {"structure_720720", {"structure", "720720"}, ""},
    {"structure_2_pow_10_3_pow_4_7", {"structure", "2^10*3^4*7"}, ""},
    {"structure_7", {"structure", "7"}, ""},
    {"orders_10", {"orders", "10"}, ""},
    {"orders_100", {"orders", "100"}, ""},
    {"orders_15_cycles", {"orders", "15", "--cycles"}, ""},
    {"primroot_7", {"primroot", "7"}, ""},
    {"primroot_40487_squared", {"primroot", "40487^2"}, ""},
    {"primroot_construct_2_3_pow_20", {"primroot", "--construct", "2*3^20"}, ""},
    {"primroot_all_50", {"primroot", "--all", "50"}, ""},
    {"dlog_2_7_15", {"dlog", "2", "7", "15"}, ""},
    {"dlog_3_7_17", {"dlog", "3", "7", "17"}, ""},
    {"dlog_5_7_10_pow_6_plus_3", {"dlog", "5", "7", "10^6+3"}, ""},
    // A 25-bit prime part: rho.
    {"dlog_5_7_10_pow_12_plus_39", {"dlog", "5", "7", "10^12+39"}, ""},
    // A 58-bit prime part of F_p^*: index calculus and its sparse elimination.
    {"dlog_index_calculus", {"dlog", "3", "1000", "576460752303424907"}, ""},
    {"jacobi_1001_9907", {"jacobi", "1001", "9907"}, ""},
    {"jacobi_7_15", {"jacobi", "7", "15"}, ""},
    {"jacobi_minus_5_12", {"jacobi", "-5", "12"}, ""},
    {"jacobi_6_9", {"jacobi", "6", "9"}, ""},
    {"jacobi_minus_4_16", {"jacobi", "--", "-4", "16"}, ""},
    {"jacobi_2_pow_64_minus_1_2_pow_64_minus_59", {"jacobi", "2^64-1", "2^64-59"}, ""},
    {"jacobi_batch", {"jacobi", "--batch"}, "1001 9907\n-5 12\n7\n"},
    // Tonelli–Shanks, then Cipolla for s = 32; the powers of 2, Hensel and the Chinese remainder
    // theorem; A ≡ 0 and a valuation; p | k in the lifting; no root; a modulus beyond 2^64.
    {"sqrt_10_13", {"sqrt", "10", "13"}, ""},
    {"sqrt_3_2_pow_64_minus_2_pow_32_plus_1", {"sqrt", "3", "2^64-2^32+1"}, ""},
    {"sqrt_4_360", {"sqrt", "4", "360"}, ""},
    {"sqrt_minus_7_2_pow_12", {"sqrt", "--", "-7", "2^12"}, ""},
    {"sqrt_0_27", {"sqrt", "0", "27"}, ""},
    {"sqrt_18_27", {"sqrt", "18", "27"}, ""},
    {"sqrt_count_0_2_pow_40", {"sqrt", "--count", "0", "2^40"}, ""},
    {"root_3_1_81", {"root", "3", "1", "81"}, ""},
    {"root_3_5_91", {"root", "3", "5", "91"}, ""},
    {"root_6_64_997", {"root", "6", "64", "997"}, ""},
    {"root_3_2_11", {"root", "3", "2", "11"}, ""},
    {"sqrt_4_2_pow_89_minus_1", {"sqrt", "4", "2^89-1"}, ""},
    {"inverse_17_30", {"inverse", "17", "30"}, ""},
    {"inverse_minus_12_30", {"inverse", "--", "-12", "30"}, ""},
    {"inverse_2_pow_64_2_pow_64_plus_1", {"inverse", "2^64", "2^64+1"}, ""},
    {"crt_2_3_3_5_2_7", {"crt", "2", "3", "3", "5", "2", "7"}, ""},
    {"crt_1_4_3_6", {"crt", "1", "4", "3", "6"}, ""},
    {"crt_none", {"crt", "1", "4", "2", "3", "0", "6"}, ""},
    {"crt_batch", {"crt", "--batch"}, "2 3 3 5 2 7\n1 4 2 6\n1 2 3\n"},
    {"isprime_561", {"isprime", "561"}, ""},
    {"isprime_97", {"isprime", "97"}, ""},
    {"isprime_2_pow_61_minus_1", {"isprime", "2^61-1"}, ""},
    // No factor below 1000, and base 2 a witness.
    {"isprime_1000003_1000033", {"isprime", "1000003*1000033"}, ""},
    {"isprime_liars_561", {"isprime", "--liars", "561"}, ""},
    // n + 1 = 2^89: a certificate of one node.
    {"isprime_2_pow_89_minus_1", {"isprime", "2^89-1"}, ""},
    {"scan_2670_2673", {"scan", "2670", "2673"}, ""},
    {"scan_1_3000", {"scan", "1", "3000"}, ""},
    {"scan_records_1_3000", {"scan", "--records", "1", "3000"}, ""},
    {"scan_records_quiet_1_3000", {"scan", "--records", "-q", "1", "3000"}, ""},
    {"scan_csv_1_3000", {"scan", "--csv", "1", "3000"}, ""},
    {"scan_quiet_1_3000", {"scan", "-q", "1", "3000"}, ""},
    {"scan_summary_1_3000", {"scan", "--summary", "1", "3000"}, ""},
    {"scan_summary_quiet_1_1000", {"scan", "--summary", "-q", "1", "1000"}, ""},
    {"scan_summary_quiet_1001_2000", {"scan", "--summary", "-q", "1001", "2000"}, ""},
    {"scan_summary_quiet_1_2000", {"scan", "--summary", "-q", "1", "2000"}, ""},
    {"stats_1000", {"stats", "1000"}, ""},
    {"stats_10_pow_5", {"stats", "10^5"}, ""},
    {"stats_csv_1000", {"stats", "--csv", "1000"}, ""},
    {"stats_quiet_1000", {"stats", "-q", "1000"}, ""},
};

// The query as a user types it, first line of its file.
std::string query_line(const Query& q);

void PrintTo(const Query& q, std::ostream* os) {
  *os << query_line(q);
}

std::string query_line(const Query& q) {
  std::string line = "$ ";
  if (!q.input.empty()) {
    line += "printf '";
    for (char c : q.input) line += c == '\n' ? std::string("\\n") : std::string(1, c);
    line += "' | ";
  }
  line += "modarith";
  for (const std::string& a : q.args) line += " " + a;
  return line;
}

std::string golden_path(const Query& q) {
  return std::string(GOLDEN_DIR) + "/" + q.name + ".txt";
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Where two texts first differ: the line's number and both versions of it.
std::string first_difference(const std::string& want, const std::string& got) {
  std::istringstream w(want), g(got);
  std::string wl, gl;
  for (int line = 1;; ++line) {
    const bool more_w = static_cast<bool>(std::getline(w, wl));
    const bool more_g = static_cast<bool>(std::getline(g, gl));
    if (!more_w && !more_g) return "the texts differ only in their last newline";
    if (!more_w || !more_g || wl != gl) {
      return "first difference at line " + std::to_string(line) +
             ":\n  recorded: " + (more_w ? wl : "(end of text)") +
             "\n  now:      " + (more_g ? gl : "(end of text)");
    }
  }
}

class Golden : public ::testing::TestWithParam<Query> {};

TEST_P(Golden, ExplainedTextIsUnchanged) {
  const Query& q = GetParam();
  unsetenv("COLUMNS");  // the texts at the default width, 80 columns
  RunOptions options;
  options.args = q.args;
  options.input = q.input;
  const auto r = run_program(PROGRAM, options);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.err, "");
  const std::string now = query_line(q) + "\nexit " + std::to_string(r.exit_code) + "\n" + r.out;

  const std::string path = golden_path(q);
  const std::optional<std::string> recorded = read_file(path);
  const char* regenerate = std::getenv("MODARITH_REGENERATE_GOLDEN");
  if (regenerate != nullptr && std::string(regenerate) == "1") {
    if (recorded == now) return;
    std::ofstream(path, std::ios::binary) << now;
    GTEST_SKIP() << "rewrote " << path;
  }
  ASSERT_TRUE(recorded.has_value()) << path << " is missing; MODARITH_REGENERATE_GOLDEN=1 makes it";
  if (*recorded != now) ADD_FAILURE() << path << ": " << first_difference(*recorded, now);
}

std::string query_name(const ::testing::TestParamInfo<Query>& query) {
  return query.param.name;
}

INSTANTIATE_TEST_SUITE_P(Queries, Golden, ::testing::ValuesIn(kQueries), query_name);

}  // namespace
