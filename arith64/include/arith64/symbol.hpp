// The Kronecker symbol (a/n) by the rules a course applies one at a time, each reported.
#pragma once

#include "arith64/montgomery.hpp"

namespace arith64 {

// What kronecker() can report. In every call, sign is the sign in front of the symbol left to
// compute once the step is taken: (A/N) = sign · (a/n). Every method has an empty default.
struct SymbolSteps {
  virtual ~SymbolSteps() = default;
  // n = 2^v · m, m odd: (a/n) = (a/2)^v · (a/m), where (a/2) = two is 0 for even a, 1 for
  // a ≡ ±1 (mod 8), −1 for a ≡ ±3 (mod 8). two = 0 ends the computation: the symbol is 0.
  virtual void on_even_modulus(unsigned /*v*/, u64 /*m*/, int /*two*/, int /*sign*/) {}
  // a < 0, n > 1 odd: (a/n) = (−1/n) · (|a|/n), with (−1/n) = minus_one, 1 for n ≡ 1 (mod 4).
  virtual void on_negative(u64 /*n*/, int /*minus_one*/, int /*sign*/) {}
  // a ≥ n: (a/n) = (r/n), r = a mod n.
  virtual void on_reduced(u64 /*a*/, u64 /*n*/, u64 /*r*/, int /*sign*/) {}
  // a = 2^k · b, b odd, n odd: (a/n) = (2/n)^k · (b/n), with (2/n) = two, 1 for n ≡ ±1 (mod 8).
  virtual void on_factor_two(u64 /*a*/, unsigned /*k*/, u64 /*b*/, u64 /*n*/, int /*two*/,
                             int /*sign*/) {}
  // a and n odd, coprime or not, 1 < a < n: (a/n) = factor · (n/a), factor −1 exactly when
  // a ≡ n ≡ 3 (mod 4).
  virtual void on_reciprocity(u64 /*a*/, u64 /*n*/, int /*factor*/, int /*sign*/) {}
  // The last symbol left: (1/n) = 1, (a/1) = 1, or (0/n) = 0 for n > 1 (n then divides both A
  // and N); value is the answer.
  virtual void on_end(u64 /*a*/, u64 /*n*/, int /*value*/) {}
};

// The Kronecker symbol (a/n) for a = −magnitude when negative, else magnitude, and n >= 1: the
// Legendre symbol for an odd prime n, the Jacobi symbol for an odd n, extended by (a/2) to even
// n; 1, −1, or 0 when gcd(a, n) > 1. Each rule is applied as a course does: the factor 2 of n,
// the sign of a, the reduction of a modulo n, the factor 2 of a, reciprocity; it ends at
// (1/n) = 1, (a/1) = 1 or (0/n) = 0 for n > 1. n = 0, outside the domain, gives the usual
// (a/0): 1 for a = ±1, 0 otherwise (nothing is reported).
int kronecker(bool negative, u64 magnitude, u64 n, SymbolSteps* steps);

}  // namespace arith64
