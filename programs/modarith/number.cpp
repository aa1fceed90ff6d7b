#include "number.hpp"

#include "console.hpp"

namespace explorer {
namespace {

// Deep enough for any expression a person writes; shallow enough that the recursion can never
// exhaust the stack.
constexpr int max_depth = 200;

// An exact integer of either sign whose magnitude fits 128 bits.
struct Value {
  bool negative = false;  // never set for 0
  u128 magnitude = 0;
};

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
    Value value;
    if (sum(value, 0)) {
      skip_blanks();
      if (pos_ == text_.size()) {
        if (!value.negative) {
          result.ok = true;
          result.value = value.magnitude;
          return result;
        }
        fail("valeur négative (−" + decimal(value.magnitude) +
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

 private:
  // sum := product (('+' | '-') product)*
  bool sum(Value& value, int depth) {
    if (!product(value, depth)) return false;
    for (;;) {
      skip_blanks();
      if (pos_ == text_.size() || (text_[pos_] != '+' && text_[pos_] != '-')) return true;
      char op = text_[pos_++];
      Value rhs;
      if (!product(rhs, depth)) return false;
      if (op == '-' && rhs.magnitude != 0) rhs.negative = !rhs.negative;
      if (!add(value, rhs)) return false;
    }
  }

  // product := power ('*' power)*
  bool product(Value& value, int depth) {
    if (!power(value, depth)) return false;
    for (;;) {
      skip_blanks();
      if (pos_ == text_.size() || text_[pos_] != '*') return true;
      ++pos_;
      Value rhs;
      if (!power(rhs, depth)) return false;
      if (__builtin_mul_overflow(value.magnitude, rhs.magnitude, &value.magnitude))
        return too_large();
      value.negative = value.magnitude != 0 && value.negative != rhs.negative;
    }
  }

  // power := primary ('^' power)?
  bool power(Value& value, int depth) {
    if (depth > max_depth) return fail("expression trop imbriquée");
    if (!primary(value, depth)) return false;
    skip_blanks();
    if (pos_ == text_.size() || text_[pos_] != '^') return true;
    ++pos_;
    Value exponent;
    if (!power(exponent, depth + 1)) return false;
    if (exponent.negative)
      return fail("exposant négatif (−" + decimal(exponent.magnitude) +
                  "), seuls les exposants positifs ou nuls sont acceptés");
    bool odd = (exponent.magnitude & 1) != 0;
    if (!raise(value.magnitude, exponent.magnitude)) return false;
    value.negative = value.negative && odd && value.magnitude != 0;
    return true;
  }

  // primary := digits | '(' sum ')'
  bool primary(Value& value, int depth) {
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
    value = {};
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      if (__builtin_mul_overflow(value.magnitude, u128{10}, &value.magnitude) ||
          __builtin_add_overflow(value.magnitude, u128(text_[pos_] - '0'), &value.magnitude))
        return too_large();
      ++pos_;
    }
    return true;
  }

  // value += rhs; false when the magnitude leaves 128 bits.
  bool add(Value& value, const Value& rhs) {
    if (value.negative == rhs.negative) {
      if (__builtin_add_overflow(value.magnitude, rhs.magnitude, &value.magnitude))
        return too_large();
    } else if (rhs.magnitude > value.magnitude) {
      value.magnitude = rhs.magnitude - value.magnitude;
      value.negative = rhs.negative;
    } else {
      value.magnitude -= rhs.magnitude;
      if (value.magnitude == 0) value.negative = false;
    }
    return true;
  }

  bool raise(u128& base, u128 exponent) {
    if (exponent == 0 || base == 1) {
      base = 1;
      return true;
    }
    if (base == 0) return true;
    // base >= 2, so any exponent of 128 or more leaves 128 bits.
    if (exponent >= 128) return too_large();
    u128 result = 1;
    for (u128 i = 0; i < exponent; ++i)
      if (__builtin_mul_overflow(result, base, &result)) return too_large();
    base = result;
    return true;
  }

  std::size_t first_token() const {
    std::size_t i = 0;
    while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t')) ++i;
    return i;
  }
  void skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  bool too_large() { return fail("valeur trop grande (au-delà de 2^128 − 1)"); }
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
};

}  // namespace

ParsedNumber parse_number(std::string_view text) {
  return Parser(text).run();
}

std::string decimal(u128 value) {
  std::string s;
  console::Writer(s).u128(value).flush();
  return s;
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
