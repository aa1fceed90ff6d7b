/*
 * Runs both phases on the console and returns console::finish's result.
 */
#include "console.hpp"
#include "orders_mod11.hpp"

int main() {
  orders_mod11::run(console::out(), console::wait_key);
  return console::finish();
}
