// Three costs side by side, each contender on the same core, the runs interleaved, medians:
// primality of random odd 63- and 64-bit numbers and of primes (FLINT's n_is_prime beside, when
// the build found it), `factor --batch -q` of random 64-bit primes (an older modarith beside,
// with --base), and the start of `order -q 3 100` beside coreutils' `factor 100` and an empty
// program, with the page faults of each start. Not a test: it measures, it does not judge.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arith64/factor.hpp"
#include "arith64/prime.hpp"
#include "arith64/split_mix.hpp"
#include "median.hpp"

#ifdef MODARITH_HAVE_FLINT
#include <flint/ulong_extras.h>
#endif

extern char** environ;

namespace {

using arith64::u64;
using modarith_testing::median;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Nanoseconds per number of the fastest-settling figure: the median of runs passes over v.
template <class F>
double ns_each(const std::vector<u64>& v, F&& test, u64& count) {
  const double start = now();
  u64 c = 0;
  for (u64 n : v) c += test(n);
  count = c;
  return (now() - start) * 1e9 / static_cast<double>(v.size());
}

std::vector<u64> random_odd(arith64::SplitMix& rng, std::size_t count, int bits) {
  std::vector<u64> v(count);
  for (u64& n : v) n = (rng.next() >> (64 - bits)) | (u64{1} << (bits - 1)) | 1;
  return v;
}

std::vector<u64> random_primes(arith64::SplitMix& rng, std::size_t count, int bits) {
  std::vector<u64> v;
  while (v.size() < count) {
    const u64 n = (rng.next() >> (64 - bits)) | (u64{1} << (bits - 1)) | 1;
    if (arith64::is_prime(n)) v.push_back(n);
  }
  return v;
}

void primality(int runs) {
  arith64::SplitMix rng{64};
  struct Work {
    const char* name;
    std::vector<u64> v;
  };
  const Work works[] = {
      {"10^6 random odd 63-bit", random_odd(rng, 1'000'000, 63)},
      {"10^6 random odd 64-bit", random_odd(rng, 1'000'000, 64)},
      {"10^5 random 63-bit primes", random_primes(rng, 100'000, 63)},
      {"10^5 random 64-bit primes", random_primes(rng, 100'000, 64)},
  };
  std::printf("Primality, ns a number (median of %d interleaved runs)\n", runs);
  for (const Work& w : works) {
    std::vector<double> ours, flint;
    u64 ours_count = 0, flint_count = 0;
    for (int r = 0; r < runs; ++r) {
      ours.push_back(ns_each(
          w.v, [](u64 n) { return arith64::is_prime(n); }, ours_count));
#ifdef MODARITH_HAVE_FLINT
      flint.push_back(ns_each(
          w.v, [](u64 n) { return n_is_prime(n) != 0; }, flint_count));
#endif
    }
    std::printf("  %-26s modarith %7.1f", w.name, median(ours));
    if (flint.empty()) {
      std::printf("   FLINT: not linked (libflint not found at build time)\n");
      continue;
    }
    std::printf("   FLINT %7.1f   FLINT/modarith %5.2f%s\n", median(flint),
                median(flint) / median(ours), ours_count == flint_count ? "" : "   COUNTS DIFFER");
  }
  // The library call that factor --batch wraps, for the per-query overhead below.
  const std::vector<u64> primes = random_primes(rng, 100'000, 64);
  std::vector<double> f;
  u64 sink = 0;
  for (int r = 0; r < runs; ++r)
    f.push_back(ns_each(
        primes, [](u64 n) { return arith64::factor(n).size(); }, sink));
  std::printf("  arith64::factor of 10^5 random 64-bit primes: %.1f ns each\n\n", median(f));
}

struct Child {
  double seconds;
  long minor_faults;
};

// Runs argv with standard input from in_path (or /dev/null) and output to /dev/null.
Child spawn(const std::vector<std::string>& argv, const char* in_path) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path ? in_path : "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const double start = now();
  pid_t pid;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", args[0]);
    std::exit(1);
  }
  int status;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double end = now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", args[0]);
    std::exit(1);
  }
  return {end - start, usage.ru_minflt};
}

struct Contender {
  std::string name;
  std::vector<std::string> argv;
  std::vector<double> seconds = {};
  std::vector<double> faults = {};
};

void interleave(std::vector<Contender>& cs, int runs, const char* in_path) {
  for (int r = 0; r < runs; ++r)
    for (Contender& c : cs) {
      const Child child = spawn(c.argv, in_path);
      c.seconds.push_back(child.seconds);
      c.faults.push_back(static_cast<double>(child.minor_faults));
    }
}

void batch_of_primes(const std::string& modarith, const std::string& base, int runs) {
  constexpr std::size_t kQueries = 100'000;
  arith64::SplitMix rng{1000};
  const std::vector<u64> primes = random_primes(rng, kQueries, 64);
  char path[] = "/tmp/perf64_primesXXXXXX";
  const int fd = mkstemp(path);
  std::string text;
  for (u64 p : primes) text += std::to_string(p) + '\n';
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::fprintf(stderr, "cannot write %s\n", path);
    std::exit(1);
  }
  close(fd);
  std::vector<Contender> cs = {{"modarith", {modarith, "factor", "--batch", "-q"}}};
  if (!base.empty()) cs.push_back({"base", {base, "factor", "--batch", "-q"}});
  // The primality test a prime's query needs, on the same primes between the runs: what is
  // left of a query is the program's own (reading, checking, writing).
  std::vector<double> test;
  u64 count = 0;
  for (int r = 0; r < runs; ++r) {
    interleave(cs, 1, path);
    test.push_back(ns_each(
        primes, [](u64 n) { return arith64::is_prime(n); }, count));
  }
  unlink(path);
  std::printf("factor --batch -q of 10^5 random 64-bit primes, µs a query (median of %d)\n", runs);
  for (const Contender& c : cs) {
    const double query = median(c.seconds) * 1e6 / kQueries;
    std::printf("  %-9s %6.3f   of which outside is_prime %6.3f\n", c.name.c_str(), query,
                query - median(test) / 1e3);
  }
  std::printf("  is_prime alone %6.3f\n", median(test) / 1e3);
  if (cs.size() == 2)
    std::printf("  base/modarith %.2f\n", median(cs[1].seconds) / median(cs[0].seconds));
  std::printf("\n");
}

void start_up(const std::string& modarith, const std::string& base, const std::string& empty,
              int runs) {
  std::vector<Contender> cs = {{"modarith order -q 3 100", {modarith, "order", "-q", "3", "100"}}};
  if (!base.empty()) cs.push_back({"base order -q 3 100", {base, "order", "-q", "3", "100"}});
  if (access("/usr/bin/factor", X_OK) == 0)
    cs.push_back({"coreutils factor 100", {"/usr/bin/factor", "100"}});
  if (!empty.empty()) cs.push_back({"empty C program", {empty}});
  interleave(cs, runs, nullptr);
  std::printf("Start-up, median of %d interleaved runs\n", runs);
  for (const Contender& c : cs)
    std::printf("  %-24s %7.3f ms  %4.0f page faults  %5.2f × the first\n", c.name.c_str(),
                median(c.seconds) * 1e3, median(c.faults),
                median(c.seconds) / median(cs[0].seconds));
  if (access("/usr/bin/factor", X_OK) != 0) std::printf("  coreutils factor: not found\n");
  std::printf("\n");
}

}  // namespace

// perf64_bench [--core K] [--runs R] [--starts S] [--only primality|batch|start-up]
//               --modarith PATH [--base PATH] [--empty PATH]
int main(int argc, char** argv) {
  std::string modarith, base, empty;
  int core = -1, runs = 11, starts = 1000;
  std::string only;  // primality, batch or start-up: that part alone
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (a == "--core")
      core = std::atoi(value), ++i;
    else if (a == "--runs")
      runs = std::atoi(value), ++i;
    else if (a == "--starts")
      starts = std::atoi(value), ++i;
    else if (a == "--modarith")
      modarith = value, ++i;
    else if (a == "--base")
      base = value, ++i;
    else if (a == "--empty")
      empty = value, ++i;
    else if (a == "--only")
      only = value, ++i;
  }
  if (core < 0) core = sched_getcpu();
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core, &set);
  // Children inherit the mask: every contender runs on this one core.
  if (sched_setaffinity(0, sizeof set, &set) != 0) std::perror("sched_setaffinity");
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("Pinned to core %d of %ld; load average %.2f %.2f %.2f\n\n", core,
              sysconf(_SC_NPROCESSORS_ONLN), load[0], load[1], load[2]);
  if (only.empty() || only == "primality") primality(runs);
  if (only == "primality") return 0;
  if (modarith.empty()) {
    std::fprintf(stderr, "--modarith PATH is needed for the program's figures\n");
    return 1;
  }
  if (only.empty() || only == "batch") batch_of_primes(modarith, base, runs < 5 ? runs : 5);
  if (only.empty() || only == "start-up") start_up(modarith, base, empty, starts);
  return 0;
}
