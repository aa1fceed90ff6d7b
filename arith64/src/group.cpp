// φ, λ and orders from the factorisation; the structure from generators of the cyclic U(p^e)
// lifted to U(n) by the Chinese remainder theorem; see arith64/group.hpp.
#include "arith64/group.hpp"

#include <numeric>

#include "arith64/group_generic.hpp"
#include "arith64/integer.hpp"
#include "ring.hpp"
#include "unit_factors.hpp"

namespace arith64 {
// Multiplies p^(e-1)·(p-1) over the prime powers: 12 = 2^2·3 gives 2·2 = 4, and an empty list
// gives 1.
u64 phi(const Factorization& fn) {
  u64 result = 1;
  for (const PrimePower& pp : fn) result *= int_pow(pp.p, pp.e - 1) * (pp.p - 1);
  return result;
}

u64 carmichael_lambda(const Factorization& fn) {
  u64 result = 1;
  for (const PrimePower& pp : fn) {
    u64 l;
    if (pp.p == 2) {
      // From 2^3 on U(2^e) is not cyclic and its exponent is half its order: 2, 4, 8, 16 give 1,
      // 2, 2, 4.
      l = pp.e <= 2 ? int_pow(2, pp.e - 1) : int_pow(2, pp.e - 2);
    } else {
      l = int_pow(pp.p, pp.e - 1) * (pp.p - 1);
    }
    // The lcm divides φ(n) < 2^64, so dividing first never overflows.
    result = result / std::gcd(result, l) * l;
  }
  return result;
}

Factorization factor_carmichael_lambda(const Factorization& fn) {
  Factorization fl;
  for (const PrimePower& pp : fn) {
    if (pp.p == 2) {
      // A single factor 2 adds nothing, since U(2) is trivial; the exponents must match those in
      // carmichael_lambda, as order() passes both results on together.
      if (pp.e >= 2) detail::lcm_into(fl, 2, pp.e == 2 ? 1 : pp.e - 2);
      continue;
    }
    for (const PrimePower& q : factor(pp.p - 1)) detail::lcm_into(fl, q.p, q.e);
    if (pp.e > 1) detail::lcm_into(fl, pp.p, pp.e - 1);
  }
  return fl;
}

// Needs a^k ≡ 1 (mod n) and fk the factorisation of k; primes are divided out of k while the power
// stays 1. For a = 2, n = 7, k = 6: 2^3 ≡ 1 removes 2, 2^1 ≠ 1 keeps 3, so the order is 3. A
// non-unit gives 0.
u64 order_from_exponent(u64 a, u64 n, u64 k, const Factorization& fk, OrderSteps* steps) {
  if (n == 0) return 0;
  if (n == 1) return 1;
  a %= n;
  if (std::gcd(a, n) != 1) return 0;
  const detail::Ring ring(n);
  const u64 x = ring.to(a);
  for (const PrimePower& q : fk) {
    for (unsigned i = 0; i < q.e; ++i) {
      u64 value = ring.pow(x, k / q.p);
      if (value != ring.one()) {
        if (steps) steps->on_kept(q.p, k, ring.from(value));
        // The order now contains the full power of q left in k, so further divisions by q would
        // fail too.
        break;
      }
      if (steps) steps->on_removed(q.p, k, k / q.p);
      k /= q.p;
    }
  }
  return k;
}

u64 order(u64 a, u64 n, const Factorization& fn, OrderSteps* steps) {
  if (n == 0) return 0;
  if (n == 1) return 1;
  if (std::gcd(a % n, n) != 1) return 0;
  const u64 lambda = carmichael_lambda(fn);
  const Factorization fl = factor_carmichael_lambda(fn);
  if (steps) steps->on_lambda(lambda, fl);
  return order_from_exponent(a, n, lambda, fl, steps);
}

// True for 1, 2, 4, p^e and 2p^e with p odd; a factor 4 or a second odd prime rules it out.
bool is_cyclic(u64 n, const Factorization& fn) {
  if (n == 1 || n == 2 || n == 4) return true;
  std::size_t odd = 0;
  for (const PrimePower& pp : fn) {
    if (pp.p == 2 && pp.e > 1) return false;
    if (pp.p != 2) ++odd;
  }
  return odd == 1;
}

Structure structure(u64 n, const Factorization& fn) {
  Structure s;
  s.phi = phi(fn);
  s.lambda = carmichael_lambda(fn);
  if (n <= 2) return s;
  // U(p^e) is cyclic of order p^(e-1)(p - 1).
  const auto cyclic_factors = [&fn](std::size_t i) {
    Factorization fm = factor(fn[i].p - 1);
    if (fn[i].e > 1) detail::lcm_into(fm, fn[i].p, fn[i].e - 1);
    return fm;
  };
  group::invariants(n, fn, cyclic_factors, s.invariants, s.elements);
  return s;
}

}  // namespace arith64
