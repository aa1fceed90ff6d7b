#include "noncyclic_scan.hpp"

#include <array>
#include <numeric>

#include "modarith.hpp"

namespace noncyclic_scan {

int prime_list[list_size];
int prime_count;
int nonprime_list[list_size];
int nonprime_count;

namespace {

// The sieve's own limit, also the sentinel that closes the last gap between primes.
constexpr int sieve_limit = 10000;
// The scanned positions of nonprime_list, both ends included.
constexpr int window_first = 2500;
constexpr int window_last = 8999;

// Smallest prime factor of every n below list_size, built by the compiler. It is kept apart
// from prime_list, whose sieve stops at 1000 on purpose.
constexpr std::array<int, list_size> smallest_factors() {
  std::array<int, list_size> factor{};
  for (int p = 2; p < list_size; ++p) {
    if (factor[p] != 0) continue;
    for (int m = p; m < list_size; m += p)
      if (factor[m] == 0) factor[m] = p;
  }
  return factor;
}

constexpr std::array<int, list_size> smallest_factor = smallest_factors();

bool in_range(int n) {
  return n >= 1 && n < list_size;
}

}  // namespace

int unit_count(int n) {
  if (!in_range(n)) return 0;
  int phi = 1;
  while (n > 1) {
    int p = smallest_factor[n], power = 1;
    for (n /= p; n % p == 0; n /= p) power *= p;
    phi *= power * (p - 1);
  }
  return phi;
}

int maximal_order(int n) {
  if (!in_range(n)) return 0;
  int exponent = 1;
  while (n > 1) {
    int p = smallest_factor[n], k = 1, power = 1;
    for (n /= p; n % p == 0; n /= p) {
      power *= p;
      ++k;
    }
    // U(p^k) is cyclic of order p^(k-1)(p-1), except U(2^k) for k >= 3, whose exponent is
    // half its order.
    int order = power * (p - 1);
    if (p == 2 && k >= 3) order /= 2;
    exponent = std::lcm(exponent, order);
  }
  return exponent;
}

void run(console::Writer& out, const console::Pause& pause) {
  modarith::sieve_list(prime_list, prime_count, sieve_limit);
  out << "\n*** Nombre de premiers =" << prime_count << " \n";
  for (int k = 0; k < prime_count; ++k) out << prime_list[k] << ' ';
  prime_list[prime_count] = sieve_limit;
  out.line("\n*****");

  int count = 0;
  for (int i = 1; i < prime_count; ++i)
    for (int m = prime_list[i] + 1; m < prime_list[i + 1]; ++m) nonprime_list[count++] = m;
  nonprime_count = count;
  out << "Nombre de non premiers = " << nonprime_count << " \n";
  for (int k = 0; k < nonprime_count; ++k) out << ' ' << nonprime_list[k];

  int record = 1;
  for (int p = window_first; p <= window_last; ++p) {
    int n = nonprime_list[p];
    int phi = unit_count(n);
    out << "\nnombre d elements de U(" << n << ") : " << phi << "  ";
    int order = maximal_order(n);
    if (phi > order) {
      int q = phi / order;
      out << " ordremaximal : " << order << "   q=" << q;
      if (q > record) {
        record = q;
        out << " *****";
        pause();
      }
    }
  }
  out << "\n\n **********  " << record << " *********";
  pause();
}

}  // namespace noncyclic_scan
