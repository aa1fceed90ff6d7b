// modarith: the group of units modulo any N below 2^64, each step shown, each result checked.
#include <iostream>

#include "explorer.hpp"

namespace {

void add_commands(CLI::App& app, explorer::Session& session) {
  explorer::add_factor_command(app, session);
  explorer::add_order_command(app, session);
  explorer::add_structure_command(app, session);
  explorer::add_orders_command(app, session);
  explorer::add_primroot_command(app, session);
  explorer::add_dlog_command(app, session);
  explorer::add_scan_command(app, session);
  explorer::add_stats_command(app, session);
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  console::Writer err(2);
  int status = explorer::run(argc, argv, console::out(), err, std::cin, add_commands);
  int written = console::finish();
  return written != 0 ? written : status;
}
