// binary_gcd over every pair of ints against Euclid's algorithm in 64 bits, where even the
// magnitude of INT_MIN fits.
#include <climits>
#include <cstdint>
#include <cstdio>

#include "input.hpp"
#include "modarith.hpp"

namespace {

std::int64_t euclid(std::int64_t a, std::int64_t b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) {
    std::int64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  int a = input.next_int();
  int b = input.next_int();
  std::int64_t g = euclid(a, b);
  // 2^31 alone does not fit; it comes back as the int of that magnitude.
  std::int64_t expected = g == std::int64_t{1} << 31 ? INT_MIN : g;
  int actual = modarith::binary_gcd(a, b);
  if (actual != expected) {
    char what[64];
    std::snprintf(what, sizeof what, "binary_gcd(%d, %d)", a, b);
    fuzz::mismatch(what, expected, actual);
  }
  return 0;
}
