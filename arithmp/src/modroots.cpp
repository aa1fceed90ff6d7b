/*
 * Forwards root counting and extraction to the arith64::modroots routines on GMP integers,
 * widening k to Int and passing the factorization as its prime list.
 */
#include "arithmp/modroots.hpp"

#include "root_ops.hpp"

namespace arithmp {

Int count_roots_mod(u64 k, const Int& a, const Factorization& f, RootSteps* steps) {
  // The modulus enters only through f.primes here, whereas roots_mod also passes n.
  return arith64::modroots::count_roots(from_u64(k), a, f.primes, steps);
}

std::vector<Int> roots_mod(u64 k, const Int& a, const Int& n, const Factorization& f,
                           RootSteps* steps) {
  return arith64::modroots::roots(from_u64(k), a, n, f.primes, steps);
}

// The caller's method is followed as given; square_root_method, which looks at p alone, is not
// consulted.
Int square_root_mod_prime(const Int& a, const Int& p, arith64::SquareRootMethod method,
                          RootSteps* steps) {
  return method == arith64::SquareRootMethod::cipolla
             ? arith64::modroots::cipolla(a, p, steps)
             : arith64::modroots::tonelli_shanks(a, p, steps);
}

arith64::SquareRootMethod square_root_method(const Int& p) {
  return arith64::modroots::cipolla_is_better(p) ? arith64::SquareRootMethod::cipolla
                                                 : arith64::SquareRootMethod::tonelli_shanks;
}

}  // namespace arithmp
