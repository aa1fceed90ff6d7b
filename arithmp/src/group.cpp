// φ, λ, orders and the structure of U(n) at any size, in the shape of the 64-bit routines; see
// arithmp/group.hpp.
#include "arithmp/group.hpp"

#include <algorithm>

#include "arith64/factor.hpp"
#include "group_detail.hpp"

namespace arithmp {
namespace detail {

void lcm_into(Factorization& f, const PrimeFactor& q) {
  auto it = std::lower_bound(f.primes.begin(), f.primes.end(), q.p,
                             [](const PrimeFactor& x, const Int& p) { return x.p < p; });
  if (it != f.primes.end() && it->p == q.p) {
    it->e = std::max(it->e, q.e);
    if (q.status == Primality::probable) it->status = q.status;
  } else {
    f.primes.insert(it, q);
  }
}

void multiply_into(Factorization& f, const PrimeFactor& q) {
  auto it = std::lower_bound(f.primes.begin(), f.primes.end(), q.p,
                             [](const PrimeFactor& x, const Int& p) { return x.p < p; });
  if (it != f.primes.end() && it->p == q.p) {
    it->e += q.e;
    if (q.status == Primality::probable) it->status = q.status;
  } else {
    f.primes.insert(it, q);
  }
}

Int power(const Int& p, unsigned e) {
  Int r;
  mpz_pow_ui(r.get_mpz_t(), p.get_mpz_t(), e);
  return r;
}

Int lift(const Int& y, const Int& pe, const Int& rest) {
  // x = 1 + rest·t with rest·t ≡ y − 1 (mod pe).
  Int t;
  mpz_invert(t.get_mpz_t(), rest.get_mpz_t(), pe.get_mpz_t());
  t = (y - 1) * t % pe;
  if (t < 0) t += pe;
  return 1 + rest * t;
}

}  // namespace detail

namespace {

using detail::power;

// An element of the cyclic U(p^e) of order exactly r^a, r^a ‖ m = |U(p^e)|: x^(m/r^a) for the
// first unit x that gives one.
Int element_of_prime_power_order(const Int& pe, const Int& m, const Int& r, unsigned a) {
  const Int cofactor = m / power(r, a);
  const Int below = power(r, a - 1);
  Int y, z;
  for (unsigned long x = 2;; ++x) {
    if (mpz_gcd_ui(nullptr, pe.get_mpz_t(), x) != 1) continue;
    const Int base(x);
    mpz_powm(y.get_mpz_t(), base.get_mpz_t(), cofactor.get_mpz_t(), pe.get_mpz_t());
    mpz_powm(z.get_mpz_t(), y.get_mpz_t(), below.get_mpz_t(), pe.get_mpz_t());
    if (z != 1) return y;
  }
}

// λ(p^e) for one prime power.
Int lambda_of(const PrimeFactor& pp) {
  if (pp.p == 2) return power(2, pp.e <= 2 ? pp.e - 1 : pp.e - 2);
  return power(pp.p, pp.e - 1) * (pp.p - 1);
}

// The factorisation of |U(p^e)| = p^(e-1)(p - 1), p odd.
Factorization cyclic_order_factors(const PrimeFactor& pp, const Factorization& p_minus_1) {
  Factorization f = p_minus_1;
  if (pp.e > 1) detail::multiply_into(f, {pp.p, pp.e - 1, pp.status});
  return f;
}

}  // namespace

Int phi(const Factorization& fn) {
  Int result = 1;
  for (const PrimeFactor& pp : fn.primes) result *= power(pp.p, pp.e - 1) * (pp.p - 1);
  return result;
}

Int carmichael_lambda(const Factorization& fn) {
  Int result = 1;
  for (const PrimeFactor& pp : fn.primes) {
    const Int l = lambda_of(pp);
    mpz_lcm(result.get_mpz_t(), result.get_mpz_t(), l.get_mpz_t());
  }
  return result;
}

UnitFactors factor_units(const Factorization& fn, const FactorOptions& options) {
  UnitFactors u;
  for (const PrimeFactor& pp : fn.primes) {
    const Int m = pp.p - 1;
    Factorization f;
    if (fits_u64(m)) {
      for (const arith64::PrimePower& q : arith64::factor(to_u64(m)))
        f.primes.push_back({from_u64(q.p), q.e, Primality::proved});
    } else {
      f = factor(m, options);
      if (!f.complete() && u.unfactored == 0) u.unfactored = m;
    }
    u.p_minus_1.push_back(std::move(f));
  }
  return u;
}

Factorization factor_carmichael_lambda(const Factorization& fn, const UnitFactors& units) {
  Factorization fl;
  for (std::size_t i = 0; i < fn.primes.size(); ++i) {
    const PrimeFactor& pp = fn.primes[i];
    if (pp.p == 2) {
      if (pp.e >= 2) detail::lcm_into(fl, {Int(2), pp.e == 2 ? 1 : pp.e - 2, Primality::proved});
      continue;
    }
    for (const PrimeFactor& q : units.p_minus_1[i].primes) detail::lcm_into(fl, q);
    if (pp.e > 1) detail::lcm_into(fl, {pp.p, pp.e - 1, pp.status});
  }
  return fl;
}

Factorization factor_phi(const Factorization& fn, const UnitFactors& units) {
  Factorization f;
  for (std::size_t i = 0; i < fn.primes.size(); ++i) {
    const PrimeFactor& pp = fn.primes[i];
    if (pp.e > 1) detail::multiply_into(f, {pp.p, pp.e - 1, pp.status});
    if (pp.p == 2) continue;
    for (const PrimeFactor& q : units.p_minus_1[i].primes) detail::multiply_into(f, q);
  }
  return f;
}

Int order_from_exponent(const Int& a, const Int& n, const Int& k, const Factorization& fk,
                        OrderSteps* steps) {
  if (n < 1) return 0;
  if (n == 1) return 1;
  Int x = a % n;
  if (x < 0) x += n;
  Int g;
  mpz_gcd(g.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t());
  if (g != 1) return 0;
  Int result = k, exponent, value;
  for (const PrimeFactor& q : fk.primes) {
    for (unsigned i = 0; i < q.e; ++i) {
      mpz_divexact(exponent.get_mpz_t(), result.get_mpz_t(), q.p.get_mpz_t());
      mpz_powm(value.get_mpz_t(), x.get_mpz_t(), exponent.get_mpz_t(), n.get_mpz_t());
      if (value != 1) {
        if (steps) steps->on_kept(q.p, result, value);
        break;
      }
      if (steps) steps->on_removed(q.p, result, exponent);
      result.swap(exponent);
    }
  }
  return result;
}

Int order(const Int& a, const Int& n, const Factorization& fn, const Factorization& fl,
          OrderSteps* steps) {
  if (n < 1) return 0;
  if (n == 1) return 1;
  Int g, x = a % n;
  if (x < 0) x += n;
  mpz_gcd(g.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t());
  if (g != 1) return 0;
  const Int lambda = carmichael_lambda(fn);
  if (steps) steps->on_lambda(lambda, fl);
  return order_from_exponent(x, n, lambda, fl, steps);
}

bool is_cyclic(const Int& n, const Factorization& fn) {
  if (n == 1 || n == 2 || n == 4) return true;
  std::size_t odd = 0;
  for (const PrimeFactor& pp : fn.primes) {
    if (pp.p == 2 && pp.e > 1) return false;
    if (pp.p != 2) ++odd;
  }
  return odd == 1;
}

Structure structure(const Int& n, const Factorization& fn, const UnitFactors& units) {
  Structure s;
  if (n < 1 || !fn.complete() || !units.complete() || units.p_minus_1.size() != fn.primes.size())
    return s;
  s.phi = phi(fn);
  s.lambda = carmichael_lambda(fn);
  if (n <= 2) return s;

  struct Part {
    unsigned a;
    Int element;
  };
  struct PrimeParts {
    Int r;
    std::vector<Part> parts;
  };
  std::vector<PrimeParts> by_prime;
  auto add_part = [&](const Int& r, unsigned a, Int element) {
    auto it = std::find_if(by_prime.begin(), by_prime.end(),
                           [&r](const PrimeParts& pp) { return pp.r == r; });
    if (it == by_prime.end()) {
      by_prime.push_back({r, {}});
      it = by_prime.end() - 1;
    }
    it->parts.push_back({a, std::move(element)});
  };

  for (std::size_t i = 0; i < fn.primes.size(); ++i) {
    const PrimeFactor& pp = fn.primes[i];
    const Int pe = power(pp.p, pp.e);
    const Int rest = n / pe;
    auto lift = [&](const Int& y) { return detail::lift(y, pe, rest); };
    if (pp.p == 2) {
      if (pp.e == 2) add_part(2, 1, lift(3));
      if (pp.e >= 3) {
        add_part(2, 1, lift(pe - 1));
        add_part(2, pp.e >= 4 ? pp.e - 2 : 1, lift(5));
      }
      continue;
    }
    const Int m = power(pp.p, pp.e - 1) * (pp.p - 1);
    for (const PrimeFactor& r : cyclic_order_factors(pp, units.p_minus_1[i]).primes)
      add_part(r.p, r.e, lift(element_of_prime_power_order(pe, m, r.p, r.e)));
  }

  std::size_t k = 0;
  for (PrimeParts& pp : by_prime) {
    std::sort(pp.parts.begin(), pp.parts.end(),
              [](const Part& x, const Part& y) { return x.a > y.a; });
    k = std::max(k, pp.parts.size());
  }
  s.invariants.assign(k, Int(1));
  s.elements.assign(k, Int(1));
  for (const PrimeParts& pp : by_prime) {
    for (std::size_t j = 0; j < pp.parts.size(); ++j) {
      const std::size_t index = k - 1 - j;
      s.invariants[index] *= power(pp.r, pp.parts[j].a);
      s.elements[index] = s.elements[index] * pp.parts[j].element % n;
    }
  }
  return s;
}

}  // namespace arithmp
