// Helpers the group, primitive-root and logarithm routines share.
#pragma once

#include "arithmp/factor.hpp"

namespace arithmp::detail {

// Adds q to f (primes kept in increasing order) at the larger of the two exponents, or at
// their sum; a probable q makes the entry probable.
void lcm_into(Factorization& f, const PrimeFactor& q);
void multiply_into(Factorization& f, const PrimeFactor& q);

// p^e.
Int power(const Int& p, unsigned e);

}  // namespace arithmp::detail
