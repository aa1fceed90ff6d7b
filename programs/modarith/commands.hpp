// The explorer's commands, one row each. The program, the tests' in-memory runner and the
// command-line fuzzer all register and check the commands from this table.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "explorer.hpp"

namespace explorer {

// Whether answer, the quiet line (without its newline) for the query numbers the command
// accepted, is right: arithmetic apart from the command's own routines and checks.
using AnswerCheck = bool (*)(const Numbers& numbers, const std::string& answer);

struct CommandRow {
  std::string_view name;
  void (*add)(CLI::App& app, Session& session);
  // Null: the command is not fuzzed (too costly, or no independent check yet).
  AnswerCheck check = nullptr;
  // The fuzzer keeps every number of a query at most this; a command with a bound is fuzzed
  // from its command line only (no --batch, no raw argument vector naming it).
  u64 fuzz_limit = max_u64;
  // A flag the fuzzer may add, one that leaves the quiet answer as it is.
  std::string_view fuzz_flag = {};
};

// Every command, in the order of the help.
std::span<const CommandRow> commands();

// Registers every command of the table.
void add_commands(CLI::App& app, Session& session);

// What the program registers for the command line argv: only the command that argv[1] names, so
// that a run builds one parser and not the whole table, unless another word could need the
// others (another command's name, or what may ask for help or the version, which list them);
// then every command. The help, the errors and every answer are those of add_commands.
void add_commands_for(CLI::App& app, Session& session, int argc, const char* const* argv);

}  // namespace explorer
