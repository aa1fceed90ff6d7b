// Square and k-th roots modulo any n >= 1 on 64-bit words: every x with x^k ≡ a (mod n), found
// modulo each prime power of n and combined by the Chinese remainder theorem, each step reported.
#pragma once

#include <cstddef>
#include <vector>

#include "arith64/factor.hpp"

namespace arith64 {

// How a square root modulo an odd prime was found.
enum class SquareRootMethod { tonelli_shanks, cipolla };

// What the roots report, for x^k ≡ A (mod n) taken one prime power p^e of n at a time: the
// count reports why there are so many roots (on_zero, on_valuation, on_unit_criterion, on_two,
// on_count), the enumeration of the roots how they were found (on_square_root, on_prime_roots,
// on_unique_prime_root, on_lifted). Every method has an empty default; a null observer costs
// nothing.
template <class T>
struct RootSteps {
  virtual ~RootSteps() = default;
  // A ≡ 0 (mod p^e): x^k ≡ 0 exactly when p^c divides x, c = ⌈e/k⌉; count = p^(e − c) roots.
  virtual void on_zero(const T& /*p*/, unsigned /*e*/, unsigned /*c*/, const T& /*count*/) {}
  // A ≡ p^v · a (mod p^e), p ∤ a, 0 < v < e. When k ∤ v there is no root; otherwise
  // x = p^(v/k) · y with y a unit, y^k ≡ a (mod p^(e − v)), and each such y modulo p^(e − v)
  // gives p^(v − v/k) roots modulo p^e.
  virtual void on_valuation(const T& /*p*/, unsigned /*e*/, unsigned /*v*/, const T& /*a*/,
                            bool /*divisible*/) {}
  // For a unit a modulo p^f, p odd: U(p^f) is cyclic of order φ = p^(f−1)(p − 1), and a is a
  // k-th power exactly when a^(φ/g) ≡ 1, g = gcd(k, φ); it then has g roots. power is a^(φ/g).
  virtual void on_unit_criterion(const T& /*p*/, unsigned /*f*/, const T& /*a*/, const T& /*g*/,
                                 const T& /*power*/) {}
  // For a unit a modulo 2^f, k = 2^m · k' with k' odd and m >= 1: x ↦ x^k' permutes U(2^f), and
  // the 2^m-th powers are the a ≡ 1 (mod 2^c), c = min(m + 2, f); each has 2^(c − 1) roots.
  // residue is a mod 2^c.
  virtual void on_two(unsigned /*f*/, unsigned /*m*/, unsigned /*c*/, const T& /*residue*/) {}
  // The number of roots modulo p^e.
  virtual void on_count(const T& /*p*/, unsigned /*e*/, const T& /*count*/) {}

  // A square root r of the unit a modulo the odd prime p, p − 1 = 2^s · t with t odd, by
  // Tonelli–Shanks (z the least non-residue, rounds the corrections of the loop) or by Cipolla
  // (z the least c with c² − a a non-residue, w = c² − a, r = (c + √w)^((p+1)/2)).
  virtual void on_square_root(const T& /*p*/, const T& /*a*/, SquareRootMethod /*method*/,
                              unsigned /*s*/, const T& /*z*/, unsigned /*rounds*/, const T& /*r*/) {
  }
  // The k-th roots of the unit a modulo the odd prime p, g = gcd(k, p − 1) > 1 (k ≠ 2): the
  // root r from a discrete logarithm in each Sylow subgroup, times the powers of zeta, of order
  // g.
  virtual void on_prime_roots(const T& /*p*/, const T& /*a*/, const T& /*g*/, const T& /*r*/,
                              const T& /*zeta*/) {}
  // gcd(k, p − 1) = 1: x ↦ x^k permutes U(p), the one root is a^d, d = k^-1 mod (p − 1).
  virtual void on_unique_prime_root(const T& /*p*/, const T& /*a*/, const T& /*d*/,
                                    const T& /*r*/) {}
  // The roots modulo p (modulo 2 for p = 2) lifted to p^f: by Hensel's lemma one lift each when
  // p ∤ k (unique), else at each power every lift or none of a root; count_before roots modulo
  // p became count_after.
  virtual void on_lifted(const T& /*p*/, unsigned /*f*/, bool /*unique*/,
                         std::size_t /*count_before*/, std::size_t /*count_after*/) {}
};

// The number of x in 0 .. n-1 with x^k ≡ a (mod n), for k >= 1, any a, and n >= 1 the product
// of f (empty for n = 1, which has the one root 0): the product of the counts modulo each prime
// power, found without listing a root. k = 0 is outside the domain.
u64 count_roots_mod(u64 k, u64 a, const Factorization& f, RootSteps<u64>* steps = nullptr);

// Every x in 0 .. n-1 with x^k ≡ a (mod n), in increasing order, for k >= 1, any a, and n >= 1
// the product of f; empty when there is none. All are listed, so bound their number by
// count_roots_mod first. k = 0 is outside the domain.
std::vector<u64> roots_mod(u64 k, u64 a, u64 n, const Factorization& f,
                           RootSteps<u64>* steps = nullptr);

// A square root of the quadratic residue a, 1 <= a < p, modulo the odd prime p, by the method
// given; what it returns outside that domain is meaningless.
u64 square_root_mod_prime(u64 a, u64 p, SquareRootMethod method, RootSteps<u64>* steps = nullptr);

// Tonelli–Shanks costs about s²/2 squarings beyond its two powers for p − 1 = 2^s · t, Cipolla
// about seven multiplications a bit of p: the method square roots modulo the odd prime p take.
SquareRootMethod square_root_method(u64 p);

}  // namespace arith64
