/*
 * Runs the listing with a real key wait as its pause.
 */
#include "console.hpp"
#include "generators_mod121.hpp"

int main() {
  generators_mod121::run(console::out(), console::wait_key);
  return console::finish();
}
