#include <bit>
#include <cstdint>
#include <utility>

#include "modarith.hpp"

namespace modarith {
namespace {

unsigned magnitude(int v) {
  return v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
}

int residue(int a, int n) {
  int r = a % n;
  return r < 0 ? r + n : r;
}

// a^e mod n for 0 <= a < n; 64-bit products, so every int modulus fits.
unsigned power(unsigned a, unsigned e, unsigned n) {
  std::uint64_t result = 1 % n, base = a;
  for (; e != 0; e >>= 1) {
    if (e & 1u) result = result * base % n;
    base = base * base % n;
  }
  return static_cast<unsigned>(result);
}

// Euler's phi by trial division.
unsigned phi(unsigned n) {
  unsigned result = n;
  for (unsigned p = 2; p <= n / p; ++p) {
    if (n % p != 0) continue;
    while (n % p == 0) n /= p;
    result -= result / p;
  }
  if (n > 1) result -= result / n;
  return result;
}

}  // namespace

int binary_gcd(int a, int b) {
  unsigned x = magnitude(a), y = magnitude(b);
  if (x == 0) return static_cast<int>(y);
  if (y == 0) return static_cast<int>(x);
  int shift = std::countr_zero(x | y);
  x >>= std::countr_zero(x);
  do {
    y >>= std::countr_zero(y);
    if (x > y) std::swap(x, y);
    y -= x;
  } while (y != 0);
  // 2^31 converts to INT_MIN.
  return static_cast<int>(x << shift);
}

int unit_order(int a, int n) {
  if (n <= 0) return 0;
  if (n == 1) return 1;
  int r = residue(a, n);
  if (binary_gcd(r, n) != 1) return 0;
  // The order divides phi(n): strip from phi(n) every prime factor the order does without.
  unsigned modulus = static_cast<unsigned>(n), base = static_cast<unsigned>(r);
  unsigned order = phi(modulus);
  unsigned rest = order;
  for (unsigned q = 2; rest > 1; ++q) {
    if (q > rest / q) q = rest;  // What remains of phi(n) is prime.
    if (rest % q != 0) continue;
    while (rest % q == 0) rest /= q;
    while (order % q == 0 && power(base, order / q, modulus) == 1) order /= q;
  }
  return static_cast<int>(order);
}

int pow_mod(int a, int e, int n) {
  if (n <= 0 || e < 0) return 0;
  return static_cast<int>(power(static_cast<unsigned>(residue(a, n)), static_cast<unsigned>(e),
                                static_cast<unsigned>(n)));
}

}  // namespace modarith
