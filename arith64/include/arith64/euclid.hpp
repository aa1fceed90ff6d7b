// The extended Euclidean algorithm with its table, on 64-bit words or (with the same code) on
// integers of any size.
#pragma once

#include <utility>

#include "arith64/montgomery.hpp"

namespace arith64 {

__extension__ typedef __int128 i128;

// One row of the table: r = a·u + b·v, and q the quotient that gave r (r_{i+1} = r_{i−1} − q·r_i).
template <class Natural, class Integer>
struct EuclidRow {
  Natural q, r;
  Integer u, v;
};

// What extended_euclid() reports: the two starting rows (q = 0), then one row per division.
template <class Natural, class Integer>
struct EuclidStepsOf {
  virtual ~EuclidStepsOf() = default;
  virtual void on_row(const EuclidRow<Natural, Integer>& /*row*/) {}
};

// gcd(a, b) = a·u + b·v.
template <class Natural, class Integer>
struct Bezout {
  Natural gcd;
  Integer u, v;
};

// gcd(a, b) and Bézout coefficients for any a, b >= 0 (gcd(0, 0) = 0, with u = 1, v = 0). The
// table starts from the rows a (u = 1, v = 0) and b (u = 0, v = 1) and divides until a remainder
// is 0; that last row is reported too. With Natural = u64 the coefficients take Integer = i128
// (each is at most max(a, b) in absolute value); any-size integers use one type for both.
template <class Natural, class Integer>
Bezout<Natural, Integer> extended_euclid(Natural a, Natural b,
                                         EuclidStepsOf<Natural, Integer>* steps = nullptr) {
  EuclidRow<Natural, Integer> previous{Natural(0), a, Integer(1), Integer(0)};
  EuclidRow<Natural, Integer> current{Natural(0), b, Integer(0), Integer(1)};
  if (steps) {
    steps->on_row(previous);
    steps->on_row(current);
  }
  while (current.r != 0) {
    const Natural q = previous.r / current.r;
    EuclidRow<Natural, Integer> next{q, Natural(previous.r - q * current.r),
                                     Integer(previous.u - Integer(q) * current.u),
                                     Integer(previous.v - Integer(q) * current.v)};
    if (steps) steps->on_row(next);
    previous = std::move(current);
    current = std::move(next);
  }
  return {previous.r, previous.u, previous.v};
}

using EuclidSteps = EuclidStepsOf<u64, i128>;

}  // namespace arith64
