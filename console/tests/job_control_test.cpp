// The pause under a real job-control shell: the program started from bash or dash on a
// pseudo-terminal that the shell leads, then stopped, continued, killed and given keys there.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_run.hpp"
#include "temp_file.hpp"

namespace {

using namespace std::chrono_literals;
using modarith_testing::PtyOptions;
using modarith_testing::PtySession;

constexpr const char* kPrompt = "PROMPT> ";
constexpr tcflag_t kKeyModes = ICANON | ECHO;

struct Shell {
  const char* name;
  std::vector<std::string> command;
};

const Shell kShells[] = {
    {"bash", {"/bin/bash", "--noediting", "--norc", "--noprofile", "-i"}},
    {"dash", {"/bin/dash", "-i"}},
};

void PrintTo(const Shell& shell, std::ostream* os) {
  *os << shell.name;
}

// The state letter of /proc/<pid>/stat ('T' stopped, 'Z' ended, not yet reaped), '\0' once the
// process is gone.
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return '\0';
  auto close_paren = line.rfind(')');
  return close_paren == std::string::npos || close_paren + 2 >= line.size() ? '\0'
                                                                            : line[close_paren + 2];
}

pid_t parent_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return -1;
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  char state;
  pid_t parent = -1;
  rest >> state >> parent;
  return parent;
}

// The shell's child, once it has started it.
pid_t child_of(pid_t shell, std::chrono::milliseconds timeout = 10s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    DIR* proc = opendir("/proc");
    for (dirent* entry; proc != nullptr && (entry = readdir(proc)) != nullptr;) {
      pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
      if (pid > 0 && parent_of(pid) == shell) {
        closedir(proc);
        return pid;
      }
    }
    if (proc != nullptr) closedir(proc);
    std::this_thread::sleep_for(5ms);
  }
  return -1;
}

bool state_becomes(pid_t pid, const std::string& states, std::chrono::milliseconds timeout = 10s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (states.find(process_state(pid)) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class JobControl : public ::testing::TestWithParam<Shell> {
 protected:
  void SetUp() override {
    PtyOptions options;
    options.args.assign(GetParam().command.begin() + 1, GetParam().command.end());
    options.env = {std::string("PS1=") + kPrompt,
                   "PATH=/usr/bin:/bin",
                   "LANG=C",
                   "LC_ALL=C",
                   "TERM=dumb",
                   "HOME=/tmp",
                   "HISTFILE=/dev/null"};
    session_ = std::make_unique<PtySession>(GetParam().command[0], options);
    ASSERT_TRUE(session().wait_for_text(kPrompt, 0)) << session().output();
    shell_settings_ = session().settings();
  }

  void TearDown() override {
    // A probe left stopped by a failed test must not outlive it.
    if (probe_ > 0 && process_state(probe_) != '\0') kill(probe_, SIGKILL);
  }

  PtySession& session() { return *session_; }

  // Types a command line; the output from here on is what it shows.
  void type(const std::string& line) {
    mark_ = session().output().size();
    session().send(line + "\n");
  }
  // Output since the last mark contains text.
  bool shows(const std::string& text, std::chrono::milliseconds timeout = 20s) {
    return session().wait_for_text(text, mark_, timeout);
  }
  std::string since_mark() const { return session_->output().substr(mark_); }
  // Sets the mark at the end of the output, once the terminal has been quiet a moment.
  void settle() {
    session().quiet_for(100ms);
    mark_ = session().output().size();
  }

  // Starts the probe from the shell and waits until it pauses in its own mode.
  ::testing::AssertionResult start_probe() {
    type(PAUSE_PROBE);
    probe_ = child_of(session().pid());
    if (probe_ < 0) return ::testing::AssertionFailure() << "the shell started nothing";
    if (!shows("un\n")) return ::testing::AssertionFailure() << "no text: " << since_mark();
    if (!session().wait_for_modes(kKeyModes, 0))
      return ::testing::AssertionFailure() << "the pause did not take its mode";
    settle();
    return ::testing::AssertionSuccess();
  }

  // The shell is back at its prompt with its own settings, echoing what is typed.
  ::testing::AssertionResult shell_is_usable() {
    if (!shows(kPrompt)) return ::testing::AssertionFailure() << "no prompt: " << since_mark();
    if (!modarith_testing::same_settings(session().settings(), shell_settings_))
      return ::testing::AssertionFailure() << "the terminal's settings are not the shell's";
    type("echo vu$((40 + 2))");
    if (!shows("echo vu$((40 + 2))\nvu42\n"))
      return ::testing::AssertionFailure() << "typed text not echoed: " << since_mark();
    return ::testing::AssertionSuccess();
  }

  // The probe ended with status 0, its whole text shown.
  ::testing::AssertionResult ended_normally() {
    if (!state_becomes(probe_, std::string("Z") + '\0'))
      return ::testing::AssertionFailure() << "the probe did not end";
    if (!shows(kPrompt)) return ::testing::AssertionFailure() << "no prompt: " << since_mark();
    type("echo status $?");
    if (!shows("\nstatus 0\n"))
      return ::testing::AssertionFailure()
             << "a key left for the shell, or a failure: " << since_mark();
    return ::testing::AssertionSuccess();
  }

  std::unique_ptr<PtySession> session_;
  termios shell_settings_{};
  std::size_t mark_ = 0;
  pid_t probe_ = -1;
};

std::string shell_name(const ::testing::TestParamInfo<Shell>& info) {
  return info.param.name;
}

TEST_P(JobControl, CtrlZGivesTheShellItsTerminalAndFgTakesThePauseBack) {
  ASSERT_TRUE(start_probe());
  session().send("\x1a");  // Ctrl-Z
  ASSERT_TRUE(state_becomes(probe_, "T"));
  EXPECT_TRUE(shell_is_usable());

  type("fg");
  ASSERT_TRUE(session().wait_for_modes(kKeyModes, 0)) << "continued without its mode";
  settle();
  session().send("!");
  ASSERT_TRUE(shows("deux"));
  EXPECT_EQ(since_mark(), "deux") << "one key, not echoed";
  EXPECT_TRUE(session().quiet_for(200ms)) << "the second pause holds";

  // Twice in one run: the second pause stops and continues as well.
  session().send("\x1a");
  ASSERT_TRUE(state_becomes(probe_, "T"));
  EXPECT_TRUE(shell_is_usable());
  type("fg");
  ASSERT_TRUE(session().wait_for_modes(kKeyModes, 0));
  settle();
  session().send("!");
  ASSERT_TRUE(shows(" trois"));
  EXPECT_TRUE(ended_normally());
  EXPECT_TRUE(modarith_testing::same_settings(session().settings(), shell_settings_));
}

TEST_P(JobControl, StoppedProgramEndsWhenKilled) {
  ASSERT_TRUE(start_probe());
  session().send("\x1a");
  ASSERT_TRUE(state_becomes(probe_, "T"));
  ASSERT_TRUE(shows(kPrompt));
  // bash's kill sends SIGCONT after SIGTERM to a stopped job; dash's does not, so it is sent
  // here too: the program continues in the background and must end there, untouched.
  type("kill %1; kill -CONT %1 2>/dev/null; sleep 0.2; jobs -l");
  EXPECT_TRUE(state_becomes(probe_, std::string("Z") + '\0')) << "state " << process_state(probe_);
  EXPECT_TRUE(shows("Terminated")) << since_mark();
  EXPECT_EQ(since_mark().find("Stopped"), std::string::npos) << since_mark();
  EXPECT_TRUE(shell_is_usable());
}

TEST_P(JobControl, SigstopThenContinueTakesThePauseModeBack) {
  ASSERT_TRUE(start_probe());
  // Not from the terminal: no handler sees it, the mode stays as the pause set it.
  kill(probe_, SIGSTOP);
  ASSERT_TRUE(state_becomes(probe_, "T"));
  ASSERT_TRUE(shows(kPrompt));
  // The shell's own settings, as a shell that restores them would leave them.
  session().set_settings(shell_settings_);
  type("fg");
  ASSERT_TRUE(session().wait_for_modes(kKeyModes, 0)) << "continued without its mode";
  settle();
  session().send("!");
  ASSERT_TRUE(shows("deux"));
  EXPECT_EQ(since_mark(), "deux");
  session().send("!");
  EXPECT_TRUE(ended_normally());
}

TEST_P(JobControl, CtrlCAtAPauseGivesTheShellItsTerminal) {
  ASSERT_TRUE(start_probe());
  session().send("\x03");
  EXPECT_TRUE(state_becomes(probe_, std::string("Z") + '\0'));
  EXPECT_TRUE(shell_is_usable());
}

// Each press passes one pause, whatever arrives with it or however slowly its bytes come.
TEST_P(JobControl, OneKeyPressPassesOnePause) {
  struct Case {
    const char* what;
    const char* first;
    std::chrono::milliseconds delay;
    const char* second;
    bool both_pauses;  // else only the first: the second still waits
  };
  const Case cases[] = {
      {"two letters at once", "ab", 0ms, "", true},
      {"an arrow and an accented letter at once", "\x1b[A\xc3\xa9", 0ms, "", true},
      {"a sequence with parameters, then a letter", "\x1b[1;5C", 0ms, "k", true},
      {"ESC O and its final byte, then a letter", "\x1bOP", 0ms, "k", true},
      {"Alt and a letter, then a letter", "\x1bx", 0ms, "y", true},
      {"an arrow split over two reads", "\x1b", 30ms, "[A", false},
      {"an accented letter split over two reads", "\xc3", 30ms, "\xa9", false},
      {"a three-byte character alone", "\xe2\x82\xac", 0ms, "", false},
      {"a four-byte character alone", "\xf0\x9f\x98\x80", 0ms, "", false},
      {"a three-byte and a four-byte character at once", "\xe2\x82\xac\xf0\x9f\x98\x80", 0ms, "",
       true},
      {"a three-byte character split after its first byte", "\xe2", 30ms, "\x82\xac", false},
      {"a three-byte character split before its last byte", "\xe2\x82", 30ms, "\xac", false},
      {"a four-byte character split in its middle", "\xf0\x9f", 30ms, "\x98\x80", false},
      {"ESC alone, then a letter much later", "\x1b", 600ms, "k", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(start_probe());
    session().send(c.first);
    std::this_thread::sleep_for(c.delay);
    if (*c.second != '\0') session().send(c.second);
    if (c.both_pauses) {
      ASSERT_TRUE(shows("deux trois"));
      EXPECT_EQ(since_mark().substr(0, 10), "deux trois");
    } else {
      ASSERT_TRUE(shows("deux"));
      EXPECT_TRUE(session().quiet_for(300ms)) << "a byte of the key passed the second pause";
      EXPECT_EQ(since_mark(), "deux");
      session().send("k");
    }
    EXPECT_TRUE(ended_normally());
  }
}

// The text goes to a file or a pipe, not to this screen: no pause waits on the keyboard.
TEST_P(JobControl, OutputElsewhereDoesNotWaitForKeys) {
  modarith_testing::TempFile file;
  ASSERT_GE(file.fd(), 0);
  file.close();
  type(std::string(PAUSE_PROBE) + " > " + file.path() + "; echo status $?");
  EXPECT_TRUE(shows("\nstatus 0\n", 10s)) << since_mark();
  EXPECT_EQ(file.text(), "un\ndeux trois");
  EXPECT_TRUE(shell_is_usable());

  type(std::string(PAUSE_PROBE) + " | cat; echo; echo status $?");
  EXPECT_TRUE(shows("un\ndeux trois\nstatus 0\n", 10s)) << since_mark();
  EXPECT_TRUE(shell_is_usable());
}

INSTANTIATE_TEST_SUITE_P(Shells, JobControl, ::testing::ValuesIn(kShells), shell_name);

}  // namespace
