// The Kronecker symbol (a/n) of integers of any size, by the rules a course applies one at a
// time, each reported: arith64/symbol.hpp's walk on Int.
#pragma once

#include "arithmp/integer.hpp"

namespace arithmp {

// What kronecker() can report. In every call, sign is the sign in front of the symbol left to
// compute once the step is taken: (A/N) = sign · (a/n). Every method has an empty default.
struct SymbolSteps {
  virtual ~SymbolSteps() = default;
  // n = 2^v · m, m odd: (a/n) = (a/2)^v · (a/m), where (a/2) = two is 0 for even a, 1 for
  // a ≡ ±1 (mod 8), −1 for a ≡ ±3 (mod 8). two = 0 ends the computation: the symbol is 0.
  virtual void on_even_modulus(unsigned long /*v*/, const Int& /*m*/, int /*two*/, int /*sign*/) {}
  // a < 0, n > 1 odd: (a/n) = (−1/n) · (|a|/n), with (−1/n) = minus_one, 1 for n ≡ 1 (mod 4).
  virtual void on_negative(const Int& /*n*/, int /*minus_one*/, int /*sign*/) {}
  // a ≥ n: (a/n) = (r/n), r = a mod n.
  virtual void on_reduced(const Int& /*a*/, const Int& /*n*/, const Int& /*r*/, int /*sign*/) {}
  // a = 2^k · b, b odd, n odd: (a/n) = (2/n)^k · (b/n), with (2/n) = two, 1 for n ≡ ±1 (mod 8).
  virtual void on_factor_two(const Int& /*a*/, unsigned long /*k*/, const Int& /*b*/,
                             const Int& /*n*/, int /*two*/, int /*sign*/) {}
  // a and n odd, coprime or not, 1 < a < n: (a/n) = factor · (n/a), factor −1 exactly when
  // a ≡ n ≡ 3 (mod 4).
  virtual void on_reciprocity(const Int& /*a*/, const Int& /*n*/, int /*factor*/, int /*sign*/) {}
  // The last symbol left: (1/n) = 1, (a/1) = 1, or (0/n) = 0 for n > 1 (n then divides both A
  // and N); value is the answer.
  virtual void on_end(const Int& /*a*/, const Int& /*n*/, int /*value*/) {}
};

// The Kronecker symbol (a/n) for any a and n ≥ 1, the steps those of arith64::kronecker (the
// factor 2 of n, the sign of a, the reduction of a modulo n, the factor 2 of a, reciprocity),
// with the same arguments when the numbers fit 64 bits. n = 0 gives the usual (a/0): 1 for
// a = ±1, 0 otherwise (nothing is reported); n < 0, outside the domain, gives 0 and reports
// nothing.
int kronecker(const Int& a, const Int& n, SymbolSteps* steps);

}  // namespace arithmp
