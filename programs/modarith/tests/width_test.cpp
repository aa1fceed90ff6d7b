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
    {"dlog", "3", "1000", "576460752303424907"},  // index calculus and its relations
    {"jacobi", "2^64-1", "2^64-59"},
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

// 2^2048 − 1, by its digits.
const std::string digits_2048 =
    "32317006071311007300714876688669951960444102669715484032130345427524655138867890893197201411"
    "52291346368871796092189801949411955915049092109508815238644828312063087736730099609175019775"
    "03896521067960576383840675682767922186426197561618380943384761704705816458520363050428875758"
    "91541065808607552399123930385521914333389668342420684974786564569494856176035326322058077805"
    "65933102619270846031415025859286417711672594360371846185735759835115230164590440369761323328"
    "72312271256847108202097251571017269313234696785425806566979350459972683529986382155251663894"
    "37335543602135433229604645318478604952148193555853611059596230655";

// The cut of a long number: 2^2048 − 1 has 617 digits; the piece "head…tail (617 chiffres)" is
// the width wide, with 4 digits at least on each side.
TEST(Shown, CutsInTheMiddleToTheWidth) {
  const arithmp::Int n = (arithmp::Int(1) << 2048) - 1;
  const struct {
    std::size_t width;
    std::string shown;
  } cases[] = {
      {0, digits_2048},
      {617, digits_2048},
      {80, "32317006071311007300714876688669…04952148193555853611059596230655 (617 chiffres)"},
      {40, "323170060713…059596230655 (617 chiffres)"},
      {20, "3231…0655 (617 chiffres)"},  // the least: 4 and 4
      {1, "3231…0655 (617 chiffres)"},
  };
  for (const auto& c : cases) {
    const std::string shown = explorer::shown(n, c.width);
    EXPECT_EQ(shown, c.shown) << c.width;
    if (c.width >= 24) {
      EXPECT_EQ(columns(shown), c.width);
    }
  }
  EXPECT_EQ(explorer::shown(-n, 40), "-323170060713…59596230655 (617 chiffres)");
  // No cut when it would be no narrower: 20 digits stay whole in 10 columns.
  EXPECT_EQ(explorer::shown(arithmp::Int(12345), 3), "12345");
  EXPECT_EQ(explorer::shown(arithmp::from_u64(18446744073709551615u), 10), "18446744073709551615");
  EXPECT_EQ(explorer::shown(-arithmp::from_u64(18446744073709551615u), 10),
            "-18446744073709551615");
  EXPECT_EQ(explorer::shown(arithmp::Int(0), 1), "0");
}

// Through the program at COLUMNS = 40: each number of the steps cut to half the width, every
// line within it, and the final answer with N whole (2^2 ≡ 1 (mod 3) makes 3 divide 2^2048 − 1).
TEST(WidthProgram, LongNumbersAreCutExceptInTheAnswer) {
  modarith_testing::RunOptions options;
  options.args = {"jacobi", "3", "2^2048-1"};
  setenv("COLUMNS", "40", 1);
  const auto o = modarith_testing::run_program(PROGRAM, options);
  unsetenv("COLUMNS");
  EXPECT_EQ(o.exit_code, 0);
  const std::string cut = "3231…0655 (617 chiffres)";
  EXPECT_NE(o.out.find(cut), std::string::npos);
  const std::vector<std::string> all = lines(o.out);
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[all.size() - 2], "  (3/" + digits_2048 + ") :");
  EXPECT_EQ(all.back(), "  0");
  for (std::size_t i = 0; i + 2 < all.size(); ++i) EXPECT_LE(columns(all[i]), 40u) << all[i];
}

}  // namespace
