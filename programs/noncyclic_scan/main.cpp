/*
 * Runs the scan on the console and returns console::finish's result.
 */
#include "console.hpp"
#include "noncyclic_scan.hpp"

int main() {
  noncyclic_scan::run(console::out(), console::wait_key);
  return console::finish();
}
