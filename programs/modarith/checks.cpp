#include "checks.hpp"

#include <numeric>

#include "arith64/prime.hpp"

namespace explorer {

namespace {

// a·b mod n for a, b < n: the 128-bit product divided by n. On x86-64 the processor's own
// 128-by-64 division, which the quotient's bound (a·b < n·2^64) makes safe; elsewhere mul_mod.
inline u64 product_mod(u64 a, u64 b, u64 n) {
#if defined(__x86_64__)
  u64 low, high, quotient, remainder;
  __asm__("mulq %3" : "=a"(low), "=d"(high) : "a"(a), "rm"(b) : "cc");
  __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(n) : "cc");
  (void)quotient;
  return remainder;
#else
  return arith64::mul_mod(a, b, n);
#endif
}

}  // namespace

u64 plain_pow(u64 a, u64 e, u64 n) {
  u64 result = 1 % n, base = a % n;
  for (; e != 0; e >>= 1) {
    if (e & 1) result = product_mod(result, base, n);
    base = product_mod(base, base, n);
  }
  return result;
}

bool check_factorization(u64 n, const Factorization& f) {
  if (n == 0) return false;
  u128 product = 1;
  u64 previous = 1;
  for (const arith64::PrimePower& pp : f) {
    if (pp.p <= previous || pp.e == 0 || !arith64::is_prime(pp.p)) return false;
    previous = pp.p;
    for (unsigned i = 0; i < pp.e; ++i) {
      product *= pp.p;
      if (product > n) return false;
    }
  }
  return product == n;
}

Factorization divisor_factorization(u64 k, const Factorization& hint) {
  Factorization fk;
  u64 rest = k;
  for (const arith64::PrimePower& pp : hint) {
    if (pp.p < 2 || rest % pp.p != 0) continue;
    unsigned e = 0;
    while (rest % pp.p == 0) rest /= pp.p, ++e;
    fk.push_back({pp.p, e});
  }
  if (rest != 1 && k != 0) return arith64::factor(k);
  return fk;
}

u64 phi_formula(const Factorization& fn) {
  u64 phi = 1;
  for (const arith64::PrimePower& pp : fn) {
    phi *= pp.p - 1;
    for (unsigned i = 1; i < pp.e; ++i) phi *= pp.p;
  }
  return phi;
}

u64 lambda_formula(const Factorization& fn) {
  u64 lambda = 1;
  for (const arith64::PrimePower& pp : fn) {
    u64 l = pp.p - 1;
    for (unsigned i = 1; i < pp.e; ++i) l *= pp.p;
    if (pp.p == 2 && pp.e >= 3) l /= 2;
    lambda = lambda / std::gcd(lambda, l) * l;
  }
  return lambda;
}

namespace {

// out[i] = x^(q[0] · … · q[r−1] / q[i]) for every i, in about log(r) powers per prime rather
// than one power per prime: each half's values need x raised by the other half's primes.
void all_but_one(u64 x, const u64* q, std::size_t r, u64 n, u64* out) {
  if (r == 1) {
    out[0] = x;
    return;
  }
  std::size_t half = r / 2;
  u64 left = x, right = x;
  for (std::size_t i = half; i < r; ++i) left = plain_pow(left, q[i], n);
  for (std::size_t i = 0; i < half; ++i) right = plain_pow(right, q[i], n);
  all_but_one(left, q, half, n, out);
  all_but_one(right, q + half, r - half, n, out + half);
}

}  // namespace

OrderCheck check_order(u64 a, u64 n, u64 k, const Factorization& fk) {
  OrderCheck c;
  if (k == 0 || n < 2 || !check_factorization(k, fk)) return c;
  // With rad = the product of k's primes, a^(k/q) = (a^(k/rad))^(rad/q).
  u64 rad = 1;
  std::vector<u64> primes;
  for (const arith64::PrimePower& pp : fk) {
    rad *= pp.p;
    primes.push_back(pp.p);
  }
  const u64 base = plain_pow(a, k / rad, n);
  std::vector<u64> values(primes.size());
  if (!primes.empty()) all_but_one(base, primes.data(), primes.size(), n, values.data());
  c.power = primes.empty() ? base : plain_pow(values[0], primes[0], n);
  bool ok = c.power == 1;
  for (std::size_t i = 0; i < primes.size(); ++i) {
    c.reduced.push_back({primes[i], k / primes[i], values[i]});
    ok = ok && values[i] != 1;
  }
  c.ok = ok;
  return c;
}

StructureCheck check_structure(u64 n, const Factorization& fn, const arith64::Structure& s,
                               const Factorization& fl) {
  StructureCheck c;
  c.phi = phi_formula(fn);
  c.lambda = lambda_formula(fn);
  bool ok = s.elements.size() == s.invariants.size();
  c.chain = true;
  for (std::size_t i = 0; ok && i < s.invariants.size(); ++i) {
    u64 d = s.invariants[i];
    if (d < 2 || (i + 1 < s.invariants.size() && s.invariants[i + 1] % d != 0)) c.chain = false;
    // The product stays below 2^128: it is at most φ < 2^64 before each step.
    c.product *= d;
    if (c.product > c.phi) ok = false;
    c.elements.push_back(check_order(s.elements[i], n, d, divisor_factorization(d, fl)));
    ok = ok && c.elements.back().ok;
  }
  u64 top = s.invariants.empty() ? 1 : s.invariants.back();
  c.ok = ok && c.chain && c.product == c.phi && s.phi == c.phi && s.lambda == c.lambda &&
         top == c.lambda;
  return c;
}

SymbolCheck check_symbol(SignedValue a, u64 n, const Factorization& fn, int symbol) {
  SymbolCheck c;
  if (n == 0 || !check_factorization(n, fn)) return c;
  // A mod m in 0 … m − 1, whatever the sign of A.
  auto residue = [&](u64 m) {
    const u64 r = a.magnitude % m;
    return a.negative && r != 0 ? m - r : r;
  };
  int value = 1;
  for (const arith64::PrimePower& pp : fn) {
    SymbolCheck::Prime prime{pp, 0, 0, 0};
    if (pp.p == 2) {
      prime.residue = residue(8);
      prime.symbol = prime.residue % 2 == 0 ? 0 : prime.residue == 1 || prime.residue == 7 ? 1 : -1;
    } else {
      prime.residue = residue(pp.p);
      prime.power = plain_pow(prime.residue, (pp.p - 1) / 2, pp.p);
      prime.symbol = prime.power == 1 ? 1 : prime.power == pp.p - 1 ? -1 : 0;
      if (prime.power > 1 && prime.power < pp.p - 1) return c;  // no prime would give this
    }
    for (unsigned i = 0; i < pp.e; ++i) value *= prime.symbol;
    c.primes.push_back(prime);
  }
  c.value = value;
  c.ok = value == symbol;
  return c;
}

}  // namespace explorer
