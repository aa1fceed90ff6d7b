// The commands' explained texts at a width: every line fits, by display width, save a lone word
// longer than the width; the words are those of the unwrapped text; the width comes from
// --width, else COLUMNS. Where the breaks fall is text_test.cpp's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "explorer_run.hpp"
#include "program_run.hpp"
#include "text.hpp"

namespace {

using explorer::columns;
using explorer_test::lines;

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> result;
  for (std::string w; in >> w;) result.push_back(w);
  return result;
}

// A line that may pass the width: one word after its indent, and the punctuation that may not
// start a line.
bool lone_word(const std::string& line) {
  std::size_t count = 0;
  for (const std::string& w : words(line)) count += w != ":" && w != ";" && w != "!" && w != "?";
  return count <= 1;
}

const std::vector<std::vector<std::string>> kQueries = {
    {"order", "3", "100"},
    {"dlog", "2", "7", "15"},
    {"primroot", "40487^2"},
    {"factor", "2^64-59"},
    {"factor", "2^64-1"},
    {"dlog", "5", "7", "10^12+39"},
    {"dlog", "5", "7", "10^6+3"},
    {"dlog", "3", "1000",
     "576460752303424907"},  // index calculus and its relations {"jacobi", "2^64-1", "2^64-59"},
    {"structure", "720720"},
    {"orders", "100"},
    {"primroot", "--all", "50"},
    {"scan", "--records", "1", "3000"},
};

TEST(Width, EveryLineFitsAndTheWordsAreThoseUnwrapped) {
  for (const auto& query : kQueries) {
    std::vector<std::string> unwrapped_args = query;
    unwrapped_args.insert(unwrapped_args.end(), {"--width", "0"});
    const auto unwrapped = explorer_test::run(unwrapped_args);
    ASSERT_EQ(unwrapped.status, 0) << query[0] << ' ' << query[1] << unwrapped.err;
    for (const char* width : {"40", "80", "200"}) {
      std::vector<std::string> args = query;
      args.insert(args.end(), {"--width", width});
      const auto o = explorer_test::run(args);
      SCOPED_TRACE(query[0] + " " + query[1] + " --width " + width);
      EXPECT_EQ(o.status, 0);
      for (const std::string& line : lines(o.out)) {
        if (!lone_word(line)) {
          EXPECT_LE(columns(line), std::stoul(width)) << line;
        }
      }
      EXPECT_EQ(words(o.out), words(unwrapped.out));
    }
  }
}

TEST(Width, TheShortFormsAreNeverWrapped) {
  const auto o = explorer_test::run({"structure", "-q", "--width", "10", "720720"});
  EXPECT_EQ(lines(o.out).size(), 1u) << o.out;
}

// The width a user does not give: COLUMNS, and --width before it.
TEST(WidthProgram, ColumnsUnlessWidthIsGiven) {
  modarith_testing::RunOptions options;
  options.args = {"dlog", "2", "7", "15"};
  setenv("COLUMNS", "50", 1);
  const auto narrow = modarith_testing::run_program(PROGRAM, options);
  options.args.insert(options.args.end(), {"--width", "0"});
  const auto unwrapped = modarith_testing::run_program(PROGRAM, options);
  unsetenv("COLUMNS");
  std::size_t widest = 0;
  for (const std::string& line : lines(narrow.out)) widest = std::max(widest, columns(line));
  EXPECT_LE(widest, 50u);
  EXPECT_GT(lines(narrow.out).size(), lines(unwrapped.out).size());
  std::size_t widest_unwrapped = 0;
  for (const std::string& line : lines(unwrapped.out))
    widest_unwrapped = std::max(widest_unwrapped, columns(line));
  EXPECT_GT(widest_unwrapped, 80u);
}

}  // namespace
