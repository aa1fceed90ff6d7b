// The --json form: one object on one line per query, written in one place so that every command
// writes its integers, its command name and its check the same way.
//
// Every integer of the arithmetic is a decimal string ("18446744073709551557"), so that a
// reader that keeps numbers as doubles loses no digit; only a batch error's line number is a
// JSON number. Keys are ASCII and never renamed.
//
// The line is written as it is built, with no tree of values: a batch of a million queries would
// otherwise spend more time allocating the tree than computing. Text that is not plain ASCII (an
// error message quoting the input) is escaped by the JSON library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "arith64/factor.hpp"
#include "arithmp/integer.hpp"
#include "explorer.hpp"

namespace explorer::json {

class Line {
 public:
  // {"commande": command: the object a command fills, inputs first.
  explicit Line(std::string_view command);
  // An object without "commande" (a batch error, a line of a range).
  Line();

  // The key of the next value; only inside an object.
  Line& key(std::string_view name);
  // Values: an integer of the arithmetic as a decimal string; a signed one ("-1"); text (UTF-8,
  // anything else replaced); null; a JSON number (only a batch line's number).
  Line& integer(u64 value);
  Line& integer(arith64::u128 value);
  Line& integer(const arithmp::Int& value);  // of either sign, of any size
  Line& signed_integer(bool negative, u64 magnitude);
  Line& text(std::string_view value);
  Line& null();
  Line& boolean(bool value);
  Line& number(long value);
  // A list of integers, and a factorisation [{"p": "2", "e": "3"}, …].
  Line& integers(const std::vector<u64>& values);
  Line& factorization(const arith64::Factorization& f);
  Line& begin_object();
  Line& end_object();
  Line& begin_array();
  Line& end_array();

  // Closes the object with "verifie": ok and writes it with its newline; when ok is false the
  // status becomes 3.
  void write(Session& s, bool ok);
  // Closes the object and returns its text, without the check or the newline.
  const std::string& close();

 private:
  void separate();
  Line& open(char bracket);
  Line& shut(char bracket);
  std::string& text_;  // one buffer per thread, reused line after line
  bool comma_ = false;
};

// One line of a range: {"n", "phi", "lambda", "q"}, q = φ/λ (lambda >= 1).
const std::string& range_line(u64 n, u64 phi, u64 lambda);

// {"erreur": message, "ligne": line_number}: a batch query that was refused.
void write_error(Session& s, std::string_view message, long line_number);

}  // namespace explorer::json
