// The help's line breaking: only where the next piece would not fit, never inside a quotation
// or a formula, never before French punctuation; and the explained text's, which adds the
// hanging indent, the parentheses and the tables.
#include "text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "explained.hpp"

namespace {

using explorer::columns;
using explorer::wrap_explained;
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

class ExplainedWrap : public testing::TestWithParam<WrapCase> {};

TEST_P(ExplainedWrap, Breaks) {
  EXPECT_EQ(wrap_explained(GetParam().text, GetParam().width), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExplainedWrap,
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

TEST(Columns, CountCodePoints) {
  EXPECT_EQ(columns(""), 0u);
  EXPECT_EQ(columns("abc"), 3u);
  EXPECT_EQ(columns("φ(n) ≡ 1 · é"), 12u);
}

}  // namespace
