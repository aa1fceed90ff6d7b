// Primitive roots of U(n) for 2 <= n < 2^64.
#pragma once

#include "arith64/factor.hpp"

namespace arith64 {

// What smallest_primitive_root() can report.
struct PrimitiveRootSteps {
  virtual ~PrimitiveRootSteps() = default;
  // φ(n) and its factorisation: g generates when g^(φ/q) ≢ 1 for every prime q | φ.
  virtual void on_phi(u64 /*phi*/, const Factorization& /*fphi*/) {}
  // g is not a unit.
  virtual void on_not_unit(u64 /*g*/) {}
  // g^(φ/q) ≡ 1: g fails for q.
  virtual void on_fails(u64 /*g*/, u64 /*q*/) {}
  // g passes every q.
  virtual void on_found(u64 /*g*/) {}
};

// The smallest generator of U(n) when it is cyclic (1 for n = 2, as U(2) = {1}); 0 when U(n) is
// not cyclic.
u64 smallest_primitive_root(u64 n, const Factorization& fn, PrimitiveRootSteps* steps = nullptr);

}  // namespace arith64
