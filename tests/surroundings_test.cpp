// Every program in hostile surroundings: a full device, a pipe closed early, standard input
// closed or odd, arguments, a terminal that is hung up or signalled at a pause.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "program_run.hpp"
#include "temp_file.hpp"

namespace {

using namespace std::chrono_literals;
using modarith_testing::PtySession;
using modarith_testing::run_program;
using modarith_testing::RunOptions;
using modarith_testing::RunResult;

struct Program {
  const char* name;
  const char* path;
};

const Program kPrograms[] = {
#include "programs.inc"
};

void PrintTo(const Program& p, std::ostream* os) {
  *os << p.name;
}

std::string program_name(const ::testing::TestParamInfo<Program>& info) {
  return info.param.name;
}

bool draws_at_random(const Program& p) {
  return std::string(p.name) == "random_primroot";
}

// The same text, but for random_primroot, whose primes depend on the second it starts in:
// there the same shape (ten result lines) is enough.
void expect_same_text(const Program& p, const std::string& got, const std::string& want) {
  if (!draws_at_random(p)) {
    EXPECT_EQ(got, want);
    return;
  }
  auto results = [](const std::string& s) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = s.find("** Un generateur de U(", at)) != std::string::npos; ++at)
      ++count;
    return count;
  };
  EXPECT_EQ(results(got), 10u);
  EXPECT_EQ(results(want), 10u);
}

// Waits for the child to end, killing it after the time given; false when it had to.
bool ended_within(pid_t pid, std::chrono::milliseconds limit, int& status) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Waits for text beyond the first `seen` bytes, then for silence: text reaches the terminal only
// when the program pauses or ends. False once the program has ended instead.
bool next_pause(PtySession& session, std::size_t seen) {
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (session.output().size() <= seen) {
    if (session.ended() || std::chrono::steady_clock::now() > deadline) return false;
    session.quiet_for(10ms);
  }
  while (!session.quiet_for(150ms)) {
  }
  return !session.ended();
}

class Surroundings : public ::testing::TestWithParam<Program> {
 protected:
  RunResult baseline() {
    RunOptions options;
    options.input = std::string(100, 'k');
    RunResult run = run_program(GetParam().path, options);
    EXPECT_EQ(run.exit_code, 0);
    return run;
  }
};

TEST_P(Surroundings, FullDeviceCompletesThenReportsOneLineAndExitsOne) {
  RunResult normal = baseline();
  RunOptions options;
  options.input = std::string(100, 'k');
  options.output_path = "/dev/full";
  RunResult full = run_program(GetParam().path, options);
  EXPECT_EQ(full.exit_code, 1);
  EXPECT_EQ(std::count(full.err.begin(), full.err.end(), '\n'), 1) << full.err;
  EXPECT_EQ(full.err.back(), '\n');
  EXPECT_EQ(full.input_consumed, normal.input_consumed) << "the pauses are as usual";
}

TEST_P(Surroundings, PipeClosedEarlyEndsTheProgramAtOnce) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl(GetParam().path, GetParam().path, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  char buf[100];
  std::size_t got = 0;
  while (got < sizeof buf) {
    ssize_t n = read(out[0], buf + got, sizeof buf - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(out[0]);
  int status = 0;
  ASSERT_TRUE(ended_within(pid, 1s, status)) << "still running a second after its reader left";
  EXPECT_EQ(got, sizeof buf);
  // A program whose whole text fit in the pipe may have ended before the reader left.
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), SIGPIPE);
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  if (std::string(GetParam().name) == "noncyclic_scan") {
    EXPECT_TRUE(WIFSIGNALED(status)) << "its text is far larger than a pipe holds";
  }
}

TEST_P(Surroundings, OddStandardInputLeavesTheOutputUnchanged) {
  RunResult normal = baseline();
  struct Input {
    const char* what;
    RunOptions options;
  };
  Input inputs[3];
  inputs[0].what = "closed";
  inputs[0].options.input.reset();
  inputs[1].what = "a directory";
  inputs[1].options.input_path = "/";
  inputs[2].what = "an empty file";
  for (Input& input : inputs) {
    SCOPED_TRACE(input.what);
    RunResult run = run_program(GetParam().path, input.options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    expect_same_text(GetParam(), run.out, normal.out);
  }
}

TEST_P(Surroundings, ArgumentsAreIgnored) {
  RunResult normal = baseline();
  RunOptions options;
  options.input = std::string(100, 'k');
  options.args = {"--help", "-v", "17"};
  RunResult run = run_program(GetParam().path, options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.input_consumed, normal.input_consumed);
  expect_same_text(GetParam(), run.out, normal.out);
}

TEST_P(Surroundings, HungUpTerminalDoesNotHoldThePauses) {
  RunResult normal = baseline();
  // Output to a file, then to the hung-up terminal itself, where no write can succeed.
  for (bool to_terminal : {false, true}) {
    SCOPED_TRACE(to_terminal ? "output to the terminal" : "output to a file");
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    close(master);  // Nobody at the other end: reads give end of input or an error.
    modarith_testing::TempFile output;
    const int out = output.fd();
    pid_t pid = fork();
    if (pid == 0) {
      dup2(slave, 0);
      dup2(to_terminal ? slave : out, 1);
      dup2(out, 2);
      execl(GetParam().path, GetParam().path, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slave);
    int status = 0;
    ASSERT_TRUE(ended_within(pid, 20s, status)) << "waited at a pause";
    const std::string text = output.text();
    if (to_terminal) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      expect_same_text(GetParam(), text, normal.out);
    }
  }
}

// Standard input a terminal with keys typed ahead, standard output a file or a pipe: no pause
// waits for a key the reader has no reason to press, and none of the keys is taken.
TEST_P(Surroundings, OutputNotOnTheTerminalNeverWaitsForAKey) {
  RunResult normal = baseline();
  for (bool to_pipe : {false, true}) {
    SCOPED_TRACE(to_pipe ? "a pipe" : "a file");
    int fds[2];
    std::optional<modarith_testing::TempFile> file;
    if (to_pipe) {
      ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
      fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    } else {
      file.emplace();
      fds[1] = dup(file->fd());
      fds[0] = open(file->path().c_str(), O_RDONLY | O_NONBLOCK);
    }
    modarith_testing::PtyOptions options;
    options.output_fd = fds[1];
    PtySession session(GetParam().path, options);
    termios before = session.initial_settings();
    session.send("k\n");
    close(fds[1]);
    std::string text;
    char buf[65536];
    auto drain = [&] {
      for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    };
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!session.ended() && std::chrono::steady_clock::now() < deadline) {
      drain();
      session.quiet_for(1ms);
    }
    int status = session.wait_exit(1s);
    drain();
    close(fds[0]);
    ASSERT_NE(status, -1) << "waited at a pause";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(session.unread_input(), 2) << "a key was taken";
    EXPECT_TRUE(modarith_testing::same_settings(session.settings(), before));
    expect_same_text(GetParam(), text, normal.out);
  }
}

TEST_P(Surroundings, NonBlockingPipeReadSlowlyGetsEveryByte) {
  RunResult normal = baseline();
  RunOptions options;
  options.input = std::string(100, 'k');
  options.output_slow_pipe = true;
  RunResult run = run_program(GetParam().path, options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.input_consumed, normal.input_consumed);
  expect_same_text(GetParam(), run.out, normal.out);
  if (!draws_at_random(GetParam())) {
    EXPECT_EQ(run.out.size(), normal.out.size());
  }
}

TEST_P(Surroundings, TerminalSettingsSurviveARunAndSignalsAtAPause) {
  if (baseline().input_consumed == 0) GTEST_SKIP() << "never pauses";
  {
    PtySession session(GetParam().path);
    termios before = session.initial_settings();
    // Press a key at each pause until the program ends.
    for (std::size_t seen = 0; next_pause(session, seen); seen = session.output().size())
      session.send("k");
    int status = session.wait_exit(20s);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(modarith_testing::same_settings(session.settings(), before));
    EXPECT_EQ(session.output().find('k'), std::string::npos) << "a key was echoed";
  }
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    PtySession session(GetParam().path);
    termios before = session.initial_settings();
    ASSERT_TRUE(next_pause(session, 0));
    if (sig == SIGINT) {
      session.send("\x03");
    } else {
      kill(session.pid(), sig);
    }
    int status = session.wait_exit(20s);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_TRUE(modarith_testing::same_settings(session.settings(), before));
  }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Surroundings, ::testing::ValuesIn(kPrograms), program_name);

}  // namespace
