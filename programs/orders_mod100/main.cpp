/*
 * Runs the listing on the console and returns console::finish's result.
 */
#include "console.hpp"
#include "orders_mod100.hpp"

int main() {
  orders_mod100::run(console::out(), console::wait_key);
  return console::finish();
}
