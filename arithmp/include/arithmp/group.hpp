// The group of units U(n) for n of any size: φ, λ, orders, structure and primitive roots.
#pragma once

#include <vector>

#include "arithmp/factor.hpp"

namespace arithmp {

// φ(n) and λ(n) (Carmichael's function, the exponent of U(n)) from n's complete factorisation
// (its composites are ignored). 1 for the empty factorisation (n = 1).
Int phi(const Factorization& fn);
Int carmichael_lambda(const Factorization& fn);

// The factorisations of p - 1 for each prime p of n, which λ(n), φ(n) and the structure need.
struct UnitFactors {
  std::vector<Factorization> p_minus_1;  // one per fn.primes[i]
  Int unfactored;  // the first p - 1 with a composite part left; 0 when every one is complete
  bool complete() const { return unfactored == 0; }
};
// p - 1 below 2^64 by the 64-bit factorisation (proved), above by factor() with options.
UnitFactors factor_units(const Factorization& fn, const FactorOptions& options = {});

// The factorisations of λ(n) and φ(n) from n's and the p - 1's (each prime keeps its status).
// Empty for n = 1 and n = 2. A p - 1 left incomplete contributes only its primes.
Factorization factor_carmichael_lambda(const Factorization& fn, const UnitFactors& units);
Factorization factor_phi(const Factorization& fn, const UnitFactors& units);

// What order() can report; values are residues modulo n.
struct OrderSteps {
  virtual ~OrderSteps() = default;
  // The starting exponent k and its factorisation.
  virtual void on_lambda(const Int& /*lambda*/, const Factorization& /*fl*/) {}
  // a^(k/q) ≡ 1: q is removed from k.
  virtual void on_removed(const Int& /*q*/, const Int& /*k_before*/, const Int& /*k_after*/) {}
  // a^(k/q) ≡ value ≢ 1: q stays in k.
  virtual void on_kept(const Int& /*q*/, const Int& /*k*/, const Int& /*value*/) {}
};

// The multiplicative order of a modulo n >= 2 (a reduced first) from any multiple k of it (λ(n),
// φ(n), a group order) and k's complete factorisation fk: for each prime q of k in increasing
// order, k is divided by q while a^(k/q) ≡ 1 (a k that is no multiple of the order gives a wrong
// answer). Reports on_removed and on_kept only. 0 when a is not a unit and when n < 1; 1 for
// n = 1.
Int order_from_exponent(const Int& a, const Int& n, const Int& k, const Factorization& fk,
                        OrderSteps* steps = nullptr);

// The same from λ(n), given fl = factor_carmichael_lambda(fn, units) complete; reports on_lambda
// first. Example: order(3, 100, …) = 20.
Int order(const Int& a, const Int& n, const Factorization& fn, const Factorization& fl,
          OrderSteps* steps = nullptr);

// U(n) ≅ C(d1) × … × C(dk), d1 | d2 | … | dk, every di >= 2; no factor for n = 1 or 2. Built as
// the 64-bit structure is: the r-parts of generators of each U(p^e) (and C(2) × C(2^(e-2)) for
// 2^e, e >= 3), lifted to U(n) by the Chinese remainder theorem and sorted by order.
struct Structure {
  Int phi = 1;
  Int lambda = 1;
  std::vector<Int> invariants;  // d1 .. dk
  std::vector<Int> elements;    // elements[i] has order invariants[i] exactly
  bool cyclic() const { return invariants.size() <= 1; }
};
// For n >= 1 with fn and units complete; otherwise (or n < 1) the default.
Structure structure(const Int& n, const Factorization& fn, const UnitFactors& units);

// True when U(n) is cyclic: n = 1, 2, 4, p^k or 2p^k for an odd prime p (fn complete).
bool is_cyclic(const Int& n, const Factorization& fn);

// What smallest_primitive_root() can report.
struct PrimitiveRootSteps {
  virtual ~PrimitiveRootSteps() = default;
  // φ(n) and its factorisation: g generates when g^(φ/q) ≢ 1 for every prime q | φ.
  virtual void on_phi(const Int& /*phi*/, const Factorization& /*fphi*/) {}
  virtual void on_not_unit(u64 /*g*/) {}
  // g^(φ/q) ≡ 1: g fails for q.
  virtual void on_fails(u64 /*g*/, const Int& /*q*/) {}
  // g = a·b where a and b both failed for q (the elements failing for q form a subgroup).
  virtual void on_fails_by_product(u64 /*g*/, const Int& /*q*/, u64 /*a*/, u64 /*b*/) {}
  virtual void on_found(u64 /*g*/) {}
};

// The modulus m on which generators of U(n) can be tested, and φ(m), for cyclic U(n) with fn
// complete and phi = φ(n): m is p² for n = p^k or 2p^k with p odd and k ≥ 3, the odd part p^k
// of 2p^k (k ≤ 2), n otherwise (and n with phi when U(n) is not cyclic or n < 2). A unit g of
// U(n), odd when n is even, generates U(n) iff it generates U(m); and for each prime q | φ(n),
// g^(φ(n)/q) ≡ 1 (mod n) iff g^(φ(m)/q) ≡ 1 (mod m): the order of g mod p^k is its order mod
// p times p^j, and j = k − 1 exactly when g^(p−1) ≢ 1 (mod p²). Powers modulo m cost
// 2·bits(p) bits, not k·bits(p).
struct PrimitiveRootTest {
  Int modulus;
  Int phi;  // φ(modulus)
};
PrimitiveRootTest primitive_root_test(const Int& n, const Factorization& fn, const Int& phi);

// The smallest generator of U(n) for cyclic U(n), n >= 2, given fphi = factor_phi(…) complete
// (1 for n = 2); 0 when U(n) is not cyclic, and for n < 2.
u64 smallest_primitive_root(const Int& n, const Factorization& fn, const Factorization& fphi,
                            PrimitiveRootSteps* steps = nullptr);

// What construct_primitive_root() can report.
struct ConstructionSteps {
  virtual ~ConstructionSteps() = default;
  virtual void on_phi(const Int& /*phi*/, const Factorization& /*fphi*/) {}
  // For q^e ‖ φ: element = t^(φ/q^e), check = element^(q^(e-1)) ≢ 1 when its order is q^e.
  virtual void on_trial(const Int& /*q*/, unsigned /*e*/, u64 /*t*/, const Int& /*element*/,
                        const Int& /*check*/, bool /*accepted*/) {}
  // The product of the accepted elements so far, after the one for q^e.
  virtual void on_product(const Int& /*q*/, unsigned /*e*/, const Int& /*product*/) {}
};

// A generator of U(n) built as the 64-bit construction does: one element of order exactly q^e
// per q^e ‖ φ(n), each t^(φ/q^e) for the first unit t = 2, 3, … that gives it, multiplied
// together. 1 for n = 2; 0 when U(n) is not cyclic, and for n < 2.
Int construct_primitive_root(const Int& n, const Factorization& fn, const Factorization& fphi,
                             ConstructionSteps* steps = nullptr);

}  // namespace arithmp
