// --batch as a script meets it: lines read in memory-bounded blocks, a failed read reported,
// answers handed over while the input keeps coming, and a stop signal that leaves whole lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "explorer_run.hpp"
#include "process.hpp"
#include "temp_file.hpp"

namespace {

using explorer_test::run;
using modarith_testing::lines_of;
using modarith_testing::run_program;
using modarith_testing::RunOptions;
using modarith_testing::TempFile;

constexpr std::size_t longest_line = std::size_t{1} << 20;

std::string repeated(const std::string& line, std::size_t times) {
  std::string text;
  text.reserve(line.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += line;
  return text;
}

// In memory: the reader's lines, whatever their length, and the bytes around them.
TEST(BatchLines, LengthMarkAndWords) {
  const std::string mark = "\xef\xbb\xbf";  // the byte-order mark in UTF-8
  const std::string too_long = "erreur: ligne 2 : ligne trop longue : plus de 2^20 octets";
  const struct {
    const char* what;
    std::string input;
    std::vector<std::string> out;
    int status;
  } cases[] = {
      {"a line of exactly 2^20 bytes is read",
       "2 101\n3 100" + std::string(longest_line - 5, ' ') + "\n",
       {"100", "20"},
       0},
      {"one byte more is refused and the next line answered",
       "2 101\n3 100" + std::string(longest_line - 4, ' ') + "\n3 100\n",
       {"100", too_long, "20"},
       2},
      {"a last line too long, without its newline",
       "2 101\n" + std::string(3 * longest_line, '7'),
       {"100", too_long},
       2},
      {"a byte-order mark at the start is skipped", mark + "3 100\n2 101\n", {"20", "100"}, 0},
      {"a mark alone on the first line leaves a blank line", mark + "\n3 100\n", {"20"}, 0},
  };
  for (const auto& c : cases) {
    const auto o = run({"order", "--batch"}, c.input);
    EXPECT_EQ(explorer_test::lines(o.out), c.out) << c.what;
    EXPECT_EQ(o.status, c.status) << c.what;
  }
  // Only the first line may start with the mark.
  const auto later = run({"order", "--batch"}, "3 100\n" + mark + "3 100\n");
  ASSERT_EQ(explorer_test::lines(later.out).size(), 2u);
  EXPECT_EQ(explorer_test::lines(later.out)[1].rfind("erreur: ligne 2 : ", 0), 0u);
  EXPECT_EQ(later.status, 2);

  // Half a million words on a line are counted, not kept.
  const auto words = run({"order", "--batch"}, repeated("7 ", 500000) + "\n3 100\n");
  EXPECT_EQ(words.out,
            "erreur: ligne 1 : « order » attend 2 nombres (A N), la ligne en a 500000\n20\n");
  EXPECT_EQ(words.status, 2);
}

// Error lines quote what the line held, never with '?' for a character beyond ASCII.
TEST(BatchLines, ErrorLinesQuoteTheCharacters) {
  const auto o = run({"order", "--batch"}, "3 1\xc3\xa9\n3 1\xe9\n");
  const auto lines = explorer_test::lines(o.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("« 1\xc3\xa9 »"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("« 1\\xe9 »"), std::string::npos) << lines[1];
  EXPECT_EQ(o.out.find('?'), std::string::npos);
}

// The built program, on standard inputs that cannot be read.
TEST(BatchProgram, AFailedReadIsAnErrorWithItsReason) {
  const struct {
    const char* what;
    std::optional<std::string> input;
    std::string path;
    std::string reason;
  } cases[] = {
      {"a directory", std::string(), "/", "c'est un répertoire"},
      {"closed", std::nullopt, "", "elle est fermée"},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.args = {"order", "--batch"};
    options.input = c.input;
    options.input_path = c.path;
    const auto r = run_program(PROGRAM, options);
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, "modarith: lecture de l'entrée standard impossible : " + c.reason + "\n")
        << c.what;
    EXPECT_EQ(r.exit_code, 2) << c.what;
  }
}

// The program with both ends of its standard input and output in the test's hands.
class Piped {
 public:
  struct Options {
    const char* input_path = nullptr;  // a file, else a pipe the test writes
    bool input_non_blocking = false;
    bool ignore_sigint = false;
  };

  explicit Piped(Options options) {
    // A program that ended early makes send() fail, not the test die.
    signal(SIGPIPE, SIG_IGN);
    int to[2] = {-1, -1}, from[2];
    if (options.input_path == nullptr && pipe2(to, O_CLOEXEC) != 0) std::abort();
    if (pipe2(from, O_CLOEXEC) != 0) std::abort();
    // The flag belongs to the pipe's open file, which the program shares.
    if (options.input_non_blocking) fcntl(to[0], F_SETFL, fcntl(to[0], F_GETFL) | O_NONBLOCK);
    pid_ = fork();
    if (pid_ == 0) {
      const int in = options.input_path != nullptr ? open(options.input_path, O_RDONLY) : to[0];
      dup2(in, 0);
      dup2(from[1], 1);
      // The signals a shell or a test runner may have left ignored or blocked.
      for (int sig : {SIGPIPE, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
      signal(SIGINT, options.ignore_sigint ? SIG_IGN : SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      execl(PROGRAM, PROGRAM, "order", "--batch", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (to[0] >= 0) close(to[0]);
    close(from[1]);
    in_ = to[1];
    out_ = from[0];
  }
  ~Piped() {
    close_input();
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
  }

  bool send(const std::string& text) {
    return in_ >= 0 && write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  void close_input() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  // Reads until the output holds at least lines lines, the program ends its output, or 20 s
  // pass; true when it holds them.
  bool read_lines(std::size_t lines) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (count_ < lines && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) != 1) continue;
      char buffer[65536];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) break;
      output_.append(buffer, static_cast<std::size_t>(n));
      for (ssize_t i = 0; i < n; ++i) count_ += buffer[i] == '\n';
    }
    return count_ >= lines;
  }
  // Reads the rest of the output and waits for the end; the wait status.
  int finish() {
    read_lines(static_cast<std::size_t>(-1));
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  void signal_it(int signal) { kill(pid_, signal); }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string output_;
  std::size_t count_ = 0;
};

// Every line of text is "20", and it ends with a whole line.
void all_twenty(const std::string& text) {
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const auto lines = lines_of(text);
  std::size_t wrong = 0;
  for (const std::string& line : lines) wrong += line != "20";
  EXPECT_EQ(wrong, 0u) << lines.size() << " lines";
}

// A pipe left non-blocking by the program that writes it: no query ready is not the end.
TEST(BatchProgram, ANonBlockingPipeIsWaitedOn) {
  Piped p({nullptr, true, false});
  ASSERT_TRUE(p.send("3 100\n"));
  ASSERT_TRUE(p.read_lines(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(p.send("2 101\n"));
  p.close_input();
  const int status = p.finish();
  EXPECT_EQ(p.output(), "20\n100\n");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Input that never pauses: the answers still come out as they are computed.
TEST(BatchProgram, AnswersComeOutWhileTheInputKeepsComing) {
  RunOptions options;
  // A program that holds its answers is stopped by timeout, which ends yes and head too.
  options.args = {"-c", "yes '3 100' | timeout 20 \"$0\" order --batch | head -1", PROGRAM};
  const auto r = run_program("sh", options);
  EXPECT_EQ(r.out, "20\n");
  EXPECT_EQ(r.exit_code, 0);
}

// A stop signal in the middle of a long batch from a file: the answers so far, each whole, then
// death by that signal, as a shell expects; or, on a queue of answers waiting for a question,
// those answers.
TEST(BatchProgram, AStopSignalLeavesWholeLinesAndEndsByIt) {
  TempFile queries(repeated("3 100\n", 1000000));
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    Piped busy({queries.path().c_str(), false, false});
    ASSERT_TRUE(busy.read_lines(1));
    busy.signal_it(signal);
    int status = busy.finish();
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    all_twenty(busy.output());
    EXPECT_LT(lines_of(busy.output()).size(), 1000000u);

    Piped waiting({nullptr, false, false});
    ASSERT_TRUE(waiting.send("3 100\n3 100\n"));
    ASSERT_TRUE(waiting.read_lines(2));
    waiting.signal_it(signal);
    status = waiting.finish();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(waiting.output(), "20\n20\n");
  }
}

// A script's background job starts with SIGINT ignored: the batch keeps ignoring it.
TEST(BatchProgram, AnIgnoredSigintStaysIgnored) {
  TempFile queries(repeated("3 100\n", 200000));
  Piped p({queries.path().c_str(), false, true});
  ASSERT_TRUE(p.read_lines(1));
  p.signal_it(SIGINT);
  const int status = p.finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  all_twenty(p.output());
  EXPECT_EQ(lines_of(p.output()).size(), 200000u);
}

#ifndef MODARITH_SANITIZED
// Memory that does not grow with the input, under a limit of address space (the sanitizers
// reserve far more than any such limit).
TEST(BatchProgram, MemoryStaysBoundedUnderALimit) {
  const auto limited = [](const std::string& input) {
    RunOptions options;
    options.args = {"-c", "ulimit -v 16384 && exec \"$0\" order --batch", PROGRAM};
    options.input = input;
    return run_program("sh", options);
  };
  // 2·10^5 error lines, 24 MB of output.
  const std::size_t count = 200000;
  auto r = limited(repeated("2 4\n", count));
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_EQ(r.err, "");
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), count);
  EXPECT_EQ(lines.back().rfind("erreur: ligne 200000 : ", 0), 0u) << lines.back();

  // A line of 4 million words, 8 MB, is refused and the run goes on.
  r = limited("3 100\n" + repeated("1 ", 4000000) + "\n2 101\n");
  EXPECT_EQ(r.out, "20\nerreur: ligne 2 : ligne trop longue : plus de 2^20 octets\n100\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 2);
}
#endif

}  // namespace
