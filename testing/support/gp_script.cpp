#include "gp_script.hpp"

#include "process.hpp"

namespace modarith_testing {

bool gp_available() {
  static const bool available = run_gp("print(1+1);\n").lines == std::vector<std::string>{"2"};
  return available;
}

GpRun run_gp(const std::string& script, std::size_t stack_bytes) {
  RunOptions options;
  options.args = {"-q", "-f", "-s", std::to_string(stack_bytes)};
  options.input = script;
  // A long factorisation is gp's business, not a hang.
  options.timeout = std::chrono::seconds(0);
  RunResult run = run_program("gp", options);
  return {lines_of(run.out), run.seconds, run.exit_code == 0};
}

GpRun run_gp_one_thread(const std::string& script, std::size_t stack_bytes) {
  // A gp built without threads has no such default: iferr keeps the script running.
  return run_gp("iferr(default(nbthreads,1),E,);\n" + script, stack_bytes);
}

}  // namespace modarith_testing
