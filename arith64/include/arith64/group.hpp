// The group of units U(n) for 2 <= n < 2^64: φ, λ, orders, structure.
#pragma once

#include <vector>

#include "arith64/factor.hpp"

namespace arith64 {

// φ(n) and λ(n) (Carmichael's function, the exponent of U(n)) from n's factorisation; both fit
// in 64 bits. For the empty factorisation (n = 1) both are 1.
u64 phi(const Factorization& fn);
u64 carmichael_lambda(const Factorization& fn);

// The factorisation of λ(n) from that of n (the primes of p - 1 and p for each p^e ‖ n, at the
// largest exponent any λ(p^e) has). Empty for n = 1 and n = 2.
Factorization factor_carmichael_lambda(const Factorization& fn);

// What order() can report.
struct OrderSteps {
  virtual ~OrderSteps() = default;
  // λ(n) and its factorisation, the starting exponent.
  virtual void on_lambda(u64 /*lambda*/, const Factorization& /*fl*/) {}
  // a^(k/q) ≡ 1: q is removed from k.
  virtual void on_removed(u64 /*q*/, u64 /*k_before*/, u64 /*k_after*/) {}
  // a^(k/q) ≡ value ≢ 1: q stays in k.
  virtual void on_kept(u64 /*q*/, u64 /*k*/, u64 /*value*/) {}
};

// The multiplicative order of a modulo n (a reduced first), given n's factorisation fn: the
// least k >= 1 with a^k ≡ 1. Starts from k = λ(n) and, for each prime q of λ(n) in increasing
// order, divides k by q while a^(k/q) ≡ 1. 1 when n = 1; 0 when a is not a unit
// (gcd(a, n) != 1) and when n = 0. Example: order(3, 100, factor(100)) = 20.
u64 order(u64 a, u64 n, const Factorization& fn, OrderSteps* steps = nullptr);

// The same from any multiple k of the order (λ(n), φ(n), …) and k's factorisation fk, for many
// orders modulo one n without factoring λ(n) each time; reports only on_removed and on_kept.
// 1 when n = 1; 0 when a is not a unit and when n = 0.
u64 order_from_exponent(u64 a, u64 n, u64 k, const Factorization& fk, OrderSteps* steps = nullptr);

// U(n) ≅ C(d1) × … × C(dk), d1 | d2 | … | dk, every di >= 2; no factor for n = 1 or 2. Built
// from the cyclic groups U(p^e) (and C(2) × C(2^(e-2)) for 2^e, e >= 3): for each prime r the
// r-parts of their generators, lifted to U(n) by the Chinese remainder theorem and sorted by
// order, make up one element of each order di. Example: n = 100 gives φ = 40, λ = 20,
// invariants {2, 20}.
struct Structure {
  u64 phi = 1;
  u64 lambda = 1;
  std::vector<u64> invariants;  // d1 .. dk
  std::vector<u64> elements;    // elements[i] has order invariants[i] exactly
  bool cyclic() const { return invariants.size() <= 1; }
};
// For 1 <= n < 2^64 with fn = factor(n); n = 0 gives the default (φ = λ = 1, no factor).
Structure structure(u64 n, const Factorization& fn);

// True when U(n) is cyclic: n = 1, 2, 4, p^k or 2p^k for an odd prime p.
bool is_cyclic(u64 n, const Factorization& fn);

}  // namespace arith64
