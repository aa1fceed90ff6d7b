// Running a built program from a test: on files and pipes, or on a pseudo-terminal.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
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
  std::chrono::seconds timeout{60};
};

struct RunResult {
  std::string out;
  std::string err;
  int exit_code = -1;        // -1 when the program did not exit normally
  int term_signal = 0;       // the signal that ended it, if any
  long input_consumed = -1;  // bytes of the input file read, when input was a file
  bool timed_out = false;
};

// Runs the program to its end and captures what it wrote.
RunResult run_program(const std::string& path, const RunOptions& options = {});

// A program on a new pseudo-terminal that is its controlling terminal and its standard input,
// output and error, as at a console. Output is read back with "\r\n" turned into "\n".
class PtySession {
 public:
  explicit PtySession(const std::string& path, std::vector<std::string> args = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Reads until the output is at least as long as `expected` or the timeout passes; true when
  // the output then begins with `expected`.
  bool wait_for(std::string_view expected,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // True when nothing more is written within `period`.
  bool quiet_for(std::chrono::milliseconds period);
  void send(std::string_view bytes);
  // The terminal's settings as the program left them (or has them now).
  termios settings() const;
  // The settings the terminal had before the program started.
  const termios& initial_settings() const { return initial_settings_; }
  // Bytes typed that nobody has read yet: what a shell would get after the program.
  int unread_input() const;
  // Waits for the program to end, reading its output meanwhile; the wait status, or -1 on
  // timeout (the program is then killed).
  int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // True once the program has ended (wait_exit then returns its status at once).
  bool ended();
  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }

 private:
  void pump(std::chrono::milliseconds timeout);
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  termios initial_settings_{};
  bool crlf_pending_ = false;
  std::string output_;
};

// Whether two terminal settings agree in every mode and control character.
bool same_settings(const termios& a, const termios& b);

}  // namespace modarith_testing
