// scan and stats beside PARI/GP on the same ranges, then at scale on all cores and on two:
// wall time and the largest resident set of each run. Not a test: it measures and prints.
//
//   ranges_bench --modarith PATH [--no-scale]
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Run {
  double seconds = 0;
  long max_rss_kib = 0;
  int status = -1;
  std::string out;
};

// Runs argv with its standard output captured, on the given processors (all when empty).
Run run(const std::vector<std::string>& argv, const std::vector<int>& cpus = {},
        const std::string& input = "") {
  int out_pipe[2], in_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(in_pipe) != 0) std::abort();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!cpus.empty()) {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (int c : cpus) CPU_SET(c, &set);
      sched_setaffinity(0, sizeof set, &set);
    }
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    close(in_pipe[0]);
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(out_pipe[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  if (!input.empty() && write(in_pipe[1], input.data(), input.size()) < 0) std::abort();
  close(in_pipe[1]);
  Run r;
  char buffer[65536];
  for (ssize_t n; (n = read(out_pipe[0], buffer, sizeof buffer)) > 0;)
    r.out.append(buffer, static_cast<std::size_t>(n));
  close(out_pipe[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.max_rss_kib = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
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
  const Run r = run({"gp", "-q", "-f", "-s", "100000000"}, {}, script);
  GpTimed g;
  g.process_seconds = r.seconds;
  std::istringstream lines(r.out);
  std::string ms;
  std::getline(lines, g.value);
  std::getline(lines, ms);
  g.seconds = std::atof(ms.c_str()) / 1000;
  return g;
}

void versus(const char* what, const Run& m, const GpTimed& g, double target) {
  std::printf("%s\n", what);
  std::printf("  modarith %8.3f s (whole process, %ld MiB)\n", m.seconds, m.max_rss_kib / 1024);
  std::printf("  gp       %8.3f s (its loop alone; the process %.3f s)\n", g.seconds,
              g.process_seconds);
  std::printf("  ratio    %8.3f   (target at most %.3f)\n", m.seconds / g.seconds, target);
}

void scaled(const char* what, const Run& r) {
  std::printf("  %-40s %8.2f s  %6ld MiB  exit %d\n", what, r.seconds, r.max_rss_kib / 1024,
              r.status);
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
  const bool have_gp = run({"gp", "-q", "-f"}, {}, "print(1);\nquit;\n").out == "1\n";

  // scan: φ and λ over 1 … 10^7 on one thread, gp's forfactored loop computing φ alone.
  const Run scan1 = run({modarith, "scan", "-q", "--summary", "-j", "1", "1", "10^7"});
  const Run scan_all = run({modarith, "scan", "-q", "--summary", "1", "10^7"});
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
  const Run stats1 = run({modarith, "stats", "-q", "-j", "1", "10^7"});
  const Run stats_all = run({modarith, "stats", "-q", "10^7"});
  if (have_gp) {
    const GpTimed g = gp_timed("my(s = 0); forprime(p = 3, 10^7 - 1, s += lift(znprimroot(p))); s");
    versus("stats 10^7, one thread, beside gp's znprimroot over the same primes", stats1, g,
           1.0 / 3);
    const std::string ours = std::to_string(weighted_roots(stats1.out));
    std::printf("  Σ roots: modarith %s, gp %s (%s)\n", ours.c_str(), g.value.c_str(),
                ours == g.value ? "identiques" : "DIFFERENT");
  }
  std::printf("  every core: %.3f s\n\n", stats_all.seconds);
  if (!have_gp) std::printf("(gp not found: no comparison)\n\n");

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
