// The shared support itself: a wrong median or a lost line would skew every benchmark and
// comparison silently.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "median.hpp"
#include "process.hpp"
#include "temp_file.hpp"

namespace {

using modarith_testing::run_program;
using modarith_testing::RunOptions;

TEST(Median, MiddleOrMeanOfTheTwoMiddles) {
  EXPECT_EQ(modarith_testing::median({3, 1, 2}), 2);
  EXPECT_EQ(modarith_testing::median({4, 1, 3, 2}), 2.5);
  EXPECT_EQ(modarith_testing::median({7}), 7);
  EXPECT_TRUE(std::isnan(modarith_testing::median({})));
}

TEST(LinesOf, CompleteLinesOnly) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(modarith_testing::lines_of("a\n\nb\n"), (Lines{"a", "", "b"}));
  EXPECT_EQ(modarith_testing::lines_of("a\ncut"), (Lines{"a"}));
  EXPECT_EQ(modarith_testing::lines_of(""), Lines{});
}

TEST(TempFile, HoldsItsContentAndGoesWithItsOwner) {
  std::string path;
  {
    modarith_testing::TempFile file("abc\n");
    // Copied out, since the object is gone by the time the path is checked.
    path = file.path();
    EXPECT_EQ(file.text(), "abc\n");
    EXPECT_EQ(file.size(), 4);
    char first = 0;
    // text() read through a stream of its own, so this descriptor's offset has not moved.
    EXPECT_EQ(read(file.fd(), &first, 1), 1) << "open at offset 0";
    EXPECT_EQ(first, 'a');
  }
  EXPECT_NE(access(path.c_str(), F_OK), 0) << path << " left behind";
}

TEST(RunProgram, InputOutputErrorAndStatus) {
  RunOptions options;
  options.args = {"-c", "cat; echo oops >&2; exit 3"};
  options.input = "one\ntwo\n";
  auto run = run_program("sh", options);
  EXPECT_EQ(run.out, "one\ntwo\n");
  EXPECT_EQ(run.err, "oops\n");
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.term_signal, 0);
  // cat reads to end of input: two lines of four bytes, newlines included.
  EXPECT_EQ(run.input_consumed, 8);
  EXPECT_GT(run.seconds, 0);
}

TEST(RunProgram, SignalAndTimeout) {
  RunOptions killed;
  // $$ is the shell's own process id, so it dies by the signal and has no exit status, hence -1.
  killed.args = {"-c", "kill -TERM $$"};
  auto run = run_program("sh", killed);
  EXPECT_EQ(run.exit_code, -1);
  EXPECT_EQ(run.term_signal, SIGTERM);

  RunOptions waiting;
  // With its input held open and nothing sent, read sees neither a line nor an end of input, so
  // only the timeout ends the shell.
  waiting.args = {"-c", "read line"};
  waiting.input_open_pipe = true;
  waiting.timeout = std::chrono::seconds(1);
  run = run_program("sh", waiting);
  EXPECT_TRUE(run.timed_out);
  EXPECT_EQ(run.term_signal, SIGKILL);
}

TEST(RunProgram, MissingProgramIs127) {
  auto run = run_program("/nonexistent/program");
  // 127 is the status shells use for a command not found; here it arrives as a result, not an
  // exception.
  EXPECT_EQ(run.exit_code, 127);
  EXPECT_EQ(run.out, "");
}

}  // namespace
