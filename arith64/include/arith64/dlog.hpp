// Discrete logarithms in U(n) for 2 <= n < 2^64.
#pragma once

#include <optional>

#include "arith64/factor.hpp"

namespace arith64 {

// The least x >= 0 with g^x ≡ h (mod n), for units g and h (reduced first), given n's
// factorisation; nullopt when h is not in the subgroup g generates, or when g or h is not a
// unit. Pohlig–Hellman over the order of g, each prime by baby-step giant-step or Pollard's rho,
// combined by the Chinese remainder theorem.
std::optional<u64> dlog(u64 g, u64 h, u64 n, const Factorization& fn);

}  // namespace arith64
