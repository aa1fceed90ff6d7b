// The structure of U(n) written once for any integer type T with the operations of RootOps<T>
// (modroots_generic.hpp): the 64-bit words here, arithmp's integers of any size there. Each
// cyclic U(p^e) (and C(2) × C(2^(e-2)) for 2^e, e >= 3) gives, for each prime r of its order, an
// element of order r^a, lifted to U(n) by the Chinese remainder theorem; sorted by order, the
// r-parts make up one element of each invariant factor. Include it only from the files that
// instantiate it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "arith64/modroots_generic.hpp"

namespace arith64::group {

// The x modulo pe·rest with x ≡ y (mod pe) and x ≡ 1 (mod rest), for coprime pe >= 2 and
// rest >= 1 and y < pe: x = 1 + rest·t, rest·t ≡ y − 1 (mod pe), so x < pe·rest.
template <class T>
T lift(const T& y, const T& pe, const T& rest) {
  using O = RootOps<T>;
  const T t = O::mul(O::sub(y, T(1), pe), O::inv(rest, pe), pe);
  return T(1) + rest * t;
}

// An element of the cyclic U(p^e) of order exactly r^a, r^a ‖ m = |U(p^e)|, p odd: x^(m/r^a)
// for the first unit x = 2, 3, … that gives one; a generator x, below p^e, always does.
template <class T>
T element_of_prime_power_order(const T& p, const T& pe, const T& m, const T& r, unsigned a) {
  using O = RootOps<T>;
  const T cofactor = m / O::power(r, a);
  const T below = O::power(r, a - 1);
  for (T x = 2;; ++x) {
    if (x >= p && x % p == 0) continue;  // the units of U(p^e); no division below p
    T y = O::pow(x, cofactor, pe);
    if (O::pow(y, below, pe) != 1) return y;
  }
}

// The invariant factors d1 | d2 | … | dk of U(n) and an element of each order, for n >= 3 with
// its prime powers primes (items .p, .e, increasing p); cyclic_factors(i) gives the
// factorisation of |U(p^e)| = p^(e-1)(p - 1) for the i-th prime when it is odd (items .p, .e,
// increasing p).
template <class T, class Primes, class CyclicFactors>
void invariants(const T& n, const Primes& primes, const CyclicFactors& cyclic_factors,
                std::vector<T>& invariant_factors, std::vector<T>& elements) {
  using O = RootOps<T>;
  // For each prime r, the r-parts of the cyclic factors: (a, element of order r^a modulo n).
  struct Part {
    unsigned a;
    T element;
  };
  struct PrimeParts {
    T r;
    std::vector<Part> parts;
  };
  std::vector<PrimeParts> by_prime;
  auto add_part = [&](const T& r, unsigned a, T element) {
    auto it = std::find_if(by_prime.begin(), by_prime.end(),
                           [&r](const PrimeParts& pp) { return pp.r == r; });
    if (it == by_prime.end()) {
      by_prime.push_back({r, {}});
      it = by_prime.end() - 1;
    }
    it->parts.push_back({a, std::move(element)});
  };

  std::size_t i = 0;
  for (const auto& pp : primes) {
    const T p = pp.p;
    const T pe = O::power(p, pp.e);
    const T rest = n / pe;
    if (p == 2) {
      if (pp.e == 2) add_part(T(2), 1, lift(T(3), pe, rest));
      if (pp.e >= 3) {
        add_part(T(2), 1, lift(T(pe - 1), pe, rest));
        add_part(T(2), pp.e >= 4 ? pp.e - 2 : 1, lift(T(5), pe, rest));
      }
    } else {
      const T m = O::power(p, pp.e - 1) * (p - 1);
      for (const auto& r : cyclic_factors(i))
        add_part(r.p, r.e, lift(element_of_prime_power_order(p, pe, m, T(r.p), r.e), pe, rest));
    }
    ++i;
  }

  // Sorting each prime's parts by decreasing exponent, the j-th invariant factor from the top
  // is the product of the j-th parts.
  std::size_t k = 0;
  for (PrimeParts& pp : by_prime) {
    std::sort(pp.parts.begin(), pp.parts.end(),
              [](const Part& x, const Part& y) { return x.a > y.a; });
    k = std::max(k, pp.parts.size());
  }
  invariant_factors.assign(k, T(1));
  elements.assign(k, T(1));
  for (const PrimeParts& pp : by_prime) {
    for (std::size_t j = 0; j < pp.parts.size(); ++j) {
      const std::size_t index = k - 1 - j;
      invariant_factors[index] *= O::power(pp.r, pp.parts[j].a);
      elements[index] = O::mul(elements[index], pp.parts[j].element, n);
    }
  }
}

}  // namespace arith64::group
