// φ, λ, orders and the structure of U(n) at any size, in the shape of the 64-bit routines; see
// arithmp/group.hpp.
#include "arithmp/group.hpp"

#include <algorithm>

#include "arith64/factor.hpp"
#include "arith64/group_generic.hpp"
#include "group_detail.hpp"
#include "root_ops.hpp"

namespace arithmp {
namespace detail {

// Keeps f.primes sorted by prime with one entry per prime, which the binary search relies on. A
// prime already present takes the larger exponent, so 2^1 merged with 2^3 gives 2^3; a new one
// goes in at its sorted place.
void lcm_into(Factorization& f, const PrimeFactor& q) {
  auto it = std::lower_bound(f.primes.begin(), f.primes.end(), q.p,
                             [](const PrimeFactor& x, const Int& p) { return x.p < p; });
  if (it != f.primes.end() && it->p == q.p) {
    it->e = std::max(it->e, q.e);
    // One probable source is enough to make the merged entry probable; a proved q never upgrades
    // it.
    if (q.status == Primality::probable) it->status = q.status;
  } else {
    f.primes.insert(it, q);
  }
}

// Same sorted-list rule as lcm_into, but exponents add: 2^1 times 2^3 gives 2^4.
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

}  // namespace detail

namespace {

using detail::power;

// λ(p^e) for one prime power.
Int lambda_of(const PrimeFactor& pp) {
  // U(2^e) is not cyclic from e = 3 on, so λ is half of φ there: e = 1, 2, 3, 4 give 1, 2, 2, 4.
  if (pp.p == 2) return power(2, pp.e <= 2 ? pp.e - 1 : pp.e - 2);
  return power(pp.p, pp.e - 1) * (pp.p - 1);
}

// The factorisation of |U(p^e)| = p^(e-1)(p - 1), p odd.
Factorization cyclic_order_factors(const PrimeFactor& pp, const Factorization& p_minus_1) {
  Factorization f = p_minus_1;
  // p does not divide p - 1, so this adds a new entry. For 7^2, 2·3 becomes 2·3·7 = 42.
  if (pp.e > 1) detail::multiply_into(f, {pp.p, pp.e - 1, pp.status});
  return f;
}

}  // namespace

// Reads only fn.primes, so fn must be complete for the result to be φ(n). For 12 = 2^2·3 it is 2·2
// = 4.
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

// Entry i of p_minus_1 belongs to fn.primes[i]. The entry for p = 2 is pushed too, because later
// functions index both lists together.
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
      // Keeps the first p - 1 that did not split completely; later ones do not replace it.
      if (!f.complete() && u.unfactored == 0) u.unfactored = m;
    }
    u.p_minus_1.push_back(std::move(f));
  }
  return u;
}

// Must describe the same number as carmichael_lambda, since order divides that value by these
// primes. For 63 = 3^2·7, the parts 2·3 and 2·3 merge to 6, while factor_phi gives 2^2·3^2 = 36.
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

// Needs a^k = 1 mod n and fk as the factorisation of k. Starting from k, it strips each prime
// while the power stays 1. For a = 2, n = 7, k = 6: 2^3 = 1 removes the 2, then 2^1 ≠ 1 keeps the
// 3, so the order is 3. Returns 0 when n < 1 or a is not a unit.
Int order_from_exponent(const Int& a, const Int& n, const Int& k, const Factorization& fk,
                        OrderSteps* steps) {
  if (n < 1) return 0;
  if (n == 1) return 1;
  Int x = a % n;
  // The remainder takes the sign of a, so -3 mod 7 arrives as -3 and becomes 4.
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
        // If dividing by q once breaks the power, dividing by more copies of q would too.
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
  // λ(n) is a valid starting exponent because every unit raised to it gives 1.
  return order_from_exponent(x, n, lambda, fl, steps);
}

bool is_cyclic(const Int& n, const Factorization& fn) {
  // 4 must be accepted here, as the loop rejects any higher power of 2.
  if (n == 1 || n == 2 || n == 4) return true;
  std::size_t odd = 0;
  for (const PrimeFactor& pp : fn.primes) {
    if (pp.p == 2 && pp.e > 1) return false;
    if (pp.p != 2) ++odd;
  }
  // One odd prime, with at most a single 2, passes: 18 = 2·3^2 is cyclic, 15 is not.
  return odd == 1;
}

Structure structure(const Int& n, const Factorization& fn, const UnitFactors& units) {
  Structure s;
  // The size check protects the indexing by i below; on failure the result stays
  // default-constructed.
  if (n < 1 || !fn.complete() || !units.complete() || units.p_minus_1.size() != fn.primes.size())
    return s;
  s.phi = phi(fn);
  s.lambda = carmichael_lambda(fn);
  // U(1) and U(2) are trivial, so φ = λ = 1 and there are no invariants to compute.
  if (n <= 2) return s;
  const auto cyclic_factors = [&](std::size_t i) {
    return cyclic_order_factors(fn.primes[i], units.p_minus_1[i]).primes;
  };
  arith64::group::invariants(n, fn.primes, cyclic_factors, s.invariants, s.elements);
  return s;
}

}  // namespace arithmp
