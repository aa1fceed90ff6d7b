/*
 * Runs the probe program with its input and output on files, pipes and pseudo-terminals, and
 * checks how its two pauses treat them. The probe writes three pieces of text with a pause between
 * each, so the text seen so far tells which pause it has reached. Terminal tests wait for that
 * text, then for a quiet moment, before they send a key or a signal. They then compare the exit
 * status, the unread input and the terminal's settings with what was there before.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>

#include "program_run.hpp"
#include "temp_file.hpp"

namespace {

using namespace std::chrono_literals;
using modarith_testing::PtySession;
using modarith_testing::run_program;
using modarith_testing::RunOptions;

// The probe's three pieces joined. Comparing the whole output with it also catches an echoed key,
// which would show up as extra text.
constexpr const char* kFullText = "un\ndeux trois";

TEST(WaitKeyFromFiles, EachPauseConsumesExactlyOneByte) {
  RunOptions options;
  options.input = "abcdef";
  auto run = run_program(PAUSE_PROBE, options);
  EXPECT_EQ(run.out, kFullText);
  EXPECT_EQ(run.exit_code, 0);
  // Two pauses take "a" and "b" out of six bytes. A buffered read would have taken the rest too.
  EXPECT_EQ(run.input_consumed, 2);
}

TEST(WaitKeyFromFiles, EndOfInputOrNoInputReturnsAtOnce) {
  struct Input {
    const char* what;
    RunOptions options;
  };
  Input inputs[4];
  inputs[0] = {"empty file", {}};
  // The first pause takes the "x"; the second meets the end of input and must return as well.
  inputs[1] = {"one byte for two pauses", {}};
  inputs[1].options.input = "x";
  inputs[2] = {"closed", {}};
  inputs[2].options.input.reset();
  inputs[3] = {"a directory", {}};
  // Opening a directory works but reading it fails with EISDIR. The pause ignores a failed read,
  // so the run still ends with status 0 and nothing on stderr.
  inputs[3].options.input_path = "/";
  for (auto& input : inputs) {
    input.options.timeout = std::chrono::seconds(10);
    auto run = run_program(PAUSE_PROBE, input.options);
    EXPECT_FALSE(run.timed_out) << input.what;
    EXPECT_EQ(run.out, kFullText) << input.what;
    EXPECT_EQ(run.exit_code, 0) << input.what;
    EXPECT_EQ(run.err, "") << input.what;
  }
}

TEST(EndOfRun, FailedStandardOutputExitsOneWithOneLine) {
  RunOptions options;
  // Every write to this device fails with ENOSPC. The flush before the first pause records it,
  // later flushes then write nothing, and finish() reports it once.
  options.output_path = "/dev/full";
  auto run = run_program(PAUSE_PROBE, options);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "pause_probe: erreur d'écriture sur la sortie standard (plus de place sur le "
            "périphérique)\n");
}

TEST(EndOfRun, ClosedPipeEndsTheProgramBySigpipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Closed before the program can write: a pipe with no reader from its first byte.
  close(fds[0]);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[1]);
    int in = open("/dev/null", O_RDONLY);
    // The pauses meet the end of input at once instead of reading the test runner's own input.
    dup2(in, 0);
    execl(PAUSE_PROBE, PAUSE_PROBE, nullptr);
    _exit(127);
  }
  close(fds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  // An ignored SIGPIPE would be inherited through execl; the write would then fail with EPIPE and
  // the probe would exit with 1 instead.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGPIPE);
}

class WaitKeyOnTerminal : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no test sees another's probe or terminal
  // settings.
  PtySession session{PAUSE_PROBE};
};

TEST_F(WaitKeyOnTerminal, OneKeyWithoutEnterPassesOnePause) {
  termios before = session.initial_settings();
  ASSERT_TRUE(session.wait_for("un\n"));
  // The probe flushes its text before it changes the terminal's mode, so seeing the text does not
  // yet prove that the pause has begun. The quiet time lets it get there before the settings are
  // read.
  EXPECT_TRUE(session.quiet_for(200ms)) << "the program waits at the first pause";
  termios waiting = session.settings();
  EXPECT_EQ(waiting.c_lflag & (ICANON | ECHO), 0u) << "no Enter needed, no echo while waiting";
  session.send("k");
  ASSERT_TRUE(session.wait_for("un\ndeux"));
  EXPECT_TRUE(session.quiet_for(200ms)) << "the second pause holds";
  session.send("z");
  int status = session.wait_exit();
  EXPECT_EQ(session.output(), kFullText) << "keys are not echoed";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(modarith_testing::same_settings(session.settings(), before));
}

TEST_F(WaitKeyOnTerminal, KeysSendingSeveralBytesCountAsOnePress) {
  ASSERT_TRUE(session.wait_for("un\n"));
  ASSERT_TRUE(session.quiet_for(100ms));
  session.send("\x1b[A");  // up arrow
  ASSERT_TRUE(session.wait_for("un\ndeux"));
  // Longer than the 150 ms that a pause allows between the bytes of one key, so a leftover byte
  // would have shown its effect by now.
  EXPECT_TRUE(session.quiet_for(300ms)) << "no byte of the arrow key passed the second pause";
  // 0xC3 lies in 0xC0 .. 0xDF, so read_key() expects one continuation byte, and 0xA9 is one.
  session.send("\xc3\xa9");  // é
  EXPECT_EQ(WEXITSTATUS(session.wait_exit()), 0);
  EXPECT_EQ(session.output(), kFullText);
}

TEST_F(WaitKeyOnTerminal, KeysTypedAheadWaitForTheNextPause) {
  ASSERT_TRUE(session.wait_for("un\n"));
  ASSERT_TRUE(session.quiet_for(100ms));
  session.send("abc");
  EXPECT_EQ(WEXITSTATUS(session.wait_exit()), 0);
  EXPECT_EQ(session.output(), kFullText);
  // The pause changes modes with TCSANOW, which keeps queued input; a change that flushed it would
  // lose "b" and "c" between the pauses.
  EXPECT_EQ(session.unread_input(), 1) << "one byte per pause, the third left for the shell";
}

TEST_F(WaitKeyOnTerminal, SignalsAtAPauseRestoreTheTerminal) {
  termios before = session.initial_settings();
  ASSERT_TRUE(session.wait_for("un\n"));
  ASSERT_TRUE(session.quiet_for(100ms));
  // The pause clears only ICANON and ECHO, so the terminal still turns this byte into SIGINT.
  session.send("\x03");  // Ctrl-C
  int status = session.wait_exit();
  ASSERT_TRUE(WIFSIGNALED(status));
  // The handler restores the settings and raises the signal again with its default action, so the
  // parent sees a death by signal, not an exit code.
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_TRUE(modarith_testing::same_settings(session.settings(), before));
}

TEST(WaitKeyOnTerminalSignals, TermAndHangupRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    PtySession session(PAUSE_PROBE);
    termios before = session.initial_settings();
    ASSERT_TRUE(session.wait_for("un\n"));
    ASSERT_TRUE(session.quiet_for(100ms));
    kill(session.pid(), sig);
    int status = session.wait_exit();
    ASSERT_TRUE(WIFSIGNALED(status)) << sig;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_TRUE(modarith_testing::same_settings(session.settings(), before)) << sig;
  }
}

// Standard input a terminal, standard output a file or a pipe: the text is not on the screen,
// so no pause waits, and keys typed ahead stay for whoever reads the terminal next.
TEST(WaitKeyOutputElsewhere, NoPauseWaitsAndNoKeyIsRead) {
  for (bool to_pipe : {false, true}) {
    SCOPED_TRACE(to_pipe ? "a pipe" : "a file");
    int fds[2] = {-1, -1};
    std::optional<modarith_testing::TempFile> file;
    if (to_pipe) {
      ASSERT_EQ(pipe(fds), 0);
    } else {
      file.emplace();
      // A descriptor of its own, so that closing it below leaves the TempFile's open.
      fds[1] = dup(file->fd());
      ASSERT_GE(fds[1], 0);
    }
    modarith_testing::PtyOptions options;
    options.output_fd = fds[1];
    PtySession session(PAUSE_PROBE, options);
    termios before = session.initial_settings();
    session.send("xy\n");  // a whole line, which a terminal in its usual mode counts as readable
    int status = session.wait_exit(10s);
    ASSERT_NE(status, -1) << "waited at a pause";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(session.unread_input(), 3) << "a key was read";
    EXPECT_TRUE(modarith_testing::same_settings(session.settings(), before));
    EXPECT_EQ(session.output(), "xy\n") << "only the terminal's echo of the keys";
    std::string text;
    char buf[64];
    if (to_pipe) {
      // While this write end stays open, the read loop would never see the end of the pipe.
      close(fds[1]);
      for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
      close(fds[0]);
    } else {
      // The duplicate shares its file offset with the probe's output, so it stands at the end of
      // the text.
      lseek(fds[1], 0, SEEK_SET);
      for (ssize_t n; (n = read(fds[1], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
      close(fds[1]);
    }
    EXPECT_EQ(text, kFullText);
  }
}

}  // namespace
