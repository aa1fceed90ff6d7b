// Primitive roots of U(n) for 2 <= n < 2^64.
#pragma once

#include <vector>

#include "arith64/factor.hpp"

namespace arith64 {

// The factorisation of φ(n) from that of n: p^(e-1) and the factors of p - 1 for each p^e ‖ n.
// Empty for n = 1 and n = 2 (φ = 1).
Factorization factor_phi(const Factorization& fn);

// What smallest_primitive_root() can report.
struct PrimitiveRootSteps {
  virtual ~PrimitiveRootSteps() = default;
  // φ(n) and its factorisation: g generates when g^(φ/q) ≢ 1 for every prime q | φ.
  virtual void on_phi(u64 /*phi*/, const Factorization& /*fphi*/) {}
  // g is not a unit.
  virtual void on_not_unit(u64 /*g*/) {}
  // g^(φ/q) ≡ 1: g fails for q.
  virtual void on_fails(u64 /*g*/, u64 /*q*/) {}
  // g = a·b where a and b both failed for q, so g^(φ/q) ≡ 1 without computing it (the
  // elements failing for q form a subgroup).
  virtual void on_fails_by_product(u64 /*g*/, u64 /*q*/, u64 /*a*/, u64 /*b*/) {}
  // g passes every q.
  virtual void on_found(u64 /*g*/) {}
};

// The smallest generator of U(n) when it is cyclic (1 for n = 2, as U(2) = {1}); 0 when U(n) is
// not cyclic, and for n < 2.
u64 smallest_primitive_root(u64 n, const Factorization& fn, PrimitiveRootSteps* steps = nullptr);
// The same given fphi = factor_phi(fn), for a caller that has it already (a wrong fphi gives a
// wrong answer).
u64 smallest_primitive_root(u64 n, const Factorization& fn, const Factorization& fphi,
                            PrimitiveRootSteps* steps = nullptr);

// What construct_primitive_root() can report.
struct ConstructionSteps {
  virtual ~ConstructionSteps() = default;
  virtual void on_phi(u64 /*phi*/, const Factorization& /*fphi*/) {}
  // For q^e ‖ φ: the trial t (a unit) gives element = t^(φ/q^e), whose order divides q^e;
  // check = element^(q^(e-1)) ≢ 1 says its order is exactly q^e (accepted).
  virtual void on_trial(u64 /*q*/, unsigned /*e*/, u64 /*t*/, u64 /*element*/, u64 /*check*/,
                        bool /*accepted*/) {}
  // The product of the accepted elements so far, after the one for q^e.
  virtual void on_product(u64 /*q*/, unsigned /*e*/, u64 /*product*/) {}
};

// A generator of U(n) built from elements of order exactly q^e, one per q^e ‖ φ(n), each a power
// t^(φ/q^e) of the first unit t = 2, 3, … that gives that order; their product has order φ.
// 1 for n = 2; 0 when U(n) is not cyclic, and for n < 2.
u64 construct_primitive_root(u64 n, const Factorization& fn, ConstructionSteps* steps = nullptr);
u64 construct_primitive_root(u64 n, const Factorization& fn, const Factorization& fphi,
                             ConstructionSteps* steps = nullptr);

// The largest modulus all_primitive_roots() accepts.
inline constexpr u64 kAllRootsLimit = 10'000'000;

// Every generator of U(n) in increasing order, φ(φ(n)) of them, for 2 <= n <= kAllRootsLimit
// ({1} for n = 2). Empty when U(n) is not cyclic or n is outside 2 .. kAllRootsLimit.
std::vector<u64> all_primitive_roots(u64 n, const Factorization& fn);
std::vector<u64> all_primitive_roots(u64 n, const Factorization& fn, const Factorization& fphi);

}  // namespace arith64
