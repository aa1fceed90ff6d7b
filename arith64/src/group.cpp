// φ, λ and orders from the factorisation; the structure from generators of the cyclic U(p^e)
// lifted to U(n) by the Chinese remainder theorem; see arith64/group.hpp.
#include "arith64/group.hpp"

#include <algorithm>
#include <numeric>

#include "arith64/integer.hpp"
#include "ring.hpp"
#include "unit_factors.hpp"

namespace arith64 {
namespace {

// An element of U(p^e) of order exactly r^a, where r^a ‖ m = |U(p^e)| (cyclic): x^(m/r^a) for the
// first unit x that gives one; a generator x, below p^e, always does.
u64 element_of_prime_power_order(u64 pe, u64 m, u64 r, unsigned a) {
  const detail::Ring ring(pe);
  u64 cofactor = m / int_pow(r, a);
  u64 below = int_pow(r, a - 1);
  for (u64 x = 2;; ++x) {
    if (std::gcd(x, pe) != 1) continue;
    u64 y = ring.pow(ring.to(x), cofactor);
    if (ring.pow(y, below) != ring.one()) return ring.from(y);
  }
}

}  // namespace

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
      if (pp.e >= 2) detail::lcm_into(fl, 2, pp.e == 2 ? 1 : pp.e - 2);
      continue;
    }
    for (const PrimePower& q : factor(pp.p - 1)) detail::lcm_into(fl, q.p, q.e);
    if (pp.e > 1) detail::lcm_into(fl, pp.p, pp.e - 1);
  }
  return fl;
}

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

  // For each prime r, the r-parts of the cyclic factors: (a, element of order r^a modulo n).
  struct Part {
    unsigned a;
    u64 element;
  };
  struct PrimeParts {
    u64 r;
    std::vector<Part> parts;
  };
  std::vector<PrimeParts> by_prime;
  auto add_part = [&](u64 r, unsigned a, u64 element) {
    auto it = std::find_if(by_prime.begin(), by_prime.end(),
                           [r](const PrimeParts& pp) { return pp.r == r; });
    if (it == by_prime.end()) {
      by_prime.push_back({r, {}});
      it = by_prime.end() - 1;
    }
    it->parts.push_back({a, element});
  };

  for (const PrimePower& pp : fn) {
    const u64 pe = int_pow(pp.p, pp.e);
    const u64 rest = n / pe;
    // x modulo n with x ≡ y (mod p^e) and x ≡ 1 modulo the other prime powers.
    auto lift = [&](u64 y) {
      const Congruence both[] = {{y, pe}, {1, rest}};
      return crt(both).x;
    };
    if (pp.p == 2) {
      if (pp.e == 2) add_part(2, 1, lift(3));
      if (pp.e >= 3) {
        add_part(2, 1, lift(pe - 1));
        if (pp.e >= 4)
          add_part(2, pp.e - 2, lift(5));
        else
          add_part(2, 1, lift(5));
      }
      continue;
    }
    // U(p^e) is cyclic of order p^(e-1)(p - 1).
    const u64 m = int_pow(pp.p, pp.e - 1) * (pp.p - 1);
    Factorization fm = factor(pp.p - 1);
    if (pp.e > 1) detail::lcm_into(fm, pp.p, pp.e - 1);
    for (const PrimePower& r : fm) {
      add_part(r.p, r.e, lift(element_of_prime_power_order(pe, m, r.p, r.e)));
    }
  }

  // Sorting each prime's parts by decreasing exponent, the j-th invariant factor from the top
  // is the product of the j-th parts.
  std::size_t k = 0;
  for (PrimeParts& pp : by_prime) {
    std::sort(pp.parts.begin(), pp.parts.end(),
              [](const Part& x, const Part& y) { return x.a > y.a; });
    k = std::max(k, pp.parts.size());
  }
  s.invariants.assign(k, 1);
  s.elements.assign(k, 1);
  for (const PrimeParts& pp : by_prime) {
    for (std::size_t j = 0; j < pp.parts.size(); ++j) {
      std::size_t index = k - 1 - j;
      s.invariants[index] *= int_pow(pp.r, pp.parts[j].a);
      s.elements[index] = mul_mod(s.elements[index], pp.parts[j].element, n);
    }
  }
  return s;
}

}  // namespace arith64
