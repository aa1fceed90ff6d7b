// pow_mod over every triple of ints: against repeated multiplication for small exponents and
// against powering from the top bit down for the rest.
#include <cstdint>
#include <cstdio>

#include "input.hpp"
#include "modarith.hpp"
#include "reference.hpp"

namespace {

constexpr int walk_cap = 1 << 12;

std::int64_t expected_power(int a, int e, int n) {
  if (n <= 0 || e < 0) return 0;
  std::int64_t r = fuzz::residue(a, n);
  if (e > walk_cap) return fuzz::power(r, e, n);
  std::int64_t c = 1 % n;
  for (int i = 0; i < e; ++i) c = c * r % n;
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  unsigned mode = input.next_byte();
  int a = input.next_int();
  int e = input.next_int();
  int n = input.next_int();
  // Most ints are huge; some inputs fold the exponent, the modulus or both.
  if (mode & 1) e %= walk_cap + 1;
  if (mode & 2) n %= 1 << 16;
  std::int64_t expected = expected_power(a, e, n);
  int actual = modarith::pow_mod(a, e, n);
  if (actual != expected) {
    char what[80];
    std::snprintf(what, sizeof what, "pow_mod(%d, %d, %d)", a, e, n);
    fuzz::mismatch(what, expected, actual);
  }
  return 0;
}
