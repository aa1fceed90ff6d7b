// The explorer's number parser against an evaluator of its own: shunting-yard to postfix, then
// exact big-integer arithmetic. Both must agree on whether the text is a number and on its
// value; intermediate values may be negative, and the final value must not be. The reference
// follows magnitudes up to 2^4096 only, far below the parser's limit (10^100000): a text that
// passes it on the way is checked no further than for a message when it is refused.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "number.hpp"

namespace {

// Non-negative integers, base 2^32, least significant limb first, no leading zero limbs.
using Big = std::vector<std::uint32_t>;

void trim(Big& a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

int compare(const Big& a, const Big& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

Big add(const Big& a, const Big& b) {
  Big r(std::max(a.size(), b.size()) + 1, 0);
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    std::uint64_t s = carry + (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
    r[i] = static_cast<std::uint32_t>(s);
    carry = s >> 32;
  }
  trim(r);
  return r;
}

// a − b for a >= b.
Big sub(const Big& a, const Big& b) {
  Big r(a.size(), 0);
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::int64_t d = static_cast<std::int64_t>(a[i]) - (i < b.size() ? b[i] : 0) - borrow;
    borrow = d < 0;
    r[i] = static_cast<std::uint32_t>(d + (borrow << 32));
  }
  trim(r);
  return r;
}

Big mul(const Big& a, const Big& b) {
  Big r(a.size() + b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      std::uint64_t t = static_cast<std::uint64_t>(a[i]) * b[j] + r[i + j] + carry;
      r[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    r[i + b.size()] = static_cast<std::uint32_t>(carry);
  }
  trim(r);
  return r;
}

Big small(std::uint32_t v) {
  return v == 0 ? Big{} : Big{v};
}

// 2^4096 − 1, the largest magnitude the reference follows.
const Big top(128, 0xffffffffu);

struct Token {
  char kind;  // 'n' number, or one of + - * ^ ( )
  Big value;
};

// Tokens, or false on a character outside the grammar.
bool tokens(std::string_view text, std::vector<Token>& out) {
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c >= '0' && c <= '9') {
      Big v;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = add(mul(v, small(10)), small(static_cast<std::uint32_t>(text[i] - '0')));
        ++i;
        // Beyond the reference's reach whatever follows; stop growing.
        if (compare(v, top) > 0) {
          while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
          break;
        }
      }
      out.push_back({'n', v});
    } else if (c == '+' || c == '-' || c == '*' || c == '^' || c == '(' || c == ')') {
      out.push_back({c, {}});
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

int precedence(char op) {
  return op == '^' ? 3 : op == '*' ? 2 : 1;
}

struct Result {
  bool ok = false;
  bool beyond = false;  // a magnitude on the way passed top: no verdict
  Big value;
};

// An integer of either sign: −magnitude when negative, never negative for 0.
struct Signed {
  bool negative = false;
  Big magnitude;
};

Signed plus(const Signed& a, const Signed& b) {
  if (a.negative == b.negative) return {a.negative, add(a.magnitude, b.magnitude)};
  if (compare(a.magnitude, b.magnitude) >= 0) {
    Big m = sub(a.magnitude, b.magnitude);
    return {a.negative && !m.empty(), m};
  }
  return {b.negative, sub(b.magnitude, a.magnitude)};
}

Result evaluate(std::string_view text) {
  Result result;
  std::vector<Token> in;
  if (!tokens(text, in)) return result;
  // Shunting-yard, checking that operands and operators alternate.
  std::vector<Token> postfix;
  std::vector<char> ops;
  bool want_operand = true;
  for (const Token& t : in) {
    if (t.kind == 'n') {
      if (!want_operand) return result;
      postfix.push_back(t);
      want_operand = false;
    } else if (t.kind == '(') {
      if (!want_operand) return result;
      ops.push_back('(');
    } else if (t.kind == ')') {
      if (want_operand) return result;
      while (!ops.empty() && ops.back() != '(') {
        postfix.push_back({ops.back(), {}});
        ops.pop_back();
      }
      if (ops.empty()) return result;
      ops.pop_back();
    } else {
      if (want_operand) return result;
      int p = precedence(t.kind);
      while (!ops.empty() && ops.back() != '(' &&
             (precedence(ops.back()) > p || (precedence(ops.back()) == p && t.kind != '^'))) {
        postfix.push_back({ops.back(), {}});
        ops.pop_back();
      }
      ops.push_back(t.kind);
      want_operand = true;
    }
  }
  if (want_operand) return result;
  while (!ops.empty()) {
    if (ops.back() == '(') return result;
    postfix.push_back({ops.back(), {}});
    ops.pop_back();
  }
  std::vector<Signed> stack;
  const auto beyond = [&result] {
    result.beyond = true;
    return result;
  };
  for (const Token& t : postfix) {
    if (t.kind == 'n') {
      if (compare(t.value, top) > 0) return beyond();
      stack.push_back({false, t.value});
      continue;
    }
    Signed sb = stack.back();
    stack.pop_back();
    Signed sa = stack.back();
    stack.pop_back();
    const Big& a = sa.magnitude;
    const Big& b = sb.magnitude;
    Signed sr;
    Big& r = sr.magnitude;
    if (t.kind == '+') {
      sr = plus(sa, sb);
    } else if (t.kind == '-') {
      sr = plus(sa, {!sb.negative && !b.empty(), b});
    } else if (t.kind == '*') {
      r = mul(a, b);
      sr.negative = !r.empty() && sa.negative != sb.negative;
    } else {
      if (sb.negative) return result;
      sr.negative = sa.negative && !b.empty() && (b[0] & 1) != 0;
      // a^b: 1 for b = 0 or a = 1, 0 for a = 0, and past top once a >= 2 and b >= 4096.
      if (b.empty() || compare(a, small(1)) == 0) {
        r = small(1);
      } else if (a.empty()) {
        r = {};
      } else if (compare(b, small(4096)) >= 0) {
        return beyond();
      } else {
        r = small(1);
        for (std::uint32_t i = 0; i < b[0]; ++i) {
          r = mul(r, a);
          if (compare(r, top) > 0) return beyond();
        }
      }
    }
    if (compare(r, top) > 0) return beyond();
    stack.push_back(sr);
  }
  if (stack.back().negative) return result;
  result.ok = true;
  result.value = stack.back().magnitude;
  return result;
}

Big from_int(const arithmp::Int& v) {
  Big r((mpz_sizeinbase(v.get_mpz_t(), 2) + 31) / 32, 0);
  std::size_t count = 0;
  mpz_export(r.data(), &count, -1, sizeof(std::uint32_t), 0, 0, v.get_mpz_t());
  r.resize(count);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  explorer::ParsedNumber parsed = explorer::parse_number(text);
  if (!parsed.ok && parsed.error.empty()) {
    std::fprintf(stderr, "MISMATCH parse_number: an error without a message\n");
    std::abort();
  }
  if (!parsed.ok && parsed.error == "expression trop imbriquée") {
    std::size_t nesting = 0;
    for (char c : text) nesting += c == '(' || c == '^';
    if (nesting < 200) {
      std::fprintf(stderr, "MISMATCH parse_number: too deep with %zu ( and ^\n", nesting);
      std::abort();
    }
    return 0;
  }
  Result expected = evaluate(text);
  if (expected.beyond) return 0;
  // The value in value below 2^128, in big from there on.
  if (parsed.ok && parsed.wide != (mpz_sizeinbase(parsed.integer().get_mpz_t(), 2) > 128)) {
    std::fprintf(stderr, "MISMATCH parse_number: wide is %d for %s\n", parsed.wide,
                 arithmp::decimal(parsed.integer()).c_str());
    std::abort();
  }
  if (parsed.ok != expected.ok ||
      (parsed.ok && compare(from_int(parsed.integer()), expected.value) != 0)) {
    std::fprintf(stderr, "MISMATCH parse_number(\"%.*s\"): reference %s, parser %s (%s)\n",
                 static_cast<int>(size), text.data(), expected.ok ? "a number" : "an error",
                 parsed.ok ? arithmp::decimal(parsed.integer()).c_str() : "an error",
                 parsed.error.c_str());
    std::abort();
  }
  return 0;
}
