/*
 * Tests the run at three levels: write_block alone, run with captured output and pauses, and the
 * built executable through pipes and a terminal. Expected text comes from the reference routines.
 * Where the seed is known the whole text is compared; otherwise the output is split into blocks
 * and each is checked against the prime it names.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "program_checks.hpp"
#include "program_run.hpp"
#include "random_primroot.hpp"
#include "reference.hpp"

namespace {

using namespace std::chrono_literals;
using modarith_testing::Captured;

const std::string kMarker = " ******* FAUX   *******\n ";

struct Block {
  std::string text;
  int p;
};

// Splits a run's text into blocks of step lines and a result line; false when anything else
// is in it.
bool split_blocks(const std::string& text, std::vector<Block>& blocks) {
  // Static, so the pattern is compiled once although the terminal test calls this repeatedly.
  // Group 2 captures the prime.
  static const std::regex block(
      R"((\n \(x= [0-9]+  [0-9]+ [0-9]+ [0-9]+\) )*\n \*\* Un generateur de U\(([0-9]+)\) est [0-9]+ \*\*\n)");
  blocks.clear();
  auto at = text.begin();
  std::smatch match;
  while (at != text.end()) {
    // match_continuous ties each match to the current position; without it the search would skip
    // over stray text between blocks.
    if (!std::regex_search(at, text.end(), match, block, std::regex_constants::match_continuous))
      return false;
    blocks.push_back({match.str(0), std::stoi(match.str(2))});
    at = match[0].second;
  }
  return true;
}

// Ten blocks and nothing else, each that of a prime from 20000 to 39999 whose root checks out.
::testing::AssertionResult ten_checked_blocks(const std::string& text) {
  std::vector<Block> blocks;
  if (!split_blocks(text, blocks)) return ::testing::AssertionFailure() << "not blocks: " << text;
  if (blocks.size() != 10) return ::testing::AssertionFailure() << blocks.size() << " blocks";
  for (const Block& b : blocks) {
    // Tested before block_text is called, so the reference construction only sees primes in the
    // drawn range.
    if (b.p < 20000 || b.p > 39999 || !reference::is_prime(b.p))
      return ::testing::AssertionFailure() << "drew " << b.p;
    if (b.text != reference::block_text(b.p))
      return ::testing::AssertionFailure() << "block of " << b.p << ": " << b.text;
  }
  return ::testing::AssertionSuccess();
}

Captured captured_run(unsigned seed) {
  return modarith_testing::capture([seed](console::Writer& out, const console::Pause& pause) {
    random_primroot::run(out, pause, seed);
  });
}

TEST(RandomPrimrootRun, SeededRunWritesTenBlocksThenPauses) {
  for (unsigned seed : {0u, 1u, 20011u, 1700000000u}) {
    // Both sides use the C library's one global generator, but each reseeds it first, so computing
    // the reference beforehand does not disturb the run.
    std::string want = reference::run_text(seed);
    Captured run = captured_run(seed);
    EXPECT_EQ(run.text, want) << seed;
    EXPECT_TRUE(ten_checked_blocks(run.text)) << seed;
    EXPECT_EQ(run.text.find("FAUX"), std::string::npos);
    EXPECT_EQ(run.text.substr(0, 2), "\n ");
    // The braces make a vector of one element, the text's length: a single pause, with all output
    // before it.
    EXPECT_EQ(run.pauses, std::vector<std::size_t>{run.text.size()}) << seed;
    // The same seed again: the same text.
    EXPECT_EQ(captured_run(seed).text, run.text) << seed;
  }
  EXPECT_NE(captured_run(1).text, captured_run(2).text);
}

TEST(RandomPrimrootRun, SieveLeavesThePrimesOnly) {
  // prime_table is filled only by run, so a run has to come first; its seed has no effect on the
  // sieve.
  captured_run(5);
  int primes = 0;
  for (int i = 0; i <= random_primroot::table_limit; ++i) {
    int want = reference::is_prime(i) ? i : 0;
    ASSERT_EQ(random_primroot::prime_table[i], want) << i;
    primes += want != 0;
  }
  EXPECT_EQ(primes, 4203);
}

// Check is a plain function pointer, so the lambda below cannot capture; it hands its arguments
// back through these variables.
int failed_a = 0, failed_p = 0;

TEST(RandomPrimrootBlock, FailedCheckWritesTheMarkerAndTheNextBlockFollows) {
  std::string text;
  console::Writer out(text);
  random_primroot::write_block(out, 20011, [](int a, int p) {
    failed_a = a;
    failed_p = p;
    return 0;
  });
  random_primroot::write_block(out, 13, random_primroot::verify_primitive_root);
  out.flush();
  EXPECT_EQ(failed_a, 15362);
  EXPECT_EQ(failed_p, 20011);
  EXPECT_EQ(text, reference::block_text(20011) + kMarker + reference::block_text(13));
  // The marker's line, then a line of one blank that the next block's first step line ends.
  EXPECT_NE(text.find("est 15362 **\n ******* FAUX   *******\n \n (x= 2  8 12 8) "),
            std::string::npos);
}

TEST(RandomPrimrootBlock, PassedCheckWritesStepsAndResultOnly) {
  std::string text;
  console::Writer out(text);
  random_primroot::write_block(out, 7, random_primroot::verify_primitive_root);
  out.flush();
  // For 7 the first step shows 3 because candidate 2 fails: 2^3 = 1 mod 7. The root is then 6 * 4
  // = 24 = 3 mod 7.
  EXPECT_EQ(text, "\n (x= 3  6 6 6) \n (x= 2  4 4 3) \n ** Un generateur de U(7) est 3 **\n");
}

// The executable seeds with the clock: its text is that of a seed from the seconds the run took.
TEST(RandomPrimrootProgram, WritesTheRunOfTheCurrentSecond) {
  // The program reads the clock somewhere between these two readings, so its seed is one of the
  // seconds from before to after, and the loop tries them in turn.
  long before = static_cast<long>(std::time(nullptr));
  modarith_testing::RunResult run = modarith_testing::run_program(PROGRAM);
  long after = static_cast<long>(std::time(nullptr));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(ten_checked_blocks(run.out));
  bool matched = false;
  for (long t = before; t <= after && !matched; ++t)
    matched = run.out == reference::run_text(static_cast<unsigned>(t));
  EXPECT_TRUE(matched) << run.out;
}

TEST(RandomPrimrootProgram, ReadsOneByteAndReportsFailedOutput) {
  modarith_testing::RunOptions options;
  // Offers far more input than needed, so that reading beyond the one key would show in
  // input_consumed.
  options.input = std::string(100, 'k');
  modarith_testing::RunResult run = modarith_testing::run_program(PROGRAM, options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.input_consumed, 1);
  EXPECT_TRUE(ten_checked_blocks(run.out));
  EXPECT_TRUE(modarith_testing::reports_failed_output(PROGRAM));
}

// On a terminal the whole text is shown, then the program waits; one key ends it.
TEST(RandomPrimrootProgram, PausesOnATerminalAfterTheLastBlock) {
  modarith_testing::PtySession session(PROGRAM);
  termios before = session.initial_settings();
  auto deadline = std::chrono::steady_clock::now() + 30s;
  std::vector<Block> blocks;
  // A block still being written makes split_blocks return false, so polling goes on until the
  // tenth is complete. The deadline keeps a stalled program from hanging the test.
  while (!(split_blocks(session.output(), blocks) && blocks.size() == 10) &&
         std::chrono::steady_clock::now() < deadline)
    session.quiet_for(20ms);
  EXPECT_TRUE(session.quiet_for(150ms));
  std::string shown = session.output();
  EXPECT_TRUE(ten_checked_blocks(shown));
  siginfo_t info{};
  // WNOHANG returns at once, leaving si_pid at 0 while the program still runs. WNOWAIT leaves an
  // ended child to be collected, so wait_exit can still obtain its status.
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(session.pid()), &info, WEXITED | WNOHANG | WNOWAIT), 0);
  EXPECT_EQ(info.si_pid, 0) << "ended before a key";
  session.send("k");
  int status = session.wait_exit(20s);
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The text is unchanged after the key, so neither an echo of it nor further output appeared.
  EXPECT_EQ(session.output(), shown);
  EXPECT_TRUE(modarith_testing::same_settings(session.settings(), before));
}

}  // namespace
