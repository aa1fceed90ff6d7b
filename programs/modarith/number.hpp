// The numbers the explorer reads: decimal, or an exact expression with + - * ^ and parentheses
// (2^61-1, 10^9+7, (2^32+1)*3, 2^127-1), evaluated exactly at any size up to a limit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "arith64/montgomery.hpp"
#include "arithmp/integer.hpp"

namespace explorer {

using arith64::u128;
using arith64::u64;

// The largest magnitude a number, or any value computed on the way to it, may have: 10^100000 − 1
// (100 000 decimal digits, about 332 193 bits). Past it the expression is refused, a power before
// it is computed.
inline constexpr std::size_t max_digits = 100000;

struct ParsedNumber {
  bool ok = false;
  u128 value = 0;     // the value when it is below 2^128 (else 0)
  bool wide = false;  // the value is 2^128 or more, in big
  // The value when wide, else empty: a parse within 128 bits costs no Int.
  std::optional<arithmp::Int> big;
  std::string error;  // French, why the text is not a number (empty when ok)

  // The value at any size (0 when not ok).
  arithmp::Int integer() const;
};

// Evaluates text: sums and differences of products of powers (^ binds tightest and groups from
// the right, 2^3^2 = 2^9) of decimal numbers and parenthesised expressions; blanks may separate
// tokens. Values are exact integers of either sign, so 3-5+10 is 8; every magnitude along the
// way must stay below 10^max_digits, and the final value must not be negative. Anything else is
// an error, as is a negative exponent or any malformed text (0^0 is 1). Never throws; the error
// names the first fault and its position. Values below 2^128 are computed in 128-bit arithmetic,
// and only a value that leaves it sends the text to multi-precision; plain digits below 2^64,
// the common number of a batch, are read without the parser.
ParsedNumber parse_number(std::string_view text);

// An integer of either sign below 2^64 in absolute value: −magnitude when negative.
struct SignedValue {
  bool negative = false;  // never set for 0
  u64 magnitude = 0;
};

// Decimal digits of value.
std::string decimal(u128 value);

// n's digits (with '-' when negative) for a message: whole up to about 100 digits, else cut in
// the middle to 60 columns with their count, as shown() cuts them.
std::string message_digits(const arithmp::Int& n);

// text made safe to quote in a message: control characters become '?', other characters stay as
// they are, a byte that is not part of valid UTF-8 becomes \xNN, and a longer text is cut
// with "…" after its first 60 bytes (never inside a character).
std::string safe_text(std::string_view text);

}  // namespace explorer
