// A program's run or a gp script, timed, for the benchmarks that compare the two.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "gp_script.hpp"
#include "process.hpp"

namespace modarith_bench {

struct Timed {
  double seconds = 0;
  std::vector<std::string> lines;
};

// Runs argv with input on standard input; seconds taken and the lines written. Ends the
// benchmark when the program fails with another status than accepted.
inline Timed timed_run(const std::vector<std::string>& argv, const std::string& input,
                       int accepted = 0) {
  modarith_testing::RunOptions options;
  options.args.assign(argv.begin() + 1, argv.end());
  options.input = input;
  options.timeout = std::chrono::seconds(0);
  const modarith_testing::RunResult run = modarith_testing::run_program(argv.front(), options);
  if (run.exit_code != 0 && run.exit_code != accepted) {
    std::fprintf(stderr, "%s: exit code %d, signal %d\n", argv[0].c_str(), run.exit_code,
                 run.term_signal);
    std::exit(1);
  }
  return {run.seconds, modarith_testing::lines_of(run.out)};
}

// The script in one gp process; ends the benchmark when gp fails.
inline Timed timed_gp(const std::string& script) {
  modarith_testing::GpRun gp = modarith_testing::run_gp_one_thread(script);
  if (!gp.ok) {
    std::fprintf(stderr, "gp: failed\n");
    std::exit(1);
  }
  return {gp.seconds, std::move(gp.lines)};
}

}  // namespace modarith_bench
