// The number parser: exact values of expressions, and a precise message for each kind of fault.
#include "number.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "explorer.hpp"

namespace {

using explorer::parse_number;
using explorer::u128;

// Complementing zero sets all 128 bits, so this is 2^128 − 1, the largest value that parse_number
// can return in its u128 field.
constexpr u128 u128_max = ~u128{0};

// One accepted expression and its exact value. The value is held in a u128, so only results below
// 2^128 can be listed here; larger ones have their own test, with GMP integers.
struct Good {
  const char* text;
  u128 value;
};

// Each text must be accepted, give exactly the listed value and leave no error text. The table
// covers literals, precedence, associativity, blanks around tokens and the two ends of the range.
TEST(ParseNumber, EvaluatesExpressionsExactly) {
  // C++ has no integer literals past 64 bits, so such values are built from smaller ones:
  // 99999999999999999 * 1000 + 999 gives twenty nines, and u128{1} << 64 gives 2^64. The type must
  // be widened before the multiplication or the shift, or the result would be lost.
  const Good cases[] = {
      {"0", 0},
      {"007", 7},
      {"360", 360},
      {"18446744073709551615", 18446744073709551615ULL},
      // Plain digits are read eight at a time: every length around 8, 16, 19 and 20 digits.
      {"12345678", 12345678},
      {"123456789", 123456789},
      {"1234567890123456", 1234567890123456ULL},
      {"1234567890123456789", 1234567890123456789ULL},
      {"9999999999999999999", 9999999999999999999ULL},
      {"18446744073709551616", u128{1} << 64},
      {"99999999999999999999", u128{99999999999999999ULL} * 1000 + 999},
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
    // The comparison sits inside EXPECT_TRUE and the value goes through explorer::decimal, because
    // standard streams have no operator<< for 128-bit integers.
    EXPECT_TRUE(parsed.value == c.value) << c.text << " gave " << explorer::decimal(parsed.value);
    // Success and an empty error go together; a leftover message on an accepted text is a failure
    // too.
    EXPECT_EQ(parsed.error, "") << c.text;
  }
}

// One refused text and its whole message. Accents, quotation marks and positions are all part of
// what is compared, so rewording a message in the parser means changing this table as well.
struct Bad {
  const char* text;
  const char* error;
};

// Positions count from 1, so the x of "12x" is at 3. A leading minus is refused as such, without a
// value, while a subtraction that ends below zero reports its result: in "10-(3-5)*(0-7)" the
// product is 14, and 10 − 14 gives −4. Negative exponents have a message of their own, since the
// power can't be formed whatever the final sign would be.
TEST(ParseNumber, NamesEachFault) {
  const Bad cases[] = {
      {"", "aucun nombre"},
      {"   ", "aucun nombre"},
      {"12x", "caractère inattendu « x » en position 3"},
      {"12345678x", "caractère inattendu « x » en position 9"},
      {"1234567:", "caractère inattendu « : » en position 8"},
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
      // Past 128 bits the faults are found in the multi-precision pass, and told the same way.
      {"0-2^127-2^127",
       "valeur négative (−340282366920938463463374607431768211456), seuls les "
       "entiers positifs ou nuls sont acceptés"},
      {"(0-2^64)*2^64",
       "valeur négative (−340282366920938463463374607431768211456), seuls les "
       "entiers positifs ou nuls sont acceptés"},
      {"2^(2^64-2^129)",
       "exposant négatif (−680564733841876926908302470789826871296), seuls les exposants "
       "positifs ou nuls sont acceptés"},
      {"2^128+x", "caractère inattendu « x » en position 7"},
      {"2^128*(3", "parenthèse « ( » de la position 7 jamais fermée"},
      {"2^200)", "parenthèse fermante « ) » sans parenthèse ouvrante"},
      // A magnitude of more than 100 digits is cut in the middle, with its count.
      {"0-10^150-7",
       "valeur négative (−1000000000000000000000…0000000000000000000007 (151 chiffres)), seuls les "
       "entiers positifs ou "
       "nuls sont acceptés"},
  };
  for (const Bad& c : cases) {
    auto parsed = parse_number(c.text);
    // Only the flag and the message are checked; the value that goes with a refused text is left
    // open.
    EXPECT_FALSE(parsed.ok) << c.text;
    EXPECT_EQ(parsed.error, c.error) << c.text;
  }
}

// Values past 128 bits, against GMP's own arithmetic on the same terms.
TEST(ParseNumber, EvaluatesPast128BitsExactly) {
  using arithmp::Int;
  // Serves twice: as the expected value of several cases, and as the threshold from which a result
  // must be flagged wide.
  const Int two_128 = Int(1) << 128;
  // These powers come straight from GMP rather than from parse_number, so an error in the parser's
  // own power can't hide in the expected value.
  Int ten_40, ten_100, three_81, ten_99999;
  mpz_ui_pow_ui(ten_40.get_mpz_t(), 10, 40);
  mpz_ui_pow_ui(ten_100.get_mpz_t(), 10, 100);
  mpz_ui_pow_ui(three_81.get_mpz_t(), 3, 81);
  mpz_ui_pow_ui(ten_99999.get_mpz_t(), 10, 99999);
  // The expected values follow from the algebra. (2^127-1)^2 is 2^254 − 2^128 + 1, and taking off
  // 2^253 leaves 2^253 − 2^128 + 1. The tower 2^2^2^2^2 groups from the right into 2^(2^16), that
  // is 2^65536. An odd power of −2 is negative, so (0-2)^129+2^130 is 2^130 − 2^129 = 2^129.
  const struct {
    std::string text;
    Int value;
  } cases[] = {
      {"2^128", two_128},
      {"2^127*2", two_128},
      {"2^127+2^127", two_128},
      {"340282366920938463463374607431768211456", two_128},
      {"99999999999999999999999999999999999999999", ten_40 * 10 - 1},
      {"3^81", three_81},
      {"(2^64)^2", two_128},
      {"(2^89-1)*(2^61-1)", ((Int(1) << 89) - 1) * ((Int(1) << 61) - 1)},
      {"(2^127-1)^2-2^253", (Int(1) << 253) - (Int(1) << 128) + 1},
      {"2^2^2^2^2", Int(1) << 65536},
      {"(0-2)^129+2^130", Int(1) << 129},
      {"10^100+267", ten_100 + 267},
      {"0^(2^200)", 0},
      {"1^(2^200)", 1},
      {"(1-2)^(2^200)", 1},
      {"9*10^99999", ten_99999 * 9},  // 100 000 digits, the most there may be
      {"000000000000000000000000000000000000000000000000000000000001", 1},
  };
  for (const auto& c : cases) {
    auto parsed = parse_number(c.text);
    // An assertion rather than an expectation: the result of a refused text is not worth
    // comparing, so the test stops at the first one.
    ASSERT_TRUE(parsed.ok) << c.text << ": " << parsed.error;
    // integer() must give the result in both forms, whether or not wide is set.
    EXPECT_TRUE(parsed.integer() == c.value) << c.text;
    // A value below 2^128 stays in value, whichever pass found it.
    EXPECT_EQ(parsed.wide, c.value >= two_128) << c.text;
    // The u128 field is compared only when wide is false. This also covers small results reached
    // through huge operands, such as 0^(2^200).
    if (!parsed.wide) {
      EXPECT_TRUE(arithmp::from_u128(parsed.value) == c.value) << c.text;
    }
  }
  // Back below 2^128 after passing it on the way.
  auto back = parse_number("2^128-1");
  EXPECT_FALSE(back.wide);
  EXPECT_TRUE(back.value == u128_max);
  // The large terms cancel, and the small remainder must again be readable from the u128 field.
  EXPECT_TRUE(parse_number("2^200-2^200+5").value == 5);
}

// The limit: 10^100000 − 1, for the value and for every value on the way; a power past it is
// refused before it is computed (2^(2^40) would take 128 GiB).
TEST(ParseNumber, RefusesValuesPastTheLimit) {
  // Two messages share one limit: literals, sums and products past it give the first, powers the
  // second. The operation that first passes the limit decides which one is told.
  const std::string value_error = "valeur trop grande (au-delà de 10^100000 − 1)";
  const std::string power_error = "puissance trop grande (au-delà de 10^100000 − 1)";
  // (2^166100)^2 is 2^332200, past the last allowed power 2^332192, though its base is well within
  // the limit. Two factors 10^50000 are each allowed, but their product has 100001 digits. In
  // "0-10^99999*10" the product is refused before the subtraction, so the message is about size
  // and not about sign.
  const struct {
    std::string text, error;
  } cases[] = {
      {"1" + std::string(100000, '0'), value_error},
      {"10^100000", power_error},
      {"10^100000-1", power_error},  // 10^100000 is on the way
      {"2^332193", power_error},     // 2^332192 < 10^100000 < 2^332193
      {"2^(2^40)", power_error},
      {"2^(2^200)", power_error},
      {"(2^166100)^2", power_error},
      {"3^(10^100)", power_error},
      {"(10^50000)*(10^50000)", value_error},
      {"(10^99999)*10", value_error},
      {"9*10^99999+10^99999", value_error},
      {"0-10^99999*10", value_error},
  };
  for (const auto& c : cases) {
    auto parsed = parse_number(c.text);
    // Failure messages show 30 characters at most, since the first text alone has 100001.
    EXPECT_FALSE(parsed.ok) << c.text.substr(0, 30);
    EXPECT_EQ(parsed.error, c.error) << c.text.substr(0, 30);
  }
  // Just within it.
  EXPECT_TRUE(parse_number(std::string(100000, '9')).ok);
  // The limit is on the value, not on the length of the text: this one has 100001 characters, but
  // its leading zero adds nothing.
  EXPECT_TRUE(parse_number("0" + std::string(100000, '9')).ok);
  EXPECT_TRUE(parse_number("2^332192").ok);
  // The limit holds for a negative base by magnitude, and the even exponent makes the final value
  // positive, so it is accepted.
  EXPECT_TRUE(parse_number("(0-2)^332192").ok);
}

// Depth is bounded by an error before the stack can run out. Both ways to nest are tried,
// parentheses and chained powers.
TEST(ParseNumber, DeepNestingIsAnErrorNotACrash) {
  const std::string open(100000, '(');
  EXPECT_EQ(parse_number(open + "1" + std::string(100000, ')')).error, "expression trop imbriquée");
  // Powers group from the right, so each "^2" lies one level deeper than the one before. The depth
  // must be reported here, not the size of the power.
  std::string tower = "2";
  for (int i = 0; i < 100000; ++i) tower += "^2";
  EXPECT_EQ(parse_number(tower).error, "expression trop imbriquée");
  // A long flat sum is no nesting at all.
  std::string sum = "1";
  // Adds 1 a hundred thousand times to the first 1, hence 100001. A parser that recursed for each
  // term would fail here.
  for (int i = 0; i < 100000; ++i) sum += "+1";
  EXPECT_TRUE(parse_number(sum).value == 100001);
}

// The last cases fix how safe_text treats a control character, shown as "?", and a long text, cut
// to 60 characters with an ellipsis: 70 sevens become 60.
TEST(ParseNumber, DecimalAndSafeText) {
  EXPECT_EQ(explorer::decimal(0), "0");
  EXPECT_EQ(explorer::decimal(u128_max), "340282366920938463463374607431768211455");
  EXPECT_EQ(explorer::safe_text("2^61-1"), "2^61-1");
  EXPECT_EQ(explorer::safe_text("a\tb\xc3\xa9"), "a?bé");
  EXPECT_EQ(explorer::safe_text(std::string(70, '7')), std::string(60, '7') + "…");
}

// Valid UTF-8 is quoted as it is; every byte of anything else as \xNN.
TEST(ParseNumber, SafeTextOfBytesBeyondAscii) {
  // Rejected sequences are escaped byte by byte, so "\xe9t\xe9" keeps its plain t between two
  // escapes. In the shown column the doubled backslash stands for a real backslash in the output.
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

// The readers of the commands: any size for big_number and big_signed_number, the 64-bit texts
// for number and signed_number whatever the size.
TEST(Readers, AnySizeOrTheRangeInTheError) {
  using arithmp::Int;
  // The third argument of big_number is the lowest value allowed, and the second is the name used
  // in messages.
  const Int mersenne_127 = (Int(1) << 127) - 1;
  EXPECT_TRUE(explorer::big_number("2^127-1", "N", 2) == mersenne_127);
  EXPECT_TRUE(explorer::big_number("7", "N", 2) == 7);
  EXPECT_TRUE(explorer::big_signed_number("-(2^127-1)", "A") == -mersenne_127);
  // The leading sign applies to the whole power: this is −(2^200), not (−2)^200, which would be
  // positive. A blank before the sign is accepted.
  EXPECT_TRUE(explorer::big_signed_number(" -2^200", "A") == -(Int(1) << 200));
  EXPECT_TRUE(explorer::big_signed_number("2^200", "A") == (Int(1) << 200));
  EXPECT_TRUE(explorer::big_signed_number("-0", "A") == 0);

  // 2^200 has 61 digits, few enough to be shown whole in a message, unlike the 120 nines below.
  const std::string two_200 = arithmp::decimal(Int(1) << 200);
  // Each call is wrapped in a function so that it runs, and throws, inside the try block of the
  // loop and not while the table is built. A plain number is named once, "N = 1", whereas an
  // expression is quoted and followed by its value. In "-(2^200" the parenthesis is at position 2,
  // because the sign counts.
  const struct {
    std::function<void()> read;
    std::string error;
  } cases[] = {
      {[] { explorer::big_number("1", "N", 2); },
       "N = 1 : hors de l'intervalle permis, 2 ≤ N ≤ 10^100000 − 1"},
      {[] { explorer::big_number("3-2", "N", 2); },
       "N = « 3-2 » = 1 : hors de l'intervalle permis, 2 ≤ N ≤ 10^100000 − 1"},
      {[] { explorer::big_number("2^64", "N", Int(1) << 65); },
       "N = « 2^64 » = 18446744073709551616 : hors de l'intervalle permis, "
       "36893488147419103232 ≤ N ≤ 10^100000 − 1"},
      {[] { explorer::big_number("2^", "N", 2); }, "N = « 2^ » : nombre attendu après « ^ »"},
      {[] { explorer::big_number("10^100000", "N", 2); },
       "N = « 10^100000 » : puissance trop grande (au-delà de 10^100000 − 1)"},
      {[] { explorer::big_signed_number("-2^200+1", "A"); },
       "A = « -2^200+1 » : après un signe − en tête, + et − se placent entre parenthèses, comme "
       "dans -(3+5)"},
      {[] { explorer::big_signed_number("-(2^200", "A"); },
       "A = « -(2^200 » : parenthèse « ( » de la position 2 jamais fermée"},
      // The 64-bit readers keep their range, whatever the size past it.
      {[] { explorer::number("2^200", "N", 1, explorer::max_u64); },
       "N = « 2^200 » = " + two_200 + " : hors de l'intervalle permis, 1 ≤ N ≤ 2^64 − 1"},
      {[] { explorer::number(std::string(120, '9'), "N", 1, explorer::max_u64); },
       "N = « " + std::string(60, '9') + "… » = " + std::string(22, '9') + "…" +
           std::string(22, '9') +
           " (120 chiffres) : hors de l'intervalle permis, 1 ≤ N ≤ 2^64 − 1"},
      {[] { explorer::signed_number("2^200", "A"); },
       "A = « 2^200 » = " + two_200 + " : hors de l'intervalle permis, 0 ≤ A ≤ 2^64 − 1"},
      {[] { explorer::signed_number("-2^200", "A"); },
       "A = « -2^200 » = −" + two_200 +
           " : hors de l'intervalle permis, −(2^64 − 1) ≤ A ≤ 2^64 − 1"},
  };
  for (const auto& c : cases) {
    try {
      c.read();
      // Reached only if the reader returned normally. An exception of another type is not caught
      // here and fails the test by itself.
      ADD_FAILURE() << "no error, expected " << c.error;
    } catch (const explorer::InputError& e) {
      // The expected side is a std::string, so the text is compared and not the address of the
      // message.
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

}  // namespace
