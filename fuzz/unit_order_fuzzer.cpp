// unit_order against successive powers for moduli up to 2^20; above that, where walking the
// powers would take too long, the result is checked against the definition of the order.
#include <cstdint>
#include <cstdio>

#include "input.hpp"
#include "modarith.hpp"
#include "reference.hpp"

namespace {

constexpr int walk_cap = 1 << 20;

// The least k >= 1 with r^k = 1, walking the powers; 0 for a non-unit.
std::int64_t walked_order(std::int64_t r, std::int64_t n) {
  if (fuzz::gcd(r, n) != 1) return 0;
  std::int64_t c = r % n, k = 1;
  for (; c != 1; ++k) c = c * r % n;
  return k;
}

// Whether k is the order of the unit r: r^k = 1 and r^(k/q) != 1 for each prime q of k.
bool is_order(std::int64_t r, std::int64_t k, std::int64_t n) {
  if (k < 1 || fuzz::power(r, k, n) != 1) return false;
  std::int64_t rest = k;
  for (std::int64_t q = 2; rest > 1; ++q) {
    if (q * q > rest) q = rest;
    if (rest % q != 0) continue;
    while (rest % q == 0) rest /= q;
    if (fuzz::power(r, k / q, n) == 1) return false;
  }
  return true;
}

void fail(int a, int n, std::int64_t expected, int actual) {
  char what[64];
  std::snprintf(what, sizeof what, "unit_order(%d, %d)", a, n);
  fuzz::mismatch(what, expected, actual);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  unsigned mode = input.next_byte();
  int a = input.next_int();
  int n = input.next_int();
  // Most ints are huge; half the inputs fold the modulus into -2^20 .. 2^20.
  if (mode & 1) n %= walk_cap + 1;
  int actual = modarith::unit_order(a, n);
  if (n <= 0) {
    if (actual != 0) fail(a, n, 0, actual);
  } else if (n == 1) {
    if (actual != 1) fail(a, n, 1, actual);
  } else if (n <= walk_cap) {
    std::int64_t expected = walked_order(fuzz::residue(a, n), n);
    if (actual != expected) fail(a, n, expected, actual);
  } else {
    std::int64_t r = fuzz::residue(a, n);
    if (fuzz::gcd(r, n) != 1) {
      if (actual != 0) fail(a, n, 0, actual);
    } else if (!is_order(r, actual, n)) {
      // No single expected value without the walk; -1 marks "not the order".
      fail(a, n, -1, actual);
    }
  }
  return 0;
}
