#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "bsgs_dlog.hpp"
#include "program_checks.hpp"
#include "program_run.hpp"

namespace {

namespace b = bsgs_dlog;

// The run's expected text, write by write.
std::string expected_run() {
  return std::string("\n p = 17       X = 7\n\n") + " base : 3\n" + " K = 4\n\n" + " A : \n" +
         "1 3 9 10 " + "\n\n" + " A trie : \n" + "(0 1) (1 3) (2 9) (3 10) " + "\n\n" +
         "\n g puissance -K : 4\n" + " \n\n *** L =11  (= 3 + 4*2) ***\n\n" + " B partiel: \n" +
         "7 11 10 0 " + "\n\n" + " Verification\n\n" + " 3 puissance 11 = 7 " + "\n\n";
}

std::string match_message(int L, int e, int K, int j) {
  return " \n\n *** L =" + std::to_string(L) + "  (= " + std::to_string(e) + " + " +
         std::to_string(K) + "*" + std::to_string(j) + ") ***\n\n";
}

// Globals cleared, and a writer on a string, so each test drives the stages on tables of its
// own.
class Stages : public ::testing::Test {
 protected:
  void SetUp() override { b::clear_state(); }

  void set_baby_steps(const std::vector<int>& values) {
    b::step_count = static_cast<int>(values.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
      b::baby_steps[k] = values[k];
      b::baby_exponents[k] = static_cast<int>(k);
    }
  }
  std::vector<int> baby_steps() const {
    return {b::baby_steps, b::baby_steps + std::max(b::step_count, 0)};
  }
  std::vector<int> baby_exponents() const {
    return {b::baby_exponents, b::baby_exponents + std::max(b::step_count, 0)};
  }
  std::vector<int> giant_steps() const {
    return {b::giant_steps, b::giant_steps + std::max(b::step_count, 0)};
  }
  std::string written() {
    out.flush();
    return text;
  }

  std::string text;
  console::Writer out{text};
};

TEST(Run, WritesTheExpectedText) {
  const std::string want = expected_run();
  ASSERT_EQ(want.size(), 210u);
  ASSERT_EQ(std::count(want.begin(), want.end(), '\n'), 25);
  ASSERT_TRUE(want.ends_with("\n\n"));

  // Twice, so the second run shows it starts from cleared tables.
  for (int round = 0; round < 2; ++round) {
    std::string got;
    {
      console::Writer writer(got);
      b::run(writer);
      writer.flush();
    }
    EXPECT_EQ(got, want) << "run " << round;
  }
  EXPECT_EQ(b::step_count, 4);
  EXPECT_EQ(std::vector<int>(b::baby_steps, b::baby_steps + 4), (std::vector<int>{1, 3, 9, 10}));
  EXPECT_EQ(std::vector<int>(b::baby_exponents, b::baby_exponents + 4),
            (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(std::vector<int>(b::giant_steps, b::giant_steps + 4), (std::vector<int>{7, 11, 10, 0}));
  EXPECT_EQ(b::log_result, 11);
}

TEST(Run, Program) {
  // No pause: it reads nothing from a file, ends at once on a terminal, and reports a full disk.
  EXPECT_TRUE(modarith_testing::whole_run_check(PROGRAM, expected_run(), {}));
}

TEST(Run, ProgramDoesNotWaitOnAnOpenPipe) {
  modarith_testing::RunOptions options;
  options.input_open_pipe = true;
  options.timeout = std::chrono::seconds(5);
  modarith_testing::RunResult run = modarith_testing::run_program(PROGRAM, options);
  EXPECT_FALSE(run.timed_out) << "it read standard input";
  EXPECT_EQ(run.out, expected_run());
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
}

TEST_F(Stages, LookupOnTheRunsSortedTable) {
  // The run's values with exponents 16 more, as valid (3 has order 16), so that an exponent
  // differs from its position and L must come from the table of exponents.
  struct Case {
    int y;
    int j;
    int found;
    int log_result;  // 0 when no match
  };
  const Case cases[] = {
      {9, 0, 1, 18},   // match at position 2
      {10, 2, 1, 27},  // the run's match
      {1, 3, 1, 28},   // first entry
      {7, 0, 0, 0},    // passes 1 and 3, stops at 9
      {2, 1, 0, 0},    // stops at 3
      {0, 0, 0, 0},    // below every entry
      {11, 1, 0, 0},   // past every entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("y = " + std::to_string(c.y));
    b::clear_state();
    text.clear();
    set_baby_steps({1, 3, 9, 10});
    for (int k = 0; k < 4; ++k) b::baby_exponents[k] = 16 + k;
    EXPECT_EQ(b::lookup_baby_step(out, c.y, c.j), c.found);
    EXPECT_EQ(b::log_result, c.log_result);
    EXPECT_EQ(written(),
              c.found ? match_message(c.log_result, c.log_result - 4 * c.j, 4, c.j) : "");
  }
}

TEST_F(Stages, NoMatchTakesExactlyKGiantSteps) {
  // Every giant step is 7 (w = 1) and no baby step is: K steps, each in its entry, and no
  // more. With K = 20 a step past the table is one past its end (seen by AddressSanitizer).
  for (int K : {1, 4, 19, b::table_size}) {
    SCOPED_TRACE("K = " + std::to_string(K));
    b::clear_state();
    text.clear();
    set_baby_steps(std::vector<int>(static_cast<std::size_t>(K), 1));
    if (K < b::table_size) b::giant_steps[K] = -1;
    b::take_giant_steps(out, 1);
    EXPECT_EQ(giant_steps(), std::vector<int>(static_cast<std::size_t>(K), 7));
    if (K < b::table_size) {
      EXPECT_EQ(b::giant_steps[K], -1) << "a step after the K-th";
    }
    EXPECT_EQ(b::log_result, 0);
    EXPECT_EQ(written(), "");
  }
}

TEST_F(Stages, LookupStopsAtTheFirstLargerEntry) {
  // Not ascending: 3 lies after 9 and is not found.
  set_baby_steps({1, 9, 3, 10});
  EXPECT_EQ(b::lookup_baby_step(out, 3, 0), 0);
  EXPECT_EQ(b::log_result, 0);
  // With no step at all nothing matches.
  set_baby_steps({});
  b::baby_steps[0] = 7;
  EXPECT_EQ(b::lookup_baby_step(out, 7, 0), 0);
  b::step_count = -3;
  EXPECT_EQ(b::lookup_baby_step(out, 7, 0), 0);
  EXPECT_EQ(written(), "");
}

TEST_F(Stages, ExchangeSortMovesExponentsAlong) {
  struct Case {
    std::vector<int> values;
    std::vector<int> sorted;
    std::vector<int> exponents;
  };
  const Case cases[] = {
      {{1, 5, 8, 6}, {1, 5, 6, 8}, {0, 1, 3, 2}},
      {{1, 3, 9, 10}, {1, 3, 9, 10}, {0, 1, 2, 3}},
      {{4, 3, 2, 1}, {1, 2, 3, 4}, {3, 2, 1, 0}},
      {{3, 3}, {3, 3}, {0, 1}},  // equal entries stay in place
      {{2}, {2}, {0}},
  };
  for (const Case& c : cases) {
    set_baby_steps(c.values);
    b::sort_baby_steps();
    EXPECT_EQ(baby_steps(), c.sorted);
    EXPECT_EQ(baby_exponents(), c.exponents);
  }
  // Only the first K entries take part.
  set_baby_steps({5, 4, 3, 1});
  b::step_count = 3;
  b::sort_baby_steps();
  EXPECT_EQ(std::vector<int>(b::baby_steps, b::baby_steps + 4), (std::vector<int>{3, 4, 5, 1}));
}

TEST_F(Stages, BabyStepsAreReducedPowers) {
  b::step_count = 6;
  b::take_baby_steps(out, 3);
  // 3^3 = 27 - 17, 3^4 = 30 - 17, 3^5 = 39 - 2 * 17.
  EXPECT_EQ(baby_steps(), (std::vector<int>{1, 3, 9, 10, 13, 5}));
  EXPECT_EQ(baby_exponents(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(written(), " A : \n1 3 9 10 13 5 \n\n");
}

TEST_F(Stages, GiantStepFactorIsTheInverseOfGToTheK) {
  struct Case {
    int g;
    int K;
    int w;
  };
  // 3^4 = 13 and 13 * 4 = 52 = 1; the inverse of 3 is 6; 2^4 = 16 = -1 is its own inverse.
  const Case cases[] = {{3, 4, 4}, {3, 1, 6}, {2, 4, 16}};
  for (const Case& c : cases) {
    text.clear();
    b::step_count = c.K;
    EXPECT_EQ(b::giant_step_factor(out, c.g), c.w);
    EXPECT_EQ(written(), "\n g puissance -K : " + std::to_string(c.w) + "\n");
  }
}

TEST_F(Stages, NoMatchLeavesLZeroAndMarksTheVerification) {
  // 7 * 4^j = 7, 11, 10, 6: none is a baby step.
  set_baby_steps({1, 3, 9, 13});
  b::take_giant_steps(out, 4);
  EXPECT_EQ(giant_steps(), (std::vector<int>{7, 11, 10, 6}));
  EXPECT_EQ(b::log_result, 0);
  b::write_giant_steps(out);
  b::verify(out, 3);
  EXPECT_EQ(written(),
            " B partiel: \n7 11 10 6 \n\n"
            " Verification\n\n 3 puissance 0 = 1  *** FAUX ***\n\n");
}

TEST_F(Stages, GiantStepsStopAtTheFirstMatch) {
  // 7 itself is a baby step: no step after step 0.
  set_baby_steps({1, 7, 9, 10});
  b::take_giant_steps(out, 4);
  EXPECT_EQ(giant_steps(), (std::vector<int>{7, 0, 0, 0}));
  EXPECT_EQ(b::log_result, 1);
  EXPECT_EQ(written(), match_message(1, 1, 4, 0));
}

TEST_F(Stages, VerificationRecomputesTheLogarithm) {
  struct Case {
    int L;
    const char* line;
  };
  const Case cases[] = {
      {11, " 3 puissance 11 = 7 \n\n"},
      {27, " 3 puissance 27 = 7 \n\n"},             // 3^16 = 1, so 3^27 = 3^11
      {5, " 3 puissance 5 = 5  *** FAUX ***\n\n"},  // 243 = 14 * 17 + 5
      {0, " 3 puissance 0 = 1  *** FAUX ***\n\n"},
  };
  for (const Case& c : cases) {
    text.clear();
    b::log_result = c.L;
    b::verify(out, 3);
    EXPECT_EQ(written(), std::string(" Verification\n\n") + c.line);
  }
}

TEST_F(Stages, StepCountAboveTheTablesIsClamped) {
  // Marks past the 20 entries every stage may use; 17 is no baby step modulo 17.
  for (int k = b::table_size; k < b::baby_table_size; ++k) b::baby_steps[k] = 17;
  b::step_count = 1000;
  b::take_baby_steps(out, 3);
  b::sort_baby_steps();
  EXPECT_EQ(b::lookup_baby_step(out, 17, 0), 0);
  for (int k = b::table_size; k < b::baby_table_size; ++k) EXPECT_EQ(b::baby_steps[k], 17) << k;
  std::string a_line = written();
  EXPECT_EQ(std::count(a_line.begin(), a_line.end(), ' '), 3 + b::table_size);

  // 7 = 3^11 is among 3^0 .. 3^19, once: a match at step 0 with K = 20.
  text.clear();
  b::take_giant_steps(out, 4);
  EXPECT_EQ(b::log_result, 11);
  EXPECT_EQ(written(), match_message(11, 11, b::table_size, 0));
  EXPECT_EQ(b::step_count, 1000);
}

}  // namespace
