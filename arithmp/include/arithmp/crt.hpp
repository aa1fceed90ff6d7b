// The Chinese remainder theorem on integers of any size, for moduli that need not be coprime,
// with each merge reported.
#pragma once

#include <cstddef>
#include <span>

#include "arithmp/integer.hpp"

namespace arithmp {

// x ≡ residue (mod modulus).
struct Congruence {
  Int residue, modulus;
};

// One merge of x ≡ x0 (mod m0), the congruences so far, with x ≡ a (mod n): g = gcd(m0, n) =
// m0·u + n·v; when g divides a − x0, t = ((a − x0)/g)·u mod n/g and x = x0 + m0·t modulo
// lcm = m0/g·n.
struct CrtMerge {
  std::size_t index;  // of the congruence merged (from 1: the first is the start)
  Int x0, m0, a, n, g, u, v;
  bool compatible;  // g divides a − x0
  Int t, x, lcm;    // when compatible
};

// What crt() reports: each merge, in order, up to the first incompatible one.
struct CrtSteps {
  virtual ~CrtSteps() = default;
  virtual void on_merge(const CrtMerge& /*merge*/) {}
};

struct CrtResult {
  bool solved = true;
  Int x = 0, modulus = 1;  // when solved: x in 0 … modulus − 1, modulus the lcm
  std::size_t first = 0,
              second = 0;  // when not: a pair that disagrees modulo the gcd of its moduli
};

// The common solution of the congruences, every modulus >= 1 (residues of any sign, not
// necessarily reduced). When there is none, the first pair that disagrees (the least second,
// then the least first). No congruence gives 0 mod 1. A modulus below 1 is outside the domain:
// unsolved, with first = second = its index.
CrtResult crt(std::span<const Congruence> system, CrtSteps* steps = nullptr);

}  // namespace arithmp
