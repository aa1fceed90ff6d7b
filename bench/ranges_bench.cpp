// scan and stats beside PARI/GP on the same ranges, then at scale on all cores and on two:
// wall time and the largest resident set of each run. Not a test: it measures and prints.
//
//   ranges_bench --modarith PATH [--no-scale]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "gp_script.hpp"
#include "process.hpp"

namespace {

using modarith_testing::RunResult;

// Runs argv to its end, standard input at end of file, on the given processors (all when empty).
RunResult run(const std::vector<std::string>& argv, const std::vector<int>& cpus = {}) {
  modarith_testing::RunOptions options;
  options.args.assign(argv.begin() + 1, argv.end());
  options.cpus = cpus;
  options.timeout = std::chrono::seconds(0);
  return modarith_testing::run_program(argv.front(), options);
}

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// gp's own time for a loop (getabstime, in ms), and the loop's value, from one gp process.
struct GpTimed {
  double seconds = 0;
  std::string value;
  double process_seconds = 0;
};

GpTimed gp_timed(const std::string& loop) {
  // A function, so that the loop's sequence of statements is one value.
  const std::string script =
      "default(parisize, 10^8);\nf() = " + loop +
      ";\nt = getabstime(); v = f();\nprint(v);\nprint(getabstime() - t);\nquit;\n";
  const modarith_testing::GpRun r = modarith_testing::run_gp_one_thread(script, 100'000'000);
  GpTimed g;
  g.process_seconds = r.seconds;
  if (r.lines.size() >= 2) {
    g.value = r.lines[0];
    g.seconds = std::atof(r.lines[1].c_str()) / 1000;
  }
  return g;
}

void versus(const char* what, const RunResult& m, const GpTimed& g, double target) {
  std::printf("%s\n", what);
  std::printf("  modarith %8.3f s (whole process, %ld MiB)\n", m.seconds, m.max_rss_kib / 1024);
  std::printf("  gp       %8.3f s (its loop alone; the process %.3f s)\n", g.seconds,
              g.process_seconds);
  std::printf("  ratio    %8.3f   (target at most %.3f)\n", m.seconds / g.seconds, target);
}

void scaled(const char* what, const RunResult& r) {
  std::printf("  %-40s %8.2f s  %6ld MiB  exit %d\n", what, r.seconds, r.max_rss_kib / 1024,
              r.exit_code);
}

// Σ root · count over the lines "root count" of stats -q.
unsigned long long weighted_roots(const std::string& quiet) {
  std::istringstream in(quiet);
  unsigned long long g, c, sum = 0;
  while (in >> g >> c) sum += g * c;
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  std::string modarith;
  bool scale = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--modarith") == 0 && i + 1 < argc) modarith = argv[++i];
    if (std::strcmp(argv[i], "--no-scale") == 0) scale = false;
  }
  if (modarith.empty()) {
    std::fprintf(stderr, "usage: ranges_bench --modarith PATH [--no-scale]\n");
    return 2;
  }
  const bool have_gp = modarith_testing::gp_available();

  // scan: φ and λ over 1 … 10^7 on one thread, gp's forfactored loop computing φ alone.
  const RunResult scan1 = run({modarith, "scan", "-q", "--summary", "-j", "1", "1", "10^7"});
  const RunResult scan_all = run({modarith, "scan", "-q", "--summary", "1", "10^7"});
  std::printf("scan --summary 1 10^7: %s\n", trim(scan1.out).c_str());
  if (have_gp) {
    const GpTimed g = gp_timed("my(s = 0); forfactored(n = 1, 10^7, s += eulerphi(n)); s");
    versus("scan --summary 1 10^7, one thread, beside gp's forfactored Σ eulerphi", scan1, g, 0.2);
    std::istringstream fields(scan1.out);
    std::string count, phi_sum;
    fields >> count >> phi_sum;
    std::printf("  Σ φ: modarith %s, gp %s (%s)\n", phi_sum.c_str(), g.value.c_str(),
                phi_sum == g.value ? "identiques" : "DIFFERENT");
  }
  std::printf("  every core: %.3f s\n\n", scan_all.seconds);

  // stats: smallest primitive roots of the odd primes below 10^7, on one thread.
  const RunResult stats1 = run({modarith, "stats", "-q", "-j", "1", "10^7"});
  const RunResult stats_all = run({modarith, "stats", "-q", "10^7"});
  if (have_gp) {
    const GpTimed g = gp_timed("my(s = 0); forprime(p = 3, 10^7 - 1, s += lift(znprimroot(p))); s");
    versus("stats 10^7, one thread, beside gp's znprimroot over the same primes", stats1, g,
           1.0 / 3);
    const std::string ours = std::to_string(weighted_roots(stats1.out));
    std::printf("  Σ roots: modarith %s, gp %s (%s)\n", ours.c_str(), g.value.c_str(),
                ours == g.value ? "identiques" : "DIFFERENT");
  }
  std::printf("  every core: %.3f s\n\n", stats_all.seconds);
  if (!have_gp) std::printf("(%s: no comparison)\n\n", modarith_testing::gp_missing);

  if (scale) {
    std::vector<int> two = {0, 1};
    std::printf("At scale (targets: within 60 s on 2 cores, under 256 MiB):\n");
    scaled("scan --summary 1 10^9, every core",
           run({modarith, "scan", "-q", "--summary", "1", "10^9"}));
    scaled("scan --summary 1 10^9, cores 0 and 1",
           run({modarith, "scan", "-q", "--summary", "1", "10^9"}, two));
    scaled("stats 10^9, every core", run({modarith, "stats", "-q", "10^9"}));
    scaled("stats 10^9, cores 0 and 1", run({modarith, "stats", "-q", "10^9"}, two));
  }
  return 0;
}
