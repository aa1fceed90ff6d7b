// scan --summary and stats beside their floors, each run pinned to one core and the contenders
// interleaved, medians of the rounds. Not a test: it measures and prints.
//
//   scan --summary 1 N -j 1  beside  plain_sieve N (the smallest prime factor of every n <= N)
//   stats X -j 1             beside  the modular powerings its primes need, timed alone here
//                                    (stats_powering.hpp), and primesieve's iteration over the
//                                    same primes (when built)
//
//   ranges_limit_bench --modarith PATH --plain PATH [--base PATH] [--cpu K] [--runs R]
//                      [--n N] [--x X]
// --base times an older modarith beside it and compares their answers.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "median.hpp"
#include "process.hpp"
#include "stats_powering.hpp"
#if defined(MODARITH_HAVE_PRIMESIEVE)
#include <primesieve.hpp>
#endif

namespace {

using arith64::u64;
using Clock = std::chrono::steady_clock;

struct Run {
  double seconds = 0;
  std::string out;
};

// argv to its end on processor cpu; ends the benchmark when it fails.
Run run(const std::vector<std::string>& argv, int cpu) {
  modarith_testing::RunOptions options;
  options.args.assign(argv.begin() + 1, argv.end());
  options.cpus = {cpu};
  options.timeout = std::chrono::seconds(0);
  const modarith_testing::RunResult r = modarith_testing::run_program(argv.front(), options);
  if (r.exit_code != 0) {
    std::fprintf(stderr, "%s: exit code %d, signal %d\n", argv.front().c_str(), r.exit_code,
                 r.term_signal);
    std::exit(1);
  }
  return {r.seconds, r.out};
}

[[maybe_unused]] double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// primesieve's iteration over the odd primes below x: their count, and its time.
struct Iteration {
  double seconds = 0;
  u64 primes = 0;
};

Iteration primesieve_iteration([[maybe_unused]] u64 x) {
  Iteration it;
#if defined(MODARITH_HAVE_PRIMESIEVE)
  const Clock::time_point start = Clock::now();
  primesieve::iterator primes(3);
  for (u64 p = primes.next_prime(); p < x; p = primes.next_prime()) ++it.primes;
  it.seconds = seconds_since(start);
#endif
  return it;
}

u64 parse(const char* s) {
  const char* caret = std::strchr(s, '^');
  if (caret == nullptr) return std::strtoull(s, nullptr, 10);
  u64 v = 1;
  for (u64 e = std::strtoull(caret + 1, nullptr, 10); e > 0; --e)
    v *= std::strtoull(s, nullptr, 10);
  return v;
}

void line(const char* what, const std::vector<double>& times) {
  std::printf("  %-46s %8.3f s\n", what, modarith_testing::median(times));
}

// The older build's ratio to the same floor, and whether both gave the same answer.
void before(const std::string& floor_name, const std::vector<double>& base,
            const std::vector<double>& floor, bool same) {
  std::printf("  ratio before / %-31s %8.2f\n  answers %s\n", floor_name.c_str(),
              modarith_testing::median(base) / modarith_testing::median(floor),
              same ? "identical" : "DIFFERENT");
}

}  // namespace

int main(int argc, char** argv) {
  std::string modarith, base, plain;
  int cpu = 2;
  int runs = 5;
  std::string n = "10^8", x = "10^8";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--modarith") modarith = argv[i + 1];
    if (key == "--base") base = argv[i + 1];
    if (key == "--plain") plain = argv[i + 1];
    if (key == "--cpu") cpu = std::atoi(argv[i + 1]);
    if (key == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (key == "--n") n = argv[i + 1];
    if (key == "--x") x = argv[i + 1];
  }
  if (modarith.empty() || plain.empty()) {
    std::fprintf(stderr,
                 "usage: ranges_limit_bench --modarith PATH --plain PATH [--base PATH] "
                 "[--cpu K] [--runs R] [--n N] [--x X]\n");
    return 2;
  }
  // The powerings and primesieve run here, on the same core as the programs.
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
  std::printf("%d rounds, each contender pinned to processor %d, interleaved; medians\n", runs,
              cpu);

  // scan --summary beside the plain sieve.
  std::vector<double> scan, scan_base, sieve;
  std::string answer, base_answer;
  for (int r = 0; r < runs; ++r) {
    const Run s = run({modarith, "scan", "-q", "--summary", "-j", "1", "1", n}, cpu);
    scan.push_back(s.seconds);
    answer = s.out;
    sieve.push_back(run({plain, n}, cpu).seconds);
    if (!base.empty()) {
      const Run b = run({base, "scan", "-q", "--summary", "-j", "1", "1", n}, cpu);
      scan_base.push_back(b.seconds);
      base_answer = b.out;
    }
  }
  std::printf("\nscan --summary 1 %s -j 1: %s", n.c_str(), answer.c_str());
  line("modarith", scan);
  if (!base.empty()) line("modarith before", scan_base);
  line(("plain smallest-prime-factor sieve to " + n).c_str(), sieve);
  std::printf("  ratio modarith / plain sieve %26.2f   (target at most 10)\n",
              modarith_testing::median(scan) / modarith_testing::median(sieve));
  if (!base.empty()) before("plain sieve", scan_base, sieve, answer == base_answer);

  // stats beside its powerings and primesieve.
  const u64 xv = parse(x.c_str());
  std::vector<double> stats, stats_base, power, search, iterate;
  modarith_bench::Powering w;
  Iteration it;
  for (int r = 0; r < runs; ++r) {
    const Run s = run({modarith, "stats", "-q", "-j", "1", x}, cpu);
    stats.push_back(s.seconds);
    answer = s.out;
    w = modarith_bench::powering_work(xv);
    power.push_back(w.seconds);
    search.push_back(w.search_seconds);
    it = primesieve_iteration(xv);
    iterate.push_back(it.seconds);
    if (!base.empty()) {
      const Run b = run({base, "stats", "-q", "-j", "1", x}, cpu);
      stats_base.push_back(b.seconds);
      base_answer = b.out;
    }
  }
  std::printf("\nstats %s -j 1 (%llu primes above 7)\n", x.c_str(),
              static_cast<unsigned long long>(w.primes));
  line("modarith", stats);
  if (!base.empty()) line("modarith before", stats_base);
  line("estimate: the powerings of its primes alone", power);
  std::printf("    (%s)\n", modarith_bench::kPoweringCounts);
  line("  of which candidates above 10", search);
  std::printf(
      "  %-46s %8.1f ns   (check %u)\n", "  the same, each prime",
      modarith_testing::median(power) * 1e9 / static_cast<double>(std::max<u64>(1, w.primes)),
      w.check);
  std::printf("  ratio modarith / estimate %28.2f   (target at most 1.2)\n",
              modarith_testing::median(stats) / modarith_testing::median(power));
  if (!base.empty()) before("estimate", stats_base, power, answer == base_answer);
#if defined(MODARITH_HAVE_PRIMESIEVE)
  line(("primesieve's iteration over the " + std::to_string(it.primes) + " odd primes").c_str(),
       iterate);
  std::printf("  ratio modarith / primesieve's iteration %14.2f\n",
              modarith_testing::median(stats) / modarith_testing::median(iterate));
#else
  std::printf("  primesieve: not built (libprimesieve-dev missing)\n");
#endif
  return 0;
}
