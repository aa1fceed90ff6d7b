#include "number.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "console.hpp"
#include "text.hpp"

namespace explorer {
namespace {

using arithmp::Int;

// Deep enough for any expression a person writes; shallow enough that the recursion can never
// exhaust the stack.
constexpr int max_depth = 200;

// 2^332192 < 10^100000 < 2^332193: magnitudes of fewer bits are within the limit, of more are
// past it, and between the two only a comparison tells.
constexpr std::size_t limit_bits = 332192;
static_assert(max_digits == 100000, "limit_bits goes with max_digits");

// What an operation could not do: a value past the limit of its arithmetic, or a power past it
// (found before it is computed when the size of the result says so).
enum class Fault { none, value, power };

bool within_limit(const Int& m) {
  const std::size_t bits = arithmp::bit_length(m);
  if (bits <= limit_bits) return true;
  if (bits > limit_bits + 1) return false;
  static const Int limit = [] {
    Int p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, max_digits);
    return p;
  }();
  return mpz_cmpabs(m.get_mpz_t(), limit.get_mpz_t()) < 0;
}

Fault checked(const Int& m, Fault fault = Fault::value) {
  return within_limit(m) ? Fault::none : fault;
}

// The two arithmetics of a pass: u128, which stops at 2^128 − 1, and Int up to the limit.
bool is_zero(u128 m) {
  return m == 0;
}
bool is_zero(const Int& m) {
  return sgn(m) == 0;
}
bool is_odd(u128 m) {
  return (m & 1) != 0;
}
bool is_odd(const Int& m) {
  return mpz_odd_p(m.get_mpz_t()) != 0;
}

Fault read_digits(std::string_view digits, u128& m) {
  m = 0;
  for (char c : digits)
    if (__builtin_mul_overflow(m, u128{10}, &m) || __builtin_add_overflow(m, u128(c - '0'), &m))
      return Fault::value;
  return Fault::none;
}
Fault read_digits(std::string_view digits, Int& m) {
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) {
    m = 0;
    return Fault::none;
  }
  digits.remove_prefix(first);
  if (digits.size() > max_digits) return Fault::value;
  mpz_set_str(m.get_mpz_t(), std::string(digits).c_str(), 10);
  return Fault::none;
}

Fault multiply(u128& a, u128 b) {
  return __builtin_mul_overflow(a, b, &a) ? Fault::value : Fault::none;
}
Fault multiply(Int& a, const Int& b) {
  // |a·b| ≥ 2^(bits(a) − 1 + bits(b) − 1): refused unread when that is already past the limit.
  if (!is_zero(a) && !is_zero(b) &&
      arithmp::bit_length(a) + arithmp::bit_length(b) - 2 > limit_bits)
    return Fault::value;
  a *= b;
  return checked(a);
}

Fault add(u128& a, u128 b) {
  return __builtin_add_overflow(a, b, &a) ? Fault::value : Fault::none;
}
Fault add(Int& a, const Int& b) {
  a += b;
  return checked(a);
}

// base^exponent for base ≥ 0.
Fault raise(u128& base, u128 exponent) {
  if (exponent == 0 || base == 1) {
    base = 1;
    return Fault::none;
  }
  if (base == 0) return Fault::none;
  // base >= 2, so any exponent of 128 or more leaves 128 bits.
  if (exponent >= 128) return Fault::value;
  u128 result = 1;
  for (u128 i = 0; i < exponent; ++i)
    if (__builtin_mul_overflow(result, base, &result)) return Fault::value;
  base = result;
  return Fault::none;
}
Fault raise(Int& base, const Int& exponent) {
  if (is_zero(exponent) || base == 1) {
    base = 1;
    return Fault::none;
  }
  if (is_zero(base)) return Fault::none;
  // base ≥ 2, so base^e ≥ 2^((bits(base) − 1)·e): refused before computing when that is past
  // the limit (any e past limit_bits is).
  if (arithmp::bit_length(exponent) > 32) return Fault::power;
  const u64 e = arithmp::to_u64(exponent);
  if (e > limit_bits || (arithmp::bit_length(base) - 1) * e > limit_bits) return Fault::power;
  mpz_pow_ui(base.get_mpz_t(), base.get_mpz_t(), static_cast<unsigned long>(e));
  return checked(base, Fault::power);
}

std::string text_of(u128 m) {
  return decimal(m);
}
std::string text_of(const Int& m) {
  return message_digits(m);
}

// An exact integer of either sign.
template <class Magnitude>
struct Value {
  bool negative = false;  // never set for 0
  Magnitude magnitude = 0;
};

// One pass over the text in the arithmetic of Magnitude. The u128 pass stops at the first value
// that leaves 128 bits and says so by overflowed(), for the Int pass to take the text again.
template <class Magnitude>
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  ParsedNumber run() {
    ParsedNumber result;
    skip_blanks();
    if (pos_ == text_.size()) {
      result.error = "aucun nombre";
      return result;
    }
    Value<Magnitude> value;
    if (sum(value, 0)) {
      skip_blanks();
      if (pos_ == text_.size()) {
        if (!value.negative) {
          result.ok = true;
          store(value.magnitude, result);
          return result;
        }
        fail("valeur négative (−" + text_of(value.magnitude) +
             "), seuls les entiers positifs ou nuls sont acceptés");
      } else if (text_[pos_] == ')') {
        fail("parenthèse fermante « ) » sans parenthèse ouvrante");
      } else {
        unexpected();
      }
    }
    result.error = error_;
    return result;
  }

  bool overflowed() const { return overflowed_; }

 private:
  static void store(u128 m, ParsedNumber& result) { result.value = m; }
  static void store(const Int& m, ParsedNumber& result) {
    if (arithmp::bit_length(m) <= 128) {
      const Int high = m >> 64;
      result.value = u128{arithmp::to_u64(high)} << 64 | arithmp::to_u64(m);
    } else {
      result.wide = true;
      result.big = m;
    }
  }

  // sum := product (('+' | '-') product)*
  bool sum(Value<Magnitude>& value, int depth) {
    if (!product(value, depth)) return false;
    for (;;) {
      skip_blanks();
      if (pos_ == text_.size() || (text_[pos_] != '+' && text_[pos_] != '-')) return true;
      char op = text_[pos_++];
      Value<Magnitude> rhs;
      if (!product(rhs, depth)) return false;
      if (op == '-' && !is_zero(rhs.magnitude)) rhs.negative = !rhs.negative;
      if (!add_value(value, rhs)) return false;
    }
  }

  // product := power ('*' power)*
  bool product(Value<Magnitude>& value, int depth) {
    if (!power(value, depth)) return false;
    for (;;) {
      skip_blanks();
      if (pos_ == text_.size() || text_[pos_] != '*') return true;
      ++pos_;
      Value<Magnitude> rhs;
      if (!power(rhs, depth)) return false;
      if (!done(multiply(value.magnitude, rhs.magnitude))) return false;
      value.negative = !is_zero(value.magnitude) && value.negative != rhs.negative;
    }
  }

  // power := primary ('^' power)?
  bool power(Value<Magnitude>& value, int depth) {
    if (depth > max_depth) return fail("expression trop imbriquée");
    if (!primary(value, depth)) return false;
    skip_blanks();
    if (pos_ == text_.size() || text_[pos_] != '^') return true;
    ++pos_;
    Value<Magnitude> exponent;
    if (!power(exponent, depth + 1)) return false;
    if (exponent.negative)
      return fail("exposant négatif (−" + text_of(exponent.magnitude) +
                  "), seuls les exposants positifs ou nuls sont acceptés");
    bool odd = is_odd(exponent.magnitude);
    if (!done(raise(value.magnitude, exponent.magnitude))) return false;
    value.negative = value.negative && odd && !is_zero(value.magnitude);
    return true;
  }

  // primary := digits | '(' sum ')'
  bool primary(Value<Magnitude>& value, int depth) {
    skip_blanks();
    if (pos_ == text_.size()) {
      if (pos_ > 0) return fail("nombre attendu après « " + std::string(1, text_[pos_ - 1]) + " »");
      return fail("aucun nombre");
    }
    char c = text_[pos_];
    if (c == '(') {
      std::size_t open = pos_++;
      if (!sum(value, depth + 1)) return false;
      skip_blanks();
      if (pos_ == text_.size() || text_[pos_] != ')')
        return fail("parenthèse « ( » de la position " + std::to_string(open + 1) +
                    " jamais fermée");
      ++pos_;
      return true;
    }
    if (c < '0' || c > '9') {
      if (c == '-' && pos_ == first_token())
        return fail("nombre négatif, seuls les entiers positifs ou nuls sont acceptés");
      return unexpected();
    }
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    value.negative = false;
    return done(read_digits(text_.substr(start, pos_ - start), value.magnitude));
  }

  bool add_value(Value<Magnitude>& value, const Value<Magnitude>& rhs) {
    if (value.negative == rhs.negative) return done(add(value.magnitude, rhs.magnitude));
    if (rhs.magnitude > value.magnitude) {
      value.magnitude = rhs.magnitude - value.magnitude;
      value.negative = rhs.negative;
    } else {
      value.magnitude -= rhs.magnitude;
      if (is_zero(value.magnitude)) value.negative = false;
    }
    return true;
  }

  // false, with the fault told, unless the operation went through.
  bool done(Fault fault) {
    if (fault == Fault::none) return true;
    if constexpr (std::is_same_v<Magnitude, u128>) {
      overflowed_ = true;
      return fail("valeur trop grande (au-delà de 2^128 − 1)");
    }
    if (fault == Fault::power) return fail("puissance trop grande (au-delà de 10^100000 − 1)");
    return fail("valeur trop grande (au-delà de 10^100000 − 1)");
  }

  std::size_t first_token() const {
    std::size_t i = 0;
    while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t')) ++i;
    return i;
  }
  void skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  bool unexpected() {
    unsigned char c = static_cast<unsigned char>(text_[pos_]);
    std::string what = (c > 0x20 && c < 0x7f) ? "« " + std::string(1, text_[pos_]) + " »"
                                              : "(octet " + hex(c) + ")";
    return fail("caractère inattendu " + what + " en position " + std::to_string(pos_ + 1));
  }
  static std::string hex(unsigned char c) {
    const char* digits = "0123456789abcdef";
    return std::string("0x") + digits[c >> 4] + digits[c & 15];
  }
  bool fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
  bool overflowed_ = false;
};

// Eight decimal digits at p as their value, or -1 when one of the bytes is not a digit: a
// digit's high nibble is 3 and its low one stays below 16 after adding 6; then pairs, fours and
// the eight combine by three multiplications.
std::int64_t eight_digits(const char* p) {
  u64 x;
  std::memcpy(&x, p, 8);
  if (((x & 0xF0F0F0F0F0F0F0F0) | (((x + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) !=
      0x3333333333333333)
    return -1;
  x = (x & 0x0F0F0F0F0F0F0F0F) * 2561 >> 8;
  x = (x & 0x00FF00FF00FF00FF) * 6553601 >> 16;
  return static_cast<std::int64_t>((x & 0x0000FFFF0000FFFF) * 42949672960001 >> 32);
}

// text as digits alone, 1 ≤ value < 2^64, or 0: the common number of a batch, read without
// the expression parser.
u64 plain_decimal(std::string_view text) {
  if (text.empty() || text.size() > 20 || text[0] == '0') return 0;
  // Nineteen digits always fit in 64 bits; only a twentieth may overflow.
  const std::size_t safe = std::min<std::size_t>(text.size(), 19);
  u64 value = 0;
  std::size_t i = 0;
  for (; i + 8 <= safe; i += 8) {
    const std::int64_t eight = eight_digits(text.data() + i);
    if (eight < 0) return 0;
    value = value * 100'000'000 + static_cast<u64>(eight);
  }
  for (; i < text.size(); ++i) {
    const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    if (digit > 9) return 0;
    if (i < 19)
      value = value * 10 + digit;
    else if (__builtin_mul_overflow(value, u64{10}, &value) ||
             __builtin_add_overflow(value, u64{digit}, &value))
      return 0;
  }
  return value;
}

}  // namespace

arithmp::Int ParsedNumber::integer() const {
  return wide ? *big : arithmp::from_u128(value);
}

ParsedNumber parse_number(std::string_view text) {
  if (const u64 plain = plain_decimal(text); plain != 0) {
    ParsedNumber parsed;
    parsed.ok = true;
    parsed.value = plain;
    return parsed;
  }
  Parser<u128> narrow(text);
  ParsedNumber parsed = narrow.run();
  if (!narrow.overflowed()) return parsed;
  return Parser<Int>(text).run();
}

std::string decimal(u128 value) {
  std::string s;
  console::Writer(s).u128(value).flush();
  return s;
}

std::string message_digits(const arithmp::Int& n) {
  return mpz_sizeinbase(n.get_mpz_t(), 10) <= 100 ? arithmp::decimal(n) : shown(n, 60);
}

namespace {

// The length of the valid UTF-8 sequence of a non-ASCII character at the start of text, or 0
// (a stray continuation byte, an overlong form, a surrogate, a code point past U+10FFFF).
std::size_t utf8_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xbf;  // the second byte's range
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  }
  if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  return length;
}

}  // namespace

std::string safe_text(std::string_view text) {
  constexpr std::size_t longest = 60;
  const char* digits = "0123456789abcdef";
  std::string s;
  std::size_t i = 0;
  while (i < text.size() && i < longest) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      s += (c >= 0x20 && c < 0x7f) ? text[i] : '?';
      ++i;
    } else if (std::size_t length = utf8_length(text.substr(i)); length > 0) {
      s.append(text.substr(i, length));
      i += length;
    } else {
      s += "\\x";
      s += digits[c >> 4];
      s += digits[c & 15];
      ++i;
    }
  }
  if (i < text.size()) s += "…";
  return s;
}

}  // namespace explorer
