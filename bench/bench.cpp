// Times complete runs of programs side by side with an empty program: standard input at end of
// file, standard output to a file. Rounds are interleaved so that machine noise falls on all
// programs alike.
//
//   modarith_bench [--runs N] name=path ...   (the first program is the baseline)

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "process.hpp"
#include "runner.hpp"

namespace {

struct Program {
  std::string name, path;
};

double run_once(const std::string& path) {
  modarith_testing::RunOptions options;
  options.input_path = "/dev/null";
  options.timeout = std::chrono::seconds(0);
  modarith_testing::RunResult run = modarith_testing::run_program(path, options);
  if (run.exit_code != 0) {
    std::fprintf(stderr, "%s: did not exit 0 (exit code %d, signal %d)\n", path.c_str(),
                 run.exit_code, run.term_signal);
    std::exit(1);
  }
  return run.seconds * 1e3;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 200;
  std::vector<Program> programs;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
      continue;
    }
    const char* eq = std::strchr(argv[i], '=');
    if (eq == nullptr) {
      std::fprintf(stderr, "usage: %s [--runs N] name=path ...\n", argv[0]);
      return 2;
    }
    programs.push_back({std::string(argv[i], static_cast<std::size_t>(eq - argv[i])), eq + 1});
  }
  if (programs.empty() || runs < 1) return 2;

  const unsigned core = modarith_bench::default_core();
  modarith_bench::pin_to_core(core);
  std::vector<modarith_bench::Contender> contenders;
  for (Program& p : programs) {
    run_once(p.path);  // warm the caches
    contenders.push_back({p.name, [&p] { return run_once(p.path); }});
  }
  const std::vector<modarith_bench::Spread> times = modarith_bench::interleave(contenders, runs);

  double base = times.front().median;
  std::printf("%d interleaved runs each on core %u, stdin at end of file, stdout to a file\n", runs,
              core);
  std::printf("%-20s %12s %14s %8s\n", "program", "median (ms)", "- empty (ms)", "ratio");
  for (std::size_t i = 0; i < programs.size(); ++i) {
    double m = times[i].median;
    std::printf("%-20s %12.3f %14.3f %8.2f\n", programs[i].name.c_str(), m, m - base, m / base);
  }
  return 0;
}
