/*
 * Hands the console writer to the run and exits with finish()'s result.
 */
#include "bsgs_dlog.hpp"
#include "console.hpp"

int main() {
  bsgs_dlog::run(console::out());
  return console::finish();
}
