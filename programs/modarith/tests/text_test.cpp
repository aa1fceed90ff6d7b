// The help's line breaking: only where the next piece would not fit, never inside a quotation
// or a formula, never before French punctuation.
#include "text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using explorer::columns;
using explorer::wrap_text;

struct WrapCase {
  const char* text;
  std::size_t width;
  const char* expected;
};

class Wrap : public testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, BreaksOnlyWhereThePieceWouldNotFit) {
  EXPECT_EQ(wrap_text(GetParam().text, GetParam().width), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Wrap,
    testing::Values(
        // Plain words: as many as fit, a lone word longer than the width on a line of its own.
        WrapCase{"un deux trois quatre", 9, "un deux\ntrois\nquatre"},
        WrapCase{"abcdefghijkl un", 5, "abcdefghijkl\nun"},
        // Explicit line breaks stay, and an empty line too.
        WrapCase{"un\n\ndeux", 80, "un\n\ndeux"},
        // A quotation is one piece, and so is the punctuation after it.
        WrapCase{"donne « 40 20 2 20 » ; fin", 14, "donne\n« 40 20 2 20 » ;\nfin"},
        WrapCase{"a « b c », d", 6, "a\n« b c »,\nd"},
        // French punctuation after a blank stays on the line of the word before it.
        WrapCase{"la forme courte ; une", 17, "la forme courte ;\nune"},
        WrapCase{"Usage : x", 5, "Usage :\nx"},
        // A formula stays whole around its operators, and "(mod N)" with it.
        WrapCase{"tel que G^x ≡ H (mod N), quand", 16, "tel que\nG^x ≡ H (mod N),\nquand"},
        WrapCase{"avec C(d1) × … × C(dk) et d1 | d2", 12, "avec\nC(d1) × … × C(dk)\net d1 | d2"},
        WrapCase{"premier p < X, et", 10, "premier\np < X, et"},
        // Width counts code points, not bytes: φ, λ and é are one column each.
        WrapCase{"φλé φλé", 7, "φλé φλé"}));

TEST(Columns, CountCodePoints) {
  EXPECT_EQ(columns(""), 0u);
  EXPECT_EQ(columns("abc"), 3u);
  EXPECT_EQ(columns("φ(n) ≡ 1 · é"), 12u);
}

}  // namespace
