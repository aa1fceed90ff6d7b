/*
 * Recomputes by plain loops what the program's routines work out, down to the exact text of a run.
 * build_steps feeds step_text, block_text adds the result line, and run_text joins ten such blocks
 * for drawn primes.
 */
#include "reference.hpp"

#include <cstdlib>

namespace reference {

// Needs count >= 1: the result starts at a, so a count of 0 would also give a.
int int_power(int a, int count) {
  int result = a;
  for (int i = 2; i <= count; ++i) result *= a;
  return result;
}

void factorize(FactorTables& tables, int n) {
  int m = n, d = 2, k = 0;
  // For n = 0 or 1 the loop is skipped and the count becomes 0.
  while (m > 1) {
    int e = 0;
    while (m % d == 0) {
      m /= d;
      ++e;
    }
    if (e > 0) {
      tables.prime[k] = d;
      tables.exponent[k] = e;
      ++k;
    }
    ++d;
  }
  tables.count[n] = k;
  for (int i = 0; i < tables.count[n]; ++i)
    tables.power[i] = int_power(tables.prime[i], tables.exponent[i]);
}

int reduce(int value, int p) {
  // Shifting by one keeps multiples of p at p: with p = 7, 14 gives 13 % 7 + 1 = 7 and 15 gives 1.
  return (value - 1) % p + 1;
}

namespace {

struct Factor {
  int q, prime_power;
};

std::vector<Factor> factors(int n) {
  std::vector<Factor> result;
  for (int d = 2; n > 1; ++d) {
    if (n % d != 0) continue;
    int prime_power = 1;
    while (n % d == 0) {
      n /= d;
      prime_power *= d;
    }
    result.push_back({d, prime_power});
  }
  return result;
}

}  // namespace

std::vector<Step> build_steps(int p, int& root) {
  std::vector<Step> steps;
  int g = 1;
  for (const Factor& f : factors(p - 1)) {
    for (int c = 2; c < p; ++c) {
      int d = 1;
      // For p = 13 and the factor 2^2, c = 2 gives d = 2^3 = 8 and e = 8^2 = 12 mod 13, so it is
      // accepted.
      for (int i = 1; i <= (p - 1) / f.prime_power; ++i) d = reduce(d * c, p);
      int e = d;
      for (int i = 2; i <= f.prime_power / f.q; ++i) e = reduce(e * d, p);
      if (e != 1) {
        g = reduce(g * d, p);
        steps.push_back({c, d, e, g});
        break;
      }
    }
  }
  root = g;
  return steps;
}

std::string step_text(const std::vector<Step>& steps) {
  std::string text;
  for (const Step& s : steps) {
    text += "\n (x= " + std::to_string(s.c) + "  " + std::to_string(s.d) + " " +
            std::to_string(s.e) + " " + std::to_string(s.g) + ") ";
  }
  return text;
}

std::string block_text(int p) {
  int root = 0;
  std::string steps = step_text(build_steps(p, root));
  return steps + "\n ** Un generateur de U(" + std::to_string(p) + ") est " + std::to_string(root) +
         " **\n";
}

// Stops at the first power equal to 1: for a = 2, p = 7 and q = 2 the powers 2, 4, 1 give 0. With
// p = 2 there is no q, so the answer is 1.
int verify(int a, int p) {
  for (const Factor& f : factors(p - 1)) {
    int b = 1;
    for (int j = 1; j <= (p - 1) / f.q; ++j) {
      b = reduce(b * a, p);
      if (b == 1) return 0;
    }
  }
  return 1;
}

int order(int a, int p) {
  int k = 1;
  // Ends only if some power reaches 1, hence the need for a unit.
  for (int v = a % p; v != 1; ++k) v = v * a % p;
  return k;
}

std::string run_text(unsigned seed) {
  std::srand(seed);
  std::string text;
  for (int block = 0; block < 10; ++block) {
    int p = 0;
    do {
      // Must stay the same expression as the program's draw, with rejected numbers using up a draw
      // too, or the two sequences part.
      p = 20000 + std::rand() % 20000;
    } while (!is_prime(p));
    text += block_text(p);
  }
  return text;
}

}  // namespace reference
