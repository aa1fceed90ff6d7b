// Writes three pieces of text with a pause between each, as the programs do.
#include "console.hpp"

int main() {
  console::out() << "un\n";
  console::wait_key();
  console::out() << "deux";
  console::wait_key();
  console::out() << " trois";
  return console::finish();
}
