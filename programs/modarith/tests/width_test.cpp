// The explained text at a width: every line fits, by display width, save a lone word longer
// than the width; the words are those of the unwrapped text; the breaks keep formulas, "(mod N)"
// and French punctuation whole; the width comes from --width, else COLUMNS, else 80.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "explained.hpp"
#include "explorer_run.hpp"
#include "program_run.hpp"
#include "text.hpp"

namespace {

using explorer::columns;
using explorer::wrap_explained;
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
    {"order", "3", "100"},        {"dlog", "2", "7", "15"},
    {"primroot", "40487^2"},      {"factor", "2^64-59"},
    {"factor", "2^64-1"},         {"dlog", "5", "7", "10^12+39"},
    {"dlog", "5", "7", "10^6+3"}, {"jacobi", "2^64-1", "2^64-59"},
    {"structure", "720720"},      {"orders", "100"},
    {"primroot", "--all", "50"},  {"scan", "--records", "1", "3000"},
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

struct WrapCase {
  const char* line;
  std::size_t width;
  const char* expected;
};

class Wrap : public testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, Breaks) {
  EXPECT_EQ(wrap_explained(GetParam().line, GetParam().width), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Wrap,
    testing::Values(
        // A line that fits, and any line at width 0, stay as they are, blanks and all.
        WrapCase{"  a  b", 6, "  a  b"}, WrapCase{"un deux trois", 0, "un deux trois"},
        // The continuation goes under the text after a short label…
        WrapCase{"chiffre 1 : un deux trois quatre cinq six", 32,
                 "chiffre 1 : un deux trois quatre\n            cinq six"},
        // …else two columns right of the line's indent; the label's colon inside parentheses
        // does not count.
        WrapCase{"  un deux trois quatre", 12, "  un deux\n    trois\n    quatre"},
        WrapCase{"p (test : un deux) trois", 12, "p (test : un\n  deux)\n  trois"},
        // A formula and "(mod N)" move whole; French punctuation stays with the word before.
        WrapCase{"donc 3^20 ≡ 1 (mod 100) ; fin", 22, "donc\n  3^20 ≡ 1 (mod 100) ;\n  fin"},
        WrapCase{"a b c x ≡ 1 (mod 100)", 18, "a b c\n  x ≡ 1 (mod 100)"},
        // A formula longer than the line breaks before a relation first, then where it must.
        WrapCase{"a · b · c = d · e", 12, "a · b · c\n  = d · e"},
        // A word longer than the width stands alone.
        WrapCase{"x 123456789012 y", 8, "x\n  123456789012\n  y"},
        // A list of numbers or pairs becomes aligned columns, under the list's own indent.
        WrapCase{"  (0 1) (2 53) (13 4) (1 9)", 16, "  (0 1)  (2 53)\n  (13 4) (1 9)"},
        WrapCase{"  1 22 333 4 … (9 pas)", 12, "  1   22\n  333 4 …\n  (9 pas)"}));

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
