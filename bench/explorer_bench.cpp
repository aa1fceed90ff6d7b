// The explorer beside PARI/GP on the same questions, each side in one process over one batch:
// 10^5 orders modulo random N < 2^63, and the factorisation of 10^4 products of a 31-bit and a
// 32-bit prime; then the start of one `modarith order -q` against an empty C program. Prints
// both times and their ratio; checks that the two sides agree.
//
//   explorer_bench --modarith PATH --empty PATH [--orders N] [--products N] [--starts N]

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "arith64/prime.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Runs argv with standard input from in_path and standard output to out_path; seconds taken.
double timed_run(const std::vector<std::string>& argv, const std::string& in_path,
                 const std::string& out_path) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s: exit status %d\n", argv[0].c_str(), status);
    std::exit(1);
  }
  return seconds;
}

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t m = v.size() / 2;
  return v.size() % 2 != 0 ? v[m] : (v[m - 1] + v[m]) / 2;
}

std::string dir;

struct Comparison {
  double modarith = 0, gp = 0;
  std::size_t disagreements = 0;
};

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
  write_file(dir + "/orders.in", queries);
  write_file(dir + "/orders.gp", script);
  Comparison c;
  c.modarith = timed_run({modarith, "order", "--batch"}, dir + "/orders.in", dir + "/orders.out");
  c.gp =
      timed_run({"gp", "-q", "-f", "-s", "200000000"}, dir + "/orders.gp", dir + "/orders.gpout");
  auto mine = read_lines(dir + "/orders.out"), theirs = read_lines(dir + "/orders.gpout");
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
  write_file(dir + "/products.in", queries);
  write_file(dir + "/products.gp", script);
  Comparison c;
  c.modarith =
      timed_run({modarith, "factor", "--batch"}, dir + "/products.in", dir + "/products.out");
  c.gp = timed_run({"gp", "-q", "-f", "-s", "200000000"}, dir + "/products.gp",
                   dir + "/products.gpout");
  auto mine = read_lines(dir + "/products.out"), theirs = read_lines(dir + "/products.gpout");
  c.disagreements =
      mine.size() == expected.size() && theirs.size() == expected.size() ? 0 : expected.size();
  for (std::size_t i = 0; i < std::min(mine.size(), expected.size()); ++i)
    c.disagreements += mine[i] != expected[i];
  return c;
}

void starts(const std::string& modarith, const std::string& empty, int runs) {
  write_file(dir + "/empty.in", "");
  std::vector<double> mine, base;
  const std::vector<std::string> order = {modarith, "order", "-q", "3", "100"};
  timed_run(order, dir + "/empty.in", dir + "/start.out");  // warm the caches
  timed_run({empty}, dir + "/empty.in", dir + "/start.out");
  for (int i = 0; i < runs; ++i) {
    mine.push_back(timed_run(order, dir + "/empty.in", dir + "/start.out") * 1e3);
    base.push_back(timed_run({empty}, dir + "/empty.in", dir + "/start.out") * 1e3);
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
  if (std::system("echo 'print(1)' | gp -q -f >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "gp (PARI/GP) is not installed: apt-get install pari-gp\n");
    return 2;
  }
  char work[] = "/tmp/explorer-bench-XXXXXX";
  if (mkdtemp(work) == nullptr) return 1;
  dir = work;

  std::printf("modarith --batch beside one gp process, on the same questions\n");
  char what[64];
  std::snprintf(what, sizeof what, "%d orders, N < 2^63", order_count);
  report(what, orders(modarith, order_count), 0.2);
  std::snprintf(what, sizeof what, "%d factorisations, 31-bit x 32-bit", product_count);
  report(what, products(modarith, product_count), 1.0 / 3);
  starts(modarith, empty, start_runs);
  std::system(("rm -rf " + dir).c_str());
  return 0;
}
