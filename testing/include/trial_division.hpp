// Primality the slow, obvious way: the reference the sieves and prime searches are checked by.
#pragma once

namespace modarith_testing {

// True when n >= 2 has no divisor d with 2 <= d <= sqrt(n).
inline bool is_prime(int n) {
  if (n < 2) return false;
  for (int d = 2; d <= n / d; ++d)
    if (n % d == 0) return false;
  return true;
}

}  // namespace modarith_testing
