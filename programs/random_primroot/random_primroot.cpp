#include "random_primroot.hpp"

#include <cstdlib>

#include "modarith.hpp"

namespace random_primroot {

int prime_table[table_limit + 1];
int factor_count[table_limit + 1];
int factor_prime[table_limit + 1];
int factor_exponent[table_limit + 1];
int factor_power[table_limit + 1];

namespace {

// Residues modulo p are kept in 1 .. p, p standing for 0, as reducing by subtracting p while the
// value exceeds p leaves them. For a prime p and units the value p never comes up.
int in_range(int r, int p) {
  return r == 0 ? p : r;
}

int power_mod(int a, int e, int p) {
  return in_range(modarith::pow_mod(a, e, p), p);
}

// a, b in 1 .. p with p - 1 <= 40000: the product stays below 2^31.
int product_mod(int a, int b, int p) {
  return in_range(a * b % p, p);
}

}  // namespace

int int_power(int a, int count) {
  if (count <= 0) return 1;
  // Unsigned, so that a power too large for an int wraps rather than being undefined; it equals
  // count - 1 plain multiplications either way.
  unsigned result = 1, base = static_cast<unsigned>(a);
  for (unsigned e = static_cast<unsigned>(count); e != 0; e >>= 1) {
    if (e & 1u) result *= base;
    base *= base;
  }
  return static_cast<int>(result);
}

void factorize(int n) {
  if (n < 0 || n > table_limit) return;
  int m = n, k = 0;
  // Primes leave m in increasing order, so once d * d > m what is left is 1 or a prime.
  for (int d = 2; d * d <= m; ++d) {
    if (m % d != 0) continue;
    int e = 0;
    while (m % d == 0) {
      m /= d;
      ++e;
    }
    factor_prime[k] = d;
    factor_exponent[k] = e;
    ++k;
  }
  if (m > 1) {
    factor_prime[k] = m;
    factor_exponent[k] = 1;
    ++k;
  }
  factor_count[n] = k;
  for (int i = 0; i < factor_count[n]; ++i)
    factor_power[i] = int_power(factor_prime[i], factor_exponent[i]);
}

int build_primitive_root(console::Writer& out, int p) {
  if (p < 2 || p - 1 > table_limit) return 0;
  factorize(p - 1);
  int g = 1;
  int count = factor_count[p - 1];
  for (int k = 0; k < count; ++k) {
    int q = factor_prime[k], prime_power = factor_power[k];
    for (int c = 2; c < p; ++c) {
      // d has order dividing prime_power; e = c^((p - 1) / q) tells whether it is exactly that.
      int d = power_mod(c, (p - 1) / prime_power, p);
      int e = power_mod(d, prime_power / q, p);
      if (e == 1) continue;
      g = product_mod(g, d, p);
      out << "\n (x= " << c << "  " << d << ' ' << e << ' ' << g << ") ";
      break;
    }
  }
  return g;
}

int verify_primitive_root(int a, int p) {
  if (p < 2 || p - 1 > table_limit) return 0;
  int r = a % p;
  if (r < 0) r += p;
  if (r == 0) return 0;
  factorize(p - 1);
  int count = factor_count[p - 1];
  // The order of a divides p - 1; it is p - 1 exactly when it divides no (p - 1) / q.
  for (int k = 0; k < count; ++k)
    if (modarith::pow_mod(r, (p - 1) / factor_prime[k], p) == 1) return 0;
  return 1;
}

void write_block(console::Writer& out, int p, Check check) {
  int g = build_primitive_root(out, p);
  out << "\n ** Un generateur de U(" << p << ") est " << g << " **\n";
  if (check(g, p) == 0) out << " ******* FAUX   *******\n ";
}

void run(console::Writer& out, const console::Pause& pause, unsigned seed) {
  modarith::sieve_table(prime_table, table_limit);
  std::srand(seed);
  for (int left = 9; left >= 0; --left) {
    int p = 0;
    while (p == 0) p = prime_table[20000 + std::rand() % 20000];
    write_block(out, p, verify_primitive_root);
  }
  pause();
}

}  // namespace random_primroot
