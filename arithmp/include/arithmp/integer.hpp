// Integers of any size for the explorer, on GMP's C++ interface.
#pragma once

#include <gmpxx.h>

#include <string>

#include "arith64/montgomery.hpp"

namespace arithmp {

using arith64::u128;
using arith64::u64;

// An integer of any size and either sign.
using Int = mpz_class;

// True when 0 <= n < 2^64.
bool fits_u64(const Int& n);
// n as a u64, for 0 <= n < 2^64; outside, the low 64 bits of |n|.
u64 to_u64(const Int& n);
Int from_u64(u64 n);
Int from_u128(u128 n);
// Decimal digits of n, with '-' before a negative one.
std::string decimal(const Int& n);
// The number of bits of |n|; 0 for 0.
std::size_t bit_length(const Int& n);

}  // namespace arithmp
