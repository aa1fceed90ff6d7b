// scan and stats as a user runs them: the progress line on a terminal and only there, Ctrl-C
// ending the run with complete lines, a full disk.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "program_run.hpp"
#include "temp_file.hpp"

namespace {

using modarith_testing::PtyOptions;
using modarith_testing::PtySession;
using modarith_testing::run_program;
using modarith_testing::RunOptions;

// A file for standard output, removed at the end.
using OutputFile = modarith_testing::TempFile;

// Ctrl-C ends the run by SIGINT itself, so that the shell sees it.
bool died_by_sigint(int wait_status) {
  return WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGINT;
}

TEST(RangesOnATerminal, ProgressThenCtrlCLeavesNoSummary) {
  OutputFile out;
  ASSERT_GE(out.fd(), 0);
  PtyOptions options;
  options.args = {"scan", "--summary", "-j", "2", "1", "2^40-1"};
  options.output_fd = out.fd();
  PtySession session(PROGRAM, options);
  // The share done, the rate and the time left, once the run has taken a second.
  ASSERT_TRUE(session.wait_for_text("n/s   reste ", 0, std::chrono::seconds(30)))
      << session.output();
  EXPECT_NE(session.output().find(" %   "), std::string::npos);
  session.send("\x03");
  const int status = session.wait_exit(std::chrono::seconds(20));
  EXPECT_TRUE(died_by_sigint(status)) << status << session.output();
  EXPECT_EQ(out.size(), 0);
  EXPECT_NE(session.output().find("interrompu"), std::string::npos) << session.output();
}

TEST(RangesOnATerminal, CtrlCKeepsEveryLineWrittenComplete) {
  OutputFile out;
  ASSERT_GE(out.fd(), 0);
  PtyOptions options;
  // Wide enough for the heading to stay one line, so the wrapping writer is in the way.
  options.args = {"scan", "--force", "-j", "3", "--width", "200", "1", "2^40-1"};
  options.output_fd = out.fd();
  PtySession session(PROGRAM, options);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (out.size() < 1000000 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GE(out.size(), 1000000);
  session.send("\x03");
  EXPECT_TRUE(died_by_sigint(session.wait_exit(std::chrono::seconds(20))));
  const std::string text = out.text();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // After the heading, U(1), U(2), … with none missing and none cut.
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  unsigned long n = 0;
  while (std::getline(lines, line)) {
    ++n;
    const std::string head = "U(" + std::to_string(n) + ") : φ = ";
    ASSERT_EQ(line.rfind(head, 0), 0u) << line;
    ASSERT_TRUE(line.find(", cyclique") != std::string::npos ||
                line.find(", q = ") != std::string::npos)
        << line;
  }
  EXPECT_GT(n, 10000u);
}

// The screen a terminal shows for text, one cell per character: \r goes back to column 0,
// ESC [ K erases to the end of the line, \n (the session's "\r\n") starts a new line. Lines
// are not wrapped, so that a line too wide shows as such.
std::vector<std::vector<std::string>> screen(std::string_view text) {
  std::vector<std::vector<std::string>> lines(1);
  std::size_t column = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto& line = lines.back();
    const char c = text[i];
    if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else if (c == '\r') {
      column = 0;
    } else if (text.substr(i, 3) == "\x1b[K") {
      line.resize(std::min(line.size(), column));
      i += 2;
    } else if ((static_cast<unsigned char>(c) & 0xc0) == 0x80 && column > 0) {
      line[column - 1] += c;  // the rest of a UTF-8 character
    } else {
      if (column == line.size()) line.emplace_back();
      line[column++] = std::string(1, c);
    }
  }
  return lines;
}

std::string joined(const std::vector<std::string>& cells) {
  std::string s;
  for (const std::string& c : cells) s += c;
  return s;
}

TEST(RangesOnATerminal, ResultLinesAndTheProgressLineNeverMix) {
  PtyOptions options;
  options.args = {"scan", "--force", "-j", "2", "1", "2^40-1"};
  options.columns = 40;
  PtySession session(PROGRAM, options);
  // By default a terminal throws away the output not yet read when Ctrl-C is typed and echoes
  // "^C" where the cut is: the screen would join a progress line to a result line written far
  // after it, the more often the later this test reads (a loaded machine). Keeping every byte,
  // without the echo, the screen is what the program wrote.
  termios settings = session.settings();
  settings.c_lflag |= NOFLSH;
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  session.set_settings(settings);
  ASSERT_TRUE(session.wait_for_text("reste ", 0, std::chrono::seconds(30))) << session.output();
  // Results written after the progress line appeared, and the line drawn again after them.
  const std::size_t drawn = session.output().find("reste ");
  ASSERT_TRUE(session.wait_for_text("\nU(", drawn, std::chrono::seconds(20)));
  const std::size_t after = session.output().find("\nU(", drawn);
  ASSERT_TRUE(session.wait_for_text("reste ", after, std::chrono::seconds(20)));
  session.send("\x03");
  EXPECT_TRUE(died_by_sigint(session.wait_exit(std::chrono::seconds(20))));
  std::size_t results = 0, progress = 0;
  for (const auto& cells : screen(session.output())) {
    const std::string line = joined(cells);
    if (line.find("U(") != std::string::npos) {
      ++results;
      EXPECT_EQ(line.rfind("U(", 0), 0u) << line;
      EXPECT_EQ(line.find("reste"), std::string::npos) << line;
    } else if (line.find(" %") != std::string::npos) {
      ++progress;
      // Cut short of the last column, where a terminal would wrap.
      EXPECT_LT(cells.size(), 40u) << line;
    }
  }
  EXPECT_GT(results, 1000u);
  // Erased at the end: what remains of it on the screen is at most a line left by Ctrl-C.
  EXPECT_LE(progress, 1u) << session.output().substr(session.output().size() - 300);
}

TEST(RangesOffATerminal, NoProgressOnAPipe) {
  RunOptions options;
  options.args = {"scan", "-q", "--summary", "-j", "1", "1", "3*10^7"};
  const auto r = run_program(PROGRAM, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.back(), '\n');
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
}

TEST(RangesOffATerminal, FullDiskIsOneLineAndStatus1) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"scan", "1", "10^6"}, std::vector<std::string>{"stats", "10^5"}}) {
    RunOptions options;
    options.args = args;
    options.output_path = "/dev/full";
    const auto r = run_program(PROGRAM, options);
    EXPECT_EQ(r.exit_code, 1) << args[0];
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

}  // namespace
