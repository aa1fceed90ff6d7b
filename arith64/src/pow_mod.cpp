// Square-and-multiply, in Montgomery form for odd n and by 128-bit products for even n; see
// arith64/montgomery.hpp.
#include "arith64/montgomery.hpp"

namespace arith64 {

u64 pow_mod(u64 a, u64 e, u64 n) {
  if (n & 1) {
    Montgomery m(n);
    return m.from(m.pow(m.to(a), e));
  }
  u64 base = a % n;
  u64 result = 1 % n;
  for (; e != 0; e >>= 1) {
    if (e & 1) result = mul_mod(result, base, n);
    base = mul_mod(base, base, n);
  }
  return result;
}

}  // namespace arith64
