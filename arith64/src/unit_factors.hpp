// Edits of a factorisation in place, for building those of φ(n), λ(n) and of n itself.
#pragma once

#include "arith64/factor.hpp"

namespace arith64::detail {

// Multiplies f by p^e (p prime), keeping the primes in increasing order.
void multiply_into(Factorization& f, u64 p, unsigned e);
// f becomes lcm(f, p^e) (p prime): p's exponent is raised to e where it is lower.
void lcm_into(Factorization& f, u64 p, unsigned e);

}  // namespace arith64::detail
