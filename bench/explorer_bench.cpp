// The explorer beside PARI/GP on the same questions, each side in one process over one batch:
// 10^5 orders modulo random N < 2^63, and the factorisation of 10^4 products of a 31-bit and a
// 32-bit prime; then the start of one `modarith order -q` against an empty C program. Prints
// both times and their ratio; checks that the two sides agree.
//
//   explorer_bench --modarith PATH --empty PATH [--orders N] [--products N] [--starts N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "arith64/prime.hpp"
#include "gp_script.hpp"
#include "median.hpp"
#include "process.hpp"
#include "timed_run.hpp"

namespace {

using modarith_bench::Timed;
using modarith_bench::timed_gp;
using modarith_bench::timed_run;
using modarith_testing::median;

struct Comparison {
  double modarith = 0, gp = 0;
  std::vector<std::string> mine, theirs;
  std::size_t disagreements = 0;
};

// `modarith <command> --batch` on queries beside one gp process on script: both timed, both
// answers kept, the disagreements left to count.
Comparison side_by_side(const std::string& modarith, const char* command,
                        const std::string& queries, const std::string& script) {
  Timed ours = timed_run({modarith, command, "--batch"}, queries);
  Timed gp = timed_gp(script);
  return {ours.seconds, gp.seconds, std::move(ours.lines), std::move(gp.lines), 0};
}

void report(const char* what, const Comparison& c, double target) {
  std::printf("%-44s modarith %8.3f s   gp %8.3f s   ratio %.3f (target <= %.3f)%s\n", what,
              c.modarith, c.gp, c.modarith / c.gp, target,
              c.disagreements == 0 ? "" : "   ANSWERS DIFFER");
  if (c.disagreements != 0) std::printf("  %zu answers differ\n", c.disagreements);
}

Comparison orders(const std::string& modarith, int count) {
  std::mt19937_64 rng(20261222);
  std::string queries, script = "default(colors,\"no\");\n";
  for (int i = 0; i < count; ++i) {
    std::uint64_t n = 0, a = 0;
    while (n < 3) n = rng() >> 1;  // N < 2^63
    do a = rng() % n;
    while (std::gcd(a, n) != 1);
    queries += std::to_string(a) + ' ' + std::to_string(n) + '\n';
    script += "print(znorder(Mod(" + std::to_string(a) + "," + std::to_string(n) + ")));\n";
  }
  Comparison c = side_by_side(modarith, "order", queries, script);
  const auto &mine = c.mine, &theirs = c.theirs;
  c.disagreements = mine.size() == theirs.size() ? 0 : std::max(mine.size(), theirs.size());
  for (std::size_t i = 0; i < std::min(mine.size(), theirs.size()); ++i)
    c.disagreements += mine[i] != theirs[i];
  return c;
}

std::uint64_t random_prime(std::mt19937_64& rng, int bits) {
  for (;;) {
    std::uint64_t p = (rng() >> (64 - bits)) | (1ULL << (bits - 1)) | 1;
    if (arith64::is_prime(p)) return p;
  }
}

Comparison products(const std::string& modarith, int count) {
  std::mt19937_64 rng(31 * 32);
  std::string queries, script = "default(colors,\"no\");\n";
  std::vector<std::string> expected;
  for (int i = 0; i < count; ++i) {
    std::uint64_t p = random_prime(rng, 31), q = random_prime(rng, 32);
    std::uint64_t n = p * q;
    queries += std::to_string(n) + '\n';
    script += "print(factor(" + std::to_string(n) + "));\n";
    expected.push_back(std::to_string(std::min(p, q)) + ' ' + std::to_string(std::max(p, q)));
  }
  Comparison c = side_by_side(modarith, "factor", queries, script);
  const auto &mine = c.mine, &theirs = c.theirs;
  c.disagreements =
      mine.size() == expected.size() && theirs.size() == expected.size() ? 0 : expected.size();
  for (std::size_t i = 0; i < std::min(mine.size(), expected.size()); ++i)
    c.disagreements += mine[i] != expected[i];
  return c;
}

void starts(const std::string& modarith, const std::string& empty, int runs) {
  std::vector<double> mine, base;
  const std::vector<std::string> order = {modarith, "order", "-q", "3", "100"};
  timed_run(order, "");  // warm the caches
  timed_run({empty}, "");
  for (int i = 0; i < runs; ++i) {
    mine.push_back(timed_run(order, "").seconds * 1e3);
    base.push_back(timed_run({empty}, "").seconds * 1e3);
  }
  double m = median(mine), b = median(base);
  std::printf("%-44s modarith %8.3f ms  empty %7.3f ms  difference %.3f ms (target <= 1 ms)\n",
              "start of `modarith order -q 3 100`", m, b, m - b);
}

}  // namespace

int main(int argc, char** argv) {
  std::string modarith, empty;
  int order_count = 100000, product_count = 10000, start_runs = 300;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i], value = argv[i + 1];
    if (key == "--modarith")
      modarith = value;
    else if (key == "--empty")
      empty = value;
    else if (key == "--orders")
      order_count = std::atoi(value.c_str());
    else if (key == "--products")
      product_count = std::atoi(value.c_str());
    else if (key == "--starts")
      start_runs = std::atoi(value.c_str());
  }
  if (modarith.empty() || empty.empty()) {
    std::fprintf(stderr,
                 "usage: %s --modarith PATH --empty PATH [--orders N] [--products N] "
                 "[--starts N]\n",
                 argv[0]);
    return 2;
  }
  if (!modarith_testing::gp_available()) {
    std::fprintf(stderr, "%s\n", modarith_testing::gp_missing);
    return 2;
  }

  std::printf("modarith --batch beside one gp process, on the same questions\n");
  char what[64];
  std::snprintf(what, sizeof what, "%d orders, N < 2^63", order_count);
  report(what, orders(modarith, order_count), 0.2);
  std::snprintf(what, sizeof what, "%d factorisations, 31-bit x 32-bit", product_count);
  report(what, products(modarith, product_count), 1.0 / 3);
  starts(modarith, empty, start_runs);
  return 0;
}
