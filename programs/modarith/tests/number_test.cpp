// The number parser: exact values of expressions, and a precise message for each kind of fault.
#include "number.hpp"

#include <gtest/gtest.h>

namespace {

using explorer::parse_number;
using explorer::u128;

constexpr u128 u128_max = ~u128{0};

struct Good {
  const char* text;
  u128 value;
};

TEST(ParseNumber, EvaluatesExpressionsExactly) {
  const Good cases[] = {
      {"0", 0},
      {"007", 7},
      {"360", 360},
      {"18446744073709551615", 18446744073709551615ULL},
      {"2^61-1", 2305843009213693951ULL},
      {"10^9+7", 1000000007},
      {"(2^32+1)*3", 12884901891ULL},
      {"2^64-1", 18446744073709551615ULL},
      {"2^64", u128{1} << 64},
      {"2^127+(2^127-1)", u128_max},
      {"340282366920938463463374607431768211455", u128_max},
      {"2^3^2", 512},  // right-associative: 2^(3^2)
      {"(2^3)^2", 64},
      {"2*3^2", 18},  // ^ before *
      {"1+2*3", 7},   // * before +
      {"10-3-2", 5},  // - from the left
      {"10-(3-2)", 9},
      {" 2 ^ 10 - 24 ", 1000},
      {"\t7\t", 7},
      {"((((5))))", 5},
      {"0^0", 1},
      {"0^5", 0},
      {"1^1000000000000000000000", 1},
      {"0^99999999999999999999999", 0},
      {"3-3", 0},
      {"2^127-1+2^127", u128_max},
      {"(2^64-1)*(2^64+1)", u128_max},
      // Intermediate values may be negative; only the final one must not.
      {"3-5+10", 8},
      {"1-2+5", 4},
      {"(3-5)^2", 4},
      {"(3-5)^3+9", 1},
      {"(1-2)*(1-3)", 2},
      {"(1-2)^0", 1},
      {"0-2^127-(2^127-1)+2^127+2^127", 1},
      {"5-5-0", 0},
  };
  for (const Good& c : cases) {
    auto parsed = parse_number(c.text);
    EXPECT_TRUE(parsed.ok) << c.text << ": " << parsed.error;
    EXPECT_TRUE(parsed.value == c.value) << c.text << " gave " << explorer::decimal(parsed.value);
    EXPECT_EQ(parsed.error, "") << c.text;
  }
}

struct Bad {
  const char* text;
  const char* error;
};

TEST(ParseNumber, NamesEachFault) {
  const Bad cases[] = {
      {"", "aucun nombre"},
      {"   ", "aucun nombre"},
      {"12x", "caractère inattendu « x » en position 3"},
      {"1e9", "caractère inattendu « e » en position 2"},
      {"0x10", "caractère inattendu « x » en position 2"},
      {"1,5", "caractère inattendu « , » en position 2"},
      {"2/3", "caractère inattendu « / » en position 2"},
      {"3 4", "caractère inattendu « 4 » en position 3"},
      {"\xc3\xa9", "caractère inattendu (octet 0xc3) en position 1"},
      {"1\n", "caractère inattendu (octet 0x0a) en position 2"},
      {"-3", "nombre négatif, seuls les entiers positifs ou nuls sont acceptés"},
      {"+3", "caractère inattendu « + » en position 1"},
      {"2+", "nombre attendu après « + »"},
      {"2^", "nombre attendu après « ^ »"},
      {"2**3", "caractère inattendu « * » en position 3"},
      {"(2+3", "parenthèse « ( » de la position 1 jamais fermée"},
      {"2+(3*(4)", "parenthèse « ( » de la position 3 jamais fermée"},
      {"2+3)", "parenthèse fermante « ) » sans parenthèse ouvrante"},
      {"()", "caractère inattendu « ) » en position 2"},
      {"3-5", "valeur négative (−2), seuls les entiers positifs ou nuls sont acceptés"},
      {"10-(3-5)*(0-7)", "valeur négative (−4), seuls les entiers positifs ou nuls sont acceptés"},
      {"(2-3)^3", "valeur négative (−1), seuls les entiers positifs ou nuls sont acceptés"},
      {"2^(1-3)", "exposant négatif (−2), seuls les exposants positifs ou nuls sont acceptés"},
      {"0-2^127-2^127", "valeur trop grande (au-delà de 2^128 − 1)"},
      {"(0-2^64)*2^64", "valeur trop grande (au-delà de 2^128 − 1)"},
      {"2^128", "valeur trop grande (au-delà de 2^128 − 1)"},
      {"2^127*2", "valeur trop grande (au-delà de 2^128 − 1)"},
      {"2^127+2^127", "valeur trop grande (au-delà de 2^128 − 1)"},
      {"340282366920938463463374607431768211456", "valeur trop grande (au-delà de 2^128 − 1)"},
      {"99999999999999999999999999999999999999999", "valeur trop grande (au-delà de 2^128 − 1)"},
      {"2^(2^200)", "valeur trop grande (au-delà de 2^128 − 1)"},
      {"3^81", "valeur trop grande (au-delà de 2^128 − 1)"},
      {"(2^64)^2", "valeur trop grande (au-delà de 2^128 − 1)"},
  };
  for (const Bad& c : cases) {
    auto parsed = parse_number(c.text);
    EXPECT_FALSE(parsed.ok) << c.text;
    EXPECT_EQ(parsed.error, c.error) << c.text;
  }
}

TEST(ParseNumber, DeepNestingIsAnErrorNotACrash) {
  const std::string open(100000, '(');
  EXPECT_EQ(parse_number(open + "1" + std::string(100000, ')')).error, "expression trop imbriquée");
  std::string tower = "2";
  for (int i = 0; i < 100000; ++i) tower += "^2";
  EXPECT_EQ(parse_number(tower).error, "expression trop imbriquée");
  // A long flat sum is no nesting at all.
  std::string sum = "1";
  for (int i = 0; i < 100000; ++i) sum += "+1";
  EXPECT_TRUE(parse_number(sum).value == 100001);
}

TEST(ParseNumber, DecimalAndSafeText) {
  EXPECT_EQ(explorer::decimal(0), "0");
  EXPECT_EQ(explorer::decimal(u128_max), "340282366920938463463374607431768211455");
  EXPECT_EQ(explorer::safe_text("2^61-1"), "2^61-1");
  EXPECT_EQ(explorer::safe_text("a\tb\xc3\xa9"), "a?bé");
  EXPECT_EQ(explorer::safe_text(std::string(70, '7')), std::string(60, '7') + "…");
}

// Valid UTF-8 is quoted as it is; every byte of anything else as \xNN.
TEST(ParseNumber, SafeTextOfBytesBeyondAscii) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"−3", "−3"},                                  // U+2212, the minus sign
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},      // four bytes
      {"\xef\xbf\xbf", "\xef\xbf\xbf"},              // U+FFFF, the last of three
      {"\xe9t\xe9", "\\xe9t\\xe9"},                  // Latin-1
      {"\x80", "\\x80"},                             // a lone continuation
      {"\xc0\xaf", "\\xc0\\xaf"},                    // overlong '/'
      {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},           // overlong, three bytes
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
      {"9\xe2\x82", "9\\xe2\\x82"},                  // cut short by the end
      {"\xff", "\\xff"},
  };
  for (const auto& c : cases) EXPECT_EQ(explorer::safe_text(c.text), c.shown) << c.shown;
  // The cut falls after a whole character.
  EXPECT_EQ(explorer::safe_text(std::string(59, '7') + "\xc3\xa9" + "8"),
            std::string(59, '7') + "\xc3\xa9" + "…");
}

}  // namespace
