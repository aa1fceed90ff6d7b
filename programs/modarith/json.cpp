/*
 * Builds one JSON object as text, appending each key and value to a string that belongs to the
 * thread. A flag tells whether the next item needs a comma, so calls chain in the order of the
 * output: key, value, key, value, with brackets opened and shut around nested items. All Line
 * objects of a thread share that string: starting a second one erases the first, and text returned
 * by reference lasts until the next one starts.
 */
#include "json.hpp"

#include <nlohmann/json.hpp>

namespace explorer::json {
namespace {

std::string& buffer() {
  thread_local std::string text;
  return text;
}

// Printable ASCII without a quote or a backslash: written as it is.
bool plain(std::string_view value) {
  for (const char c : value)
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  return true;
}

}  // namespace

Line::Line() : text_(buffer()) {
  text_.clear();
  text_ += '{';
}

Line::Line(std::string_view command) : Line() {
  key("commande").text(command);
}

void Line::separate() {
  // The flag is pending after a value or a closing bracket, and cleared after a key or an opening
  // one: key("n").integer(5).key("phi") gives {"n":"5","phi": with one comma.
  if (comma_) text_ += ',';
  comma_ = true;
}

Line& Line::key(std::string_view name) {
  separate();
  text_ += '"';
  text_ += name;
  text_ += "\":";
  comma_ = false;
  return *this;
}

Line& Line::integer(u64 value) {
  return signed_integer(false, value);
}

Line& Line::integer(arith64::u128 value) {
  separate();
  text_ += '"';
  text_ += decimal(value);
  text_ += '"';
  return *this;
}

Line& Line::signed_integer(bool negative, u64 magnitude) {
  separate();
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  // Digits are written backwards from the end; the do-while gives "0" for zero, and 2^64 − 1 has
  // 20 digits, so 24 places suffice.
  do *--p = static_cast<char>('0' + magnitude % 10);
  while ((magnitude /= 10) != 0);
  text_ += '"';
  if (negative) text_ += '-';
  text_.append(p, end);
  text_ += '"';
  return *this;
}

Line& Line::text(std::string_view value) {
  separate();
  if (plain(value)) {
    text_ += '"';
    text_ += value;
    text_ += '"';
  } else {
    // Replace, not throw, on bytes that are not UTF-8: an error message may quote the input.
    text_ += nlohmann::json(std::string(value))
                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return *this;
}

Line& Line::null() {
  separate();
  text_ += "null";
  return *this;
}

Line& Line::boolean(bool value) {
  separate();
  text_ += value ? "true" : "false";
  return *this;
}

Line& Line::number(long value) {
  separate();
  text_ += std::to_string(value);
  return *this;
}

Line& Line::integer(const arithmp::Int& value) {
  separate();
  text_ += '"';
  text_ += arithmp::decimal(value);
  text_ += '"';
  return *this;
}

Line& Line::integers(const std::vector<u64>& values) {
  begin_array();
  for (const u64 v : values) integer(v);
  return end_array();
}

Line& Line::factorization(const arith64::Factorization& f) {
  begin_array();
  // 12 becomes [{"p":"2","e":"2"},{"p":"3","e":"1"}]; shutting each object leaves a comma pending
  // for the next.
  for (const arith64::PrimePower& pp : f)
    begin_object().key("p").integer(pp.p).key("e").integer(u64{pp.e}).end_object();
  return end_array();
}

Line& Line::open(char bracket) {
  separate();
  text_ += bracket;
  comma_ = false;
  return *this;
}

Line& Line::shut(char bracket) {
  text_ += bracket;
  comma_ = true;
  return *this;
}

Line& Line::begin_object() {
  return open('{');
}
Line& Line::end_object() {
  return shut('}');
}
Line& Line::begin_array() {
  return open('[');
}
Line& Line::end_array() {
  return shut(']');
}

const std::string& Line::close() {
  end_object();
  return text_;
}

void Line::write(Session& s, bool ok) {
  key("verifie");
  separate();
  text_ += ok ? "true" : "false";
  s.out << close() << '\n';
  if (!ok) s.raise(exit_check_failed);
}

// The reference outlives the local Line because the text is the thread's buffer. For n = 8, phi =
// 4 and lambda = 2, so q = 2.
const std::string& range_line(u64 n, u64 phi, u64 lambda) {
  Line line;
  line.key("n").integer(n).key("phi").integer(phi).key("lambda").integer(lambda);
  return line.key("q").integer(phi / lambda).close();
}

void write_error(Session& s, std::string_view message, long line_number) {
  Line line;
  line.key("erreur").text(message).key("ligne").number(line_number);
  s.out << line.close() << '\n';
}

}  // namespace explorer::json
