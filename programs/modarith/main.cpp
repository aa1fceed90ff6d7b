// modarith: the group of units modulo any N below 2^64, each step shown, each result checked.
#include <unistd.h>

#include <iostream>
#include <new>
#include <string_view>

#include "commands.hpp"
#include "explorer.hpp"
#include "progress.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  console::Writer err(2);
  int status;
  try {
    status = explorer::run(argc, argv, console::out(), err, std::cin,
                           [argc, argv](CLI::App& app, explorer::Session& session) {
                             explorer::add_commands_for(app, session, argc, argv);
                           });
  } catch (const std::bad_alloc&) {
    // Outside a command (reading the command line): no memory left to format with.
    constexpr std::string_view message = "modarith: mémoire insuffisante\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, message.data(), message.size());
    status = explorer::exit_no_resources;
  }
  int written = console::finish();
  explorer::die_by_stopping_signal();
  return written != 0 ? written : status;
}
