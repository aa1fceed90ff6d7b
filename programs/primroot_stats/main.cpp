/*
 * Runs the statistics on the console and returns console::finish's result.
 */
#include "console.hpp"
#include "primroot_stats.hpp"

int main() {
  primroot_stats::run(console::out(), console::wait_key);
  return console::finish();
}
