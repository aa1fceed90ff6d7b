// Running a program to its end from a test or a benchmark: argv, standard input from bytes, a
// path or a pipe, standard output and error captured, the exit status or signal, the time taken.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace modarith_testing {

struct RunOptions {
  std::vector<std::string> args;
  // Standard input: a file holding these bytes, or closed when empty optional.
  std::optional<std::string> input = std::string();
  // When set, standard input is opened from this path instead (a directory, /dev/null).
  std::string input_path;
  // When set, standard input is a pipe that stays open, unwritten, until the program ends: a
  // program that reads it waits until the timeout.
  bool input_open_pipe = false;
  // When set, standard output goes to this path (/dev/full) instead of being captured.
  std::string output_path;
  // When set, standard output is a non-blocking pipe (O_NONBLOCK, as a parent may leave it)
  // that the test reads slowly, a few kilobytes at a time, while the program runs.
  bool output_slow_pipe = false;
  // When not negative, the largest file the program may write (RLIMIT_FSIZE), with SIGXFSZ
  // ignored, so that a write past it is short and the next one fails with EFBIG.
  long file_size_limit = -1;
  // Limits set on the program before it starts: {RLIMIT_AS, bytes}, {RLIMIT_NPROC, count}.
  std::vector<std::pair<int, long>> limits;
  // When set, the program starts with SIGINT ignored, as a script's background job does.
  bool ignore_sigint = false;
  // When not 0, this signal is sent to the program once, signal_after from its start, or with
  // signal_once_caught from the moment the program catches it (its handler installed, as Linux
  // shows in /proc; at most 10 s are waited for that), so that a loaded machine cannot send it
  // before the run it is meant to stop has begun.
  int signal = 0;
  std::chrono::milliseconds signal_after{0};
  bool signal_once_caught = false;
  // With output_slow_pipe: nothing is read until the signal is sent, and it is sent
  // signal_after from the first byte written (at most 10 s are waited for that). A program
  // with more to write than the pipe holds is then surely in the middle of its output, waiting
  // on the pipe or about to, whatever the machine's load.
  bool signal_while_output_waits = false;
  // The processors the program may run on; all when empty.
  std::vector<int> cpus;
  // Zero: no limit, and the wait costs nothing in the time measured.
  std::chrono::seconds timeout{60};
};

struct RunResult {
  std::string out;
  std::string err;
  int exit_code = -1;        // -1 when the program did not exit normally
  int term_signal = 0;       // the signal that ended it, if any
  long input_consumed = -1;  // bytes of the input file read, when input was a file
  bool timed_out = false;
  double seconds = 0;    // from the start of the program to its end
  long max_rss_kib = 0;  // its largest resident set
};

// Runs the program at path (a bare name is looked up on the PATH) to its end and captures what
// it wrote. An exit status of 127 with nothing written means it could not be started.
RunResult run_program(const std::string& path, const RunOptions& options = {});

// The lines of text, each without its '\n'; a last line without one is left out.
std::vector<std::string> lines_of(const std::string& text);

// The argv of execv: path, then args, then a null pointer; points into path and args.
std::vector<char*> exec_argv(const std::string& path, std::vector<std::string>& args);

}  // namespace modarith_testing
