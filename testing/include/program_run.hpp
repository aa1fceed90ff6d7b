// Running a built program from a test: on files and pipes (process.hpp), or on a
// pseudo-terminal.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "process.hpp"

namespace modarith_testing {

struct PtyOptions {
  std::vector<std::string> args;
  // The whole environment of the program (NAME=value) when not empty; else the test's.
  std::vector<std::string> env;
  // When not negative, standard output goes to this descriptor instead of the terminal.
  int output_fd = -1;
  // The terminal's width in columns when not 0; else the pseudo-terminal's default, none.
  unsigned short columns = 0;
};

// A program on a new pseudo-terminal that is its controlling terminal and its standard input,
// output and error, as at a console; the program leads the terminal's session (a shell, for
// tests of job control) and starts in its foreground. Output is read back with "\r\n" turned
// into "\n".
class PtySession {
 public:
  explicit PtySession(const std::string& path, std::vector<std::string> args = {});
  PtySession(const std::string& path, PtyOptions options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Reads until the output is at least as long as `expected` or the timeout passes; true when
  // the output then begins with `expected`.
  bool wait_for(std::string_view expected,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Reads until the output from offset `from` on contains `text` or the timeout passes; true
  // when it does.
  bool wait_for_text(std::string_view text, std::size_t from,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // True when nothing more is written within `period`.
  bool quiet_for(std::chrono::milliseconds period);
  void send(std::string_view bytes);
  // The terminal's settings as the program left them (or has them now).
  termios settings() const;
  // Changes the terminal's settings, as a shell does for its own prompt.
  void set_settings(const termios& settings);
  // Waits until the terminal's local modes (c_lflag) masked by `mask` equal `want`, reading the
  // output meanwhile; true when they do within the timeout. A program changes them without
  // writing anything.
  bool wait_for_modes(tcflag_t mask, tcflag_t want,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20));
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
