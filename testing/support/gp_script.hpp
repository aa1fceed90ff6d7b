// PARI/GP as an independent reference for tests and benchmarks: one gp process per script of
// many queries, its answers read back line by line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace modarith_testing {

// What to tell whoever needs gp and does not have it.
inline constexpr const char* gp_missing = "gp (PARI/GP) is not installed: apt-get install pari-gp";

// True when a working `gp` is on the PATH; asked once per process.
bool gp_available();

struct GpRun {
  std::vector<std::string> lines;  // every complete line gp printed, in order
  double seconds = 0;              // the whole gp process, start to end
  bool ok = false;                 // gp ran and exited 0
};

// Runs script in one gp process (quiet, no startup file, a stack of stack_bytes), standard
// input the script, and returns what it printed; no lines and not ok when gp is missing.
GpRun run_gp(const std::string& script, std::size_t stack_bytes = 200'000'000);

// The same with gp held to one thread, as the benchmarks compare it with one core of ours: a
// multi-threaded gp would otherwise spread isprime, factor or znlog over every core.
GpRun run_gp_one_thread(const std::string& script, std::size_t stack_bytes = 200'000'000);

}  // namespace modarith_testing
