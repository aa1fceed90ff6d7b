// The extended Euclidean algorithm with its table on integers of any size: the 64-bit code, on
// Int.
#pragma once

#include "arith64/euclid.hpp"
#include "arithmp/integer.hpp"

namespace arithmp {

using EuclidRow = arith64::EuclidRow<Int, Int>;
using EuclidSteps = arith64::EuclidStepsOf<Int, Int>;
using Bezout = arith64::Bezout<Int, Int>;

// gcd(a, b) = a·u + b·v for a, b >= 0, the table reported as arith64::extended_euclid reports it.
inline Bezout extended_euclid(const Int& a, const Int& b, EuclidSteps* steps = nullptr) {
  return arith64::extended_euclid<Int, Int>(a, b, steps);
}

}  // namespace arithmp
