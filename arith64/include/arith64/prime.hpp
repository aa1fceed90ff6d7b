// Primality of 64-bit numbers.
#pragma once

#include "arith64/montgomery.hpp"

namespace arith64 {

// True exactly when n is prime, for every n < 2^64 (0 and 1 are not prime). Deterministic:
// trial division by small primes, then BPSW (a base-2 strong probable-prime test and a strong
// Lucas test with Selfridge's parameters), which has no counterexample below 2^64.
bool is_prime(u64 n);

}  // namespace arith64
