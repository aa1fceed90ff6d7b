// The checks of scan and stats, apart from the sieves: factor() and the formulas for φ and λ,
// plain powers for the roots.
#pragma once

#include "checks.hpp"

namespace explorer {

// φ(n) and λ(n) again from factor() and the formulas.
bool check_phi_lambda(u64 n, u64 phi, u64 lambda);

// p prime (BPSW), p − 1 factored by factor() and proved, g a primitive root of p by plain powers
// and every h < g not one; artin's bit k set exactly when PrimitiveRootSieve::kArtinBases[k] is
// a primitive root of p.
bool check_smallest_root(u64 p, u64 g, unsigned char artin);

}  // namespace explorer
