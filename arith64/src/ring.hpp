// Arithmetic modulo any n >= 1 behind one interface: Montgomery form for odd n, plain 128-bit
// products for even n. Values handed in and out of mul() and pow() are in the ring's own form;
// to() and from() convert.
#pragma once

#include <optional>

#include "arith64/factor.hpp"
#include "arith64/montgomery.hpp"

namespace arith64 {
struct DlogSteps;
}

namespace arith64::detail {

class Ring {
 public:
  explicit Ring(u64 n) : n_(n), odd_((n & 1) != 0), m_(odd_ ? n : 1) {}

  u64 modulus() const { return n_; }
  u64 one() const { return odd_ ? m_.one() : 1 % n_; }
  u64 to(u64 a) const { return odd_ ? m_.to(a) : a % n_; }
  u64 from(u64 x) const { return odd_ ? m_.from(x) : x; }
  u64 mul(u64 x, u64 y) const { return odd_ ? m_.mul(x, y) : mul_mod(x, y, n_); }
  // x^e and y^e together: two independent chains of products overlap in the processor.
  void pow2(u64& x, u64& y, u64 e) const {
    u64 rx = one(), ry = one();
    for (int bit = 63 - (e == 0 ? 63 : __builtin_clzll(e)); bit >= 0 && e != 0; --bit) {
      rx = mul(rx, rx);
      ry = mul(ry, ry);
      if ((e >> bit) & 1) {
        rx = mul(rx, x);
        ry = mul(ry, y);
      }
    }
    x = rx;
    y = ry;
  }
  u64 pow(u64 x, u64 e) const { return odd_ ? m_.pow(x, e) : pow_mod(x, e, n_); }

 private:
  u64 n_;
  bool odd_;
  Montgomery m_;
};

// bsgs_log on values already in ring's form, for a caller that works in the same ring.
std::optional<u64> bsgs_log(const Ring& ring, u64 gamma, u64 delta, u64 q, DlogSteps* steps);

// Multiplies f by p^e, keeping the primes in increasing order.
void multiply_into(Factorization& f, u64 p, unsigned e);
// f becomes lcm(f, p^e): p's exponent is raised to e where it is lower.
void lcm_into(Factorization& f, u64 p, unsigned e);

// The split-mix generator: a fixed sequence for a given seed, good enough for random walks.
struct SplitMix {
  u64 state;
  u64 next() {
    u64 z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform enough in 0 .. bound-1 for bound >= 1.
  u64 below(u64 bound) { return static_cast<u64>((static_cast<u128>(next()) * bound) >> 64); }
};

}  // namespace arith64::detail
