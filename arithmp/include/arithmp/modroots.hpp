// Square and k-th roots modulo any n >= 1 of any size: every x with x^k ≡ a (mod n), as the
// 64-bit routines find them, on Int. The steps are reported as arith64::RootSteps<Int>.
#pragma once

#include <vector>

#include "arith64/modroots.hpp"
#include "arithmp/factor.hpp"

namespace arithmp {

using RootSteps = arith64::RootSteps<Int>;

// The number of x in 0 .. n-1 with x^k ≡ a (mod n), for k >= 1, any a >= 0, and n >= 1 whose
// primes are f (all of them: a factorisation with composites is outside the domain): the product
// of the counts modulo each prime power, found without listing a root.
Int count_roots_mod(u64 k, const Int& a, const Factorization& f, RootSteps* steps = nullptr);

// Every x in 0 .. n-1 with x^k ≡ a (mod n), in increasing order, for k >= 1, any a >= 0, and
// n >= 1 whose primes are f (complete); empty when there is none. All are listed, so bound their
// number by count_roots_mod first.
std::vector<Int> roots_mod(u64 k, const Int& a, const Int& n, const Factorization& f,
                           RootSteps* steps = nullptr);

// A square root of the quadratic residue a, 1 <= a < p, modulo the odd prime p, by the method
// given; meaningless outside that domain.
Int square_root_mod_prime(const Int& a, const Int& p, arith64::SquareRootMethod method,
                          RootSteps* steps = nullptr);

// The method square roots modulo the odd prime p take (as arith64::square_root_method).
arith64::SquareRootMethod square_root_method(const Int& p);

}  // namespace arithmp
