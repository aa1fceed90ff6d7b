// The numbers the explorer reads: decimal, or an exact expression with + - * ^ and parentheses
// (2^61-1, 10^9+7, (2^32+1)*3), evaluated in 128-bit arithmetic.
#pragma once

#include <string>
#include <string_view>

#include "arith64/montgomery.hpp"

namespace explorer {

using arith64::u128;
using arith64::u64;

struct ParsedNumber {
  bool ok = false;
  u128 value = 0;
  std::string error;  // French, why the text is not a number (empty when ok)
};

// Evaluates text: sums and differences of products of powers (^ binds tightest and groups from
// the right, 2^3^2 = 2^9) of decimal numbers and parenthesised expressions; blanks may separate
// tokens. Values are exact integers of either sign, so 3-5+10 is 8; every magnitude along the
// way must fit 128 bits, and the final value must be within 0 … 2^128 − 1. Anything else is an
// error, as is a negative exponent or any malformed text (0^0 is 1). Never throws; the error
// names the first fault and its position.
ParsedNumber parse_number(std::string_view text);

// An integer of either sign below 2^64 in absolute value: −magnitude when negative.
struct SignedValue {
  bool negative = false;  // never set for 0
  u64 magnitude = 0;
};

// Decimal digits of value.
std::string decimal(u128 value);

// text made safe to quote in a message: control characters become '?', other characters stay as
// they are, a byte that is not part of valid UTF-8 becomes \xNN, and a longer text is cut
// with "…" after its first 60 bytes (never inside a character).
std::string safe_text(std::string_view text);

}  // namespace explorer
