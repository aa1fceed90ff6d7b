// The --json form: one object on one line per query, built in one place so that every command
// writes its integers, its command name and its check the same way.
//
// Every integer of the arithmetic is a decimal string ("18446744073709551557"), so that a
// reader that keeps numbers as doubles loses no digit; only a batch error's line number is a
// JSON number. Keys are ASCII and never renamed.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "arith64/factor.hpp"
#include "explorer.hpp"

namespace explorer::json {

// Keys in the order they were set, so that the line reads command, inputs, answer, witnesses.
using Object = nlohmann::ordered_json;

// An integer of the arithmetic, as a decimal string.
std::string integer(u64 value);
std::string integer(arith64::u128 value);
// A list of integers, as decimal strings.
Object integers(const std::vector<u64>& values);
// [{"p": "2", "e": "3"}, …]: a factorisation.
Object factorization(const arith64::Factorization& f);

// One line of a range: {"n", "phi", "lambda", "q"}, q = φ/λ (lambda >= 1).
Object range_line(u64 n, u64 phi, u64 lambda);
// The object alone on its line, without the check (a range checks its lines together).
std::string line(const Object& object);

// {"commande": name}: the object a command fills, inputs first.
Object query(std::string_view command);

// Writes object on one line with "verifie": ok last; when ok is false the status becomes 3.
void write(Session& s, Object& object, bool ok);

// {"erreur": message, "ligne": line_number}: a batch query that was refused.
void write_error(Session& s, std::string_view message, long line_number);

}  // namespace explorer::json
