/*
 * Gives the root routines of namespace modroots plain u64 entry points, each a single forwarding
 * call that hands steps on unchanged.
 */
#include "arith64/modroots.hpp"

#include "arith64/modroots_generic.hpp"

namespace arith64 {

u64 count_roots_mod(u64 k, u64 a, const Factorization& f, RootSteps<u64>* steps) {
  return modroots::count_roots(k, a, f, steps);
}

std::vector<u64> roots_mod(u64 k, u64 a, u64 n, const Factorization& f, RootSteps<u64>* steps) {
  return modroots::roots(k, a, n, f, steps);
}

u64 square_root_mod_prime(u64 a, u64 p, SquareRootMethod method, RootSteps<u64>* steps) {
  // The caller's method is taken as given; pass square_root_method(p) to get the one
  // cipolla_is_better prefers.
  return method == SquareRootMethod::cipolla ? modroots::cipolla(a, p, steps)
                                             : modroots::tonelli_shanks(a, p, steps);
}

// Depends on p alone, so one answer serves every a.
SquareRootMethod square_root_method(u64 p) {
  return modroots::cipolla_is_better(p) ? SquareRootMethod::cipolla
                                        : SquareRootMethod::tonelli_shanks;
}

}  // namespace arith64
