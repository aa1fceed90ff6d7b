// What every benchmark shares: the contenders pinned to one core, run in interleaved rounds
// (A B C A B C …) so that the machine's noise falls on all alike, and their medians and spread.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace modarith_bench {

// The core the benchmarks pin to: the last one this process may run on.
unsigned default_core();
// Pins the calling thread to core; the programs it starts afterwards inherit the pinning. False
// when the system refuses (a core outside the process's set).
bool pin_to_core(unsigned core);

// The median of samples, and their smallest and largest; all NaN when there are none.
struct Spread {
  double median = 0, low = 0, high = 0;
  // (high − low) / median, the spread as a share of the median.
  double relative() const { return (high - low) / median; }
};
Spread spread(const std::vector<double>& samples);

// One contender: run() does one round's work and returns the seconds it measured (its own clock
// or another's, gp's say); a negative value says it could not run, and the contender is then
// dropped from the rounds that follow.
struct Contender {
  std::string name;
  std::function<double()> run;
};

// rounds rounds of every contender once, in order; their spreads in the contenders' order (NaN
// for one that could not run).
std::vector<Spread> interleave(const std::vector<Contender>& contenders, int rounds);

// The seconds of one run of argv (argv[0] a path) with input on standard input, its output
// read and dropped (timed_run); ends the benchmark when it fails with a status other than
// accepted.
double run_command(const std::vector<std::string>& argv, const std::string& input,
                   int accepted = 0);

// The seconds f takes, by steady_clock.
template <class F>
double seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace modarith_bench
