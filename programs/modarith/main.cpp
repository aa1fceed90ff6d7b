// modarith: the group of units modulo any N below 2^64, each step shown, each result checked.
#include <iostream>

#include "commands.hpp"
#include "explorer.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  console::Writer err(2);
  int status = explorer::run(argc, argv, console::out(), err, std::cin, explorer::add_commands);
  int written = console::finish();
  return written != 0 ? written : status;
}
