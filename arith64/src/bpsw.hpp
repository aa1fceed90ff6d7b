// The two halves of the primality test, apart, for the tests that check each on its own.
#pragma once

#include "arith64/montgomery.hpp"

namespace arith64::detail {

struct BpswParts {
  bool base2;  // n is a strong probable prime to base 2
  bool lucas;  // n is a strong Lucas probable prime with Selfridge's parameters
};

// Both verdicts for odd n with no prime factor below 50, not a perfect square, n < 2^64 - 1.
// is_prime(n) is base2 && lucas there.
BpswParts bpsw_parts(u64 n);

}  // namespace arith64::detail
