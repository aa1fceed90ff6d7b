// The explorer's command line: what every command file needs.
//
// Adding a command takes its own file (listed in CMakeLists.txt), one row in the table of
// commands.cpp, its test, and its entries in README.md and doc/modarith.1. The row names the
// command, its registration function (declared above the table) and the check of its quiet
// answer by arithmetic of its own (answer_checks.hpp), which the tests and the command-line
// fuzzer run. The program, the tests' in-memory runner and the fuzzer all read the table.
//
// The file registers the command: it describes it and hands over one query routine, used both
// for the arguments of the command line and for each line of --batch. The query reads its
// numbers, computes one result (with the checks, checks.hpp), then writes it either explained or
// in the quiet form:
//
//   struct Result { u64 k; OrderCheck check; };
//   Result solve(const Query& q, arith64::OrderSteps* steps);   // steps: null, or the text
//   void write_quiet(Session& s, const Result& r) {
//     s.out << r.k;                   // one line
//     s.end_result(r.check.ok);       // " *** FAUX ***" and status 3 if not, then '\n'
//   }
//   void explain(Session& s, const Query& q);   // the steps as solve() reports them
//
//   void add_order_command(CLI::App& app, Session& session) {
//     add_command(app, session,
//                 {"order", "L'ordre multiplicatif de A modulo N.",
//                  {{"A", "un entier premier avec N"}, {"N", "le module, 2 ≤ N < 2^64"}},
//                  [](Session& s, const Numbers& args) {
//                    const Query q = read_query(args);   // throws InputError when malformed
//                    if (s.quiet)
//                      write_quiet(s, solve(q, nullptr));
//                    else
//                      explain(s, q);
//                  }});
//   }
//
// - Every command gets -q/--quiet (s.quiet: the one-line result only), --width N (s.width: the
//   explained lines are wrapped to N columns as they are written, so no command wraps by hand;
//   explained.hpp) and, unless its
//   CommandDefinition has batch = false, --batch (one query per line of standard input, blank lines
//   skipped, each answered in the quiet form; s.quiet and s.batch are then both set). A line past
//   2^20 bytes is refused as bad input; a standard input that cannot be read ends the batch with
//   one line on standard error and status 2; SIGINT, SIGTERM and SIGHUP end it between two
//   queries, after their answers are flushed, by the same signal (interrupt.hpp).
// - Every command also gets --json (s.json): its query then writes one object on one line by
//   json.hpp, the command, its inputs, the answer and the witnesses of its check; a refused
//   --batch line is then {"erreur": "…", "ligne": L}.
// - Parse and check every number before writing anything: an InputError thrown by the query
//   becomes one line on standard error and exit status 2 (in --batch, a line "erreur: ligne L :
//   ..." on standard output, and the run goes on).
// - A query may also throw std::bad_alloc or ResourceError: one French line on standard error and
//   exit status 4 (the run stops there, even in --batch).
// - Options of a command of its own: add them to the CLI::App* that add_command returns, with
//   storage that outlives the parse (e.g. a static, or a shared_ptr the query captures).
// - Output only through s.out (console::out() in the program): never printf or std::cout.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <istream>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "arithmp/integer.hpp"
#include "console.hpp"
#include "number.hpp"

namespace explorer {

// Exit statuses.
inline constexpr int exit_ok = 0;
inline constexpr int exit_write_failure = 1;  // set by console::finish()
inline constexpr int exit_bad_input = 2;      // also a standard input --batch cannot read
inline constexpr int exit_check_failed = 3;
// Memory, or a computing thread, that the system would not give: one French line on standard
// error.
inline constexpr int exit_no_resources = 4;
// A number the answer needs could not be factored within the limits (size, --time-limit): the
// answer says what was found and which composite part is left.
inline constexpr int exit_incomplete = 5;
// A range stopped by SIGINT, SIGTERM or SIGHUP returns 128 + the signal's number; the program
// then dies by that signal once its output is flushed (progress.hpp).

// Written after a result whose check failed.
inline constexpr std::string_view faux = " *** FAUX ***";

inline constexpr u64 max_u64 = std::numeric_limits<u64>::max();

// Bad input: the French message names what is wrong (which argument, what was expected).
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A resource the system refused (a thread that will not start): the French message says which
// and what to try.
struct ResourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PlainLine;  // explorer.cpp

// The state of one run, shared by the commands.
struct Session {
  console::Writer& out;  // standard output
  console::Writer& err;  // standard error (flushed after each message)
  std::istream& in;      // the queries of --batch
  bool quiet = false;
  bool batch = false;
  int status = exit_ok;
  std::function<void()> selected;  // the command the parse chose, run after it
  bool json = false;               // one JSON object per query (json.hpp), not the quiet line
  // Columns of the explained text: --width, else COLUMNS, else the terminal's, else 80; 0 for
  // lines as they are.
  std::size_t width = 80;
  // Set by run() for a plain command line (run() says which): its words, which add_command takes
  // without building the options that would read them. Null otherwise.
  PlainLine* plain = nullptr;

  // Ends a result: when ok is false, writes the marker after it and the status becomes 3.
  void verdict(bool ok) {
    if (ok) return;
    out << faux;
    raise(exit_check_failed);
  }
  // Ends a result's line: verdict(ok), then the newline.
  void end_result(bool ok) {
    verdict(ok);
    out << '\n';
  }
  void raise(int s) { status = s > status ? s : status; }
};

using Numbers = std::vector<std::string>;
using Query = std::function<void(Session&, const Numbers&)>;

struct Argument {
  std::string name;         // as in the messages: "N", "A"
  std::string description;  // for --help
};

struct CommandDefinition {
  std::string name;
  std::string description;  // one French sentence for --help
  std::vector<Argument> arguments;
  Query query;
  bool batch = true;         // offers --batch
  std::string details = {};  // more lines for the command's --help
  // The last argument takes every word after the others, on the command line and in --batch;
  // the query then says itself what is missing.
  bool repeated = false;
};

// Registers a command (with -q, --batch and --help) and returns it, for options of its own.
CLI::App* add_command(CLI::App& app, Session& session, CommandDefinition definition);

// The number text given as argument name, within lo … hi. Throws InputError, naming the
// argument, on a malformed expression or a value out of range.
u64 number(std::string_view text, std::string_view name, u64 lo, u64 hi);
// The number text given as argument name, lo … 10^max_digits − 1 (number.hpp). Throws
// InputError, naming the argument, on a malformed expression or a value out of range, in the
// form of number()'s errors.
arithmp::Int big_number(std::string_view text, std::string_view name, const arithmp::Int& lo);

// A modulus: 2 ≤ n ≤ hi.
u64 modulus(std::string_view text, std::string_view name, u64 hi = max_u64);

// For an option's value (option->transform(number_value(...))): read as number() reads it,
// within lo … hi, and handed on to the option in decimal. A bad value ends the parse with its
// InputError, told as a bad argument is.
CLI::Validator number_value(std::string name, u64 lo, u64 hi);

// An integer of either sign, |value| < 2^64: a number as above, or '-' and one, whose minus then
// applies to all that follows. So that "-3+5" cannot be read as −8 when 2 was meant, a text after
// the minus with + or − outside parentheses is refused (write -(3+5)). Sets negative only for a
// value that is not 0.
SignedValue signed_number(std::string_view text, std::string_view name);
// An integer of either sign read as signed_number() reads it, of any size up to the limit on
// numbers (number.hpp).
arithmp::Int big_signed_number(std::string_view text, std::string_view name);

// value in the shortest exact form a reader recognises: 2^64 − 1, 10^6, 2^40, or decimal.
std::string pretty(u64 value);

// Runs the explorer on a command line (argv[0] is the program's name) with the commands that
// add_commands registers; returns the exit status before the output is flushed (the program
// then calls console::finish()). Help and version go to out, errors to err.
// A plain command line (a command's name, then only -q, --quiet, --json, each once, and as many
// numbers as the command takes, written with digits and + - * ^ ( ) and not starting with -)
// skips the options that would read it: the command's own options are still parsed (given
// none), and every byte out is what the parser would give. plain_lines = false parses every
// line in full, for the tests that compare both.
int run(int argc, const char* const* argv, console::Writer& out, console::Writer& err,
        std::istream& in, const std::function<void(CLI::App&, Session&)>& add_commands,
        bool plain_lines = true);

}  // namespace explorer
