// Runs the explorer's command line in memory, with the program's commands unless a test
// registers others.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "commands.hpp"
#include "explorer.hpp"

namespace explorer_test {

struct Outcome {
  std::string out, err;
  int status = -1;
};

using AddCommands = std::function<void(CLI::App&, explorer::Session&)>;

// The explorer with the commands add_commands registers, on args and standard input input. The
// explained lines come unwrapped, as with --width 0, unless args give a width: the wrapping has
// a test of its own. plain_lines as explorer::run() takes it.
inline Outcome run_with(const AddCommands& add_commands, std::vector<std::string> args,
                        const std::string& input = "", bool plain_lines = true) {
  const AddCommands unwrapped = [&add_commands](CLI::App& app, explorer::Session& s) {
    s.width = 0;
    add_commands(app, s);
  };
  Outcome o;
  args.insert(args.begin(), "modarith");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::istringstream in(input);
  console::Writer out(o.out), err(o.err);
  o.status = explorer::run(static_cast<int>(argv.size()), argv.data(), out, err, in, unwrapped,
                           plain_lines);
  out.flush();
  err.flush();
  return o;
}

// The program's commands as the program registers them (add_commands_for).
inline Outcome run(std::vector<std::string> args, const std::string& input = "") {
  std::vector<const char*> argv = {"modarith"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  const AddCommands named = [&argv](CLI::App& app, explorer::Session& s) {
    explorer::add_commands_for(app, s, static_cast<int>(argv.size()), argv.data());
  };
  return run_with(named, args, input);
}

// The lines of a text.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) result.push_back(line);
  return result;
}

inline bool has_line(const std::string& text, const std::string& line) {
  for (const std::string& l : lines(text))
    if (l == line) return true;
  return false;
}

}  // namespace explorer_test
