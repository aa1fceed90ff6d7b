// What the primality test shares with the search for certificates.
#pragma once

#include <vector>

#include "arithmp/integer.hpp"

namespace arithmp::detail {

// The odd primes below 2^16, increasing.
const std::vector<unsigned>& odd_primes();

// Selfridge's D for odd n > 2^16 that is not a perfect square: the first of 5, −7, 9, −11, …
// with (D/n) = −1; 0 when some (D/n) = 0 shows n composite.
long selfridge_d(const Int& n);

// U_k, V_k and Q^k of the Lucas sequences of P and Q = (P² − D)/4, modulo odd n > |D|, for k >= 1.
struct Lucas {
  Int u, v, qk;
};
Lucas lucas(const Int& k, long p, long q, long d, const Int& n);

}  // namespace arithmp::detail
