// The explorer's command line on arbitrary argument vectors and --batch lines: it never crashes
// or hangs, refuses bad input with status 2 and one line, never fails a check, and every quiet
// answer passes its command's check apart from the library (commands.hpp).
//
// Input: one byte choosing the command (bits 0, 1, 6 and 7: an index among the fuzzed commands
// of the table, taken modulo their number) and its flags, then the arguments separated by '\n'
// (or, with --batch, the standard input).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "answer_checks.hpp"
#include "commands.hpp"
#include "explorer.hpp"

namespace {

using explorer::u64;

[[noreturn]] void fail(const std::string& what, const std::string& detail) {
  std::fprintf(stderr, "MISMATCH %s\n%s\n", what.c_str(), detail.c_str());
  std::abort();
}

// The commands the fuzzer runs: those with a check.
std::vector<const explorer::CommandRow*> fuzzed() {
  std::vector<const explorer::CommandRow*> rows;
  for (const explorer::CommandRow& row : explorer::commands())
    if (row.check != nullptr) rows.push_back(&row);
  return rows;
}

// Checks one quiet answer to the query numbers of a command.
void check_answer(const explorer::CommandRow& row, const std::vector<std::string>& numbers,
                  const std::string& answer) {
  if (row.check(numbers, answer)) return;
  std::string query(row.name);
  for (const std::string& n : numbers) query += " " + n;
  fail(query, answer);
}

// Each line of text as one argument; the text after the last newline too, when it is not
// empty or keep_empty_last says so.
void append_lines(std::vector<std::string>& args, const std::string& text, bool keep_empty_last) {
  std::string word;
  for (char c : text) {
    if (c == '\n') {
      args.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (keep_empty_last || !word.empty()) args.push_back(word);
}

// Whether text reads as a number above limit, or of 2^128 or more whatever the limit (the
// parser's 128-bit value is then 0).
bool too_big(const std::string& text, explorer::u128 limit) {
  const explorer::ParsedNumber parsed = explorer::parse_number(text);
  return parsed.ok && (parsed.wide || parsed.value > limit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 2048) return 0;
  static const std::vector<const explorer::CommandRow*> rows = fuzzed();
  const unsigned choice = data[0];
  const explorer::CommandRow& row = *rows[((choice & 3) | ((choice >> 6) << 2)) % rows.size()];
  const bool quiet = choice & 4, batch = choice & 8, raw = choice & 32;
  const bool flag = (choice & 16) && !row.fuzz_flag.empty();
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<std::string> args = {"modarith"};
  std::string input;
  if (raw) {
    // Any argument vector at all: options, commands and numbers as they come.
    append_lines(args, rest, true);
  } else {
    args.emplace_back(row.name);
    if (quiet) args.push_back("-q");
    if (flag) args.emplace_back(row.fuzz_flag);
    if (batch) {
      args.push_back("--batch");
      input = rest;
    } else {
      append_lines(args, rest, false);
    }
  }
  // The program sees each argument as a C string, up to its first NUL: so do the bounds and checks.
  for (std::string& a : args) a.resize(std::strlen(a.c_str()));
  const bool bounded = row.fuzz_limit != explorer::max_u64;
  // The quiet-answer checks of some commands read their numbers in 64 bits: larger ones are left
  // to the tests.
  const explorer::u128 limit = bounded && !raw ? row.fuzz_limit : explorer::max_u64;
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i][0] != '-' && too_big(args[i], limit)) return 0;
  if (bounded && batch) return 0;
  // Past 2^64 a factorisation may take minutes, and some checks read 64 bits: left to the tests.
  if (batch) {
    std::istringstream lines(input);
    for (std::string line; std::getline(lines, line);)
      for (const std::string& word : explorer::blank_separated(line))
        if (too_big(word, explorer::max_u64)) return 0;
  }
  // A raw argument vector may name any command: only those fuzzed without bound run.
  if (raw)
    for (const std::string& a : args)
      for (const explorer::CommandRow& r : explorer::commands())
        if (a == r.name && (r.check == nullptr || r.fuzz_limit != explorer::max_u64)) return 0;

  // An argument ends at its first NUL byte, as in a real argument vector.
  for (std::string& a : args) a = a.c_str();
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::string out, err;
  std::istringstream in(input);
  int status;
  {
    console::Writer o(out), e(err);
    status =
        explorer::run(static_cast<int>(argv.size()), argv.data(), o, e, in, explorer::add_commands);
    o.flush();
    e.flush();
  }
  std::string shown;
  for (const std::string& a : args) shown += "[" + a + "] ";
  // 5: a factorisation left incomplete by its limits, which says so.
  if (status != 0 && status != 2 && status != explorer::exit_incomplete)
    fail("status " + std::to_string(status), shown + "\n" + out + err);
  if (out.find(explorer::faux) != std::string::npos) fail("a failed check", shown + "\n" + out);
  if (!batch || raw) {
    if (status == 2 &&
        (!out.empty() || err.rfind("modarith: ", 0) != 0 || err.find('\n') != err.size() - 1))
      fail("refusal not one line on standard error", shown + "\n" + out + "\n" + err);
    if (status == 0 && !err.empty()) fail("a message with status 0", shown + "\n" + err);
    if (raw || status != 0 || !quiet) return 0;
    std::vector<std::string> numbers(args.begin() + 3 + flag, args.end());
    // A number that reads as an option changed the command line itself.
    for (const std::string& a : numbers)
      if (!a.empty() && a[0] == '-') return 0;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    check_answer(row, numbers, out);
    return 0;
  }
  // --batch: one answer per query line, an error line for each bad one.
  std::istringstream queries(input), answers(out);
  std::string line, answer;
  bool any_error = false;
  bool first = true;
  while (std::getline(queries, line)) {
    // The reader drops a byte-order mark at the start of the input, so a line of only that is
    // blank.
    if (first && line.starts_with("\xef\xbb\xbf")) line.erase(0, 3);
    first = false;
    std::vector<std::string> numbers = explorer::blank_separated(line);
    if (numbers.empty()) continue;
    if (!std::getline(answers, answer)) fail("a query without an answer", line);
    if (answer.rfind("erreur: ligne ", 0) == 0) {
      any_error = true;
      continue;
    }
    check_answer(row, numbers, answer);
  }
  if (std::getline(answers, answer)) fail("an answer too many", answer);
  if (any_error != (status == 2)) fail("status against error lines", shown + "\n" + out);
  return 0;
}
