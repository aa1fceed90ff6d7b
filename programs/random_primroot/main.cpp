/*
 * Seeds one run from the clock's seconds and exits with console::finish()'s value.
 */
#include <ctime>

#include "console.hpp"
#include "random_primroot.hpp"

int main() {
  random_primroot::run(console::out(), console::wait_key,
                       static_cast<unsigned>(std::time(nullptr)));
  return console::finish();
}
