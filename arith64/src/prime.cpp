#include "arith64/prime.hpp"

#include "small_primes.hpp"

namespace arith64 {
namespace {

// Jacobi symbol (a/n) for odd n >= 1.
int jacobi(u64 a, u64 n) {
  a %= n;
  int result = 1;
  while (a != 0) {
    int twos = __builtin_ctzll(a);
    a >>= twos;
    // (2/n) = -1 exactly when n ≡ 3, 5 (mod 8).
    if ((twos & 1) && ((n & 7) == 3 || (n & 7) == 5)) result = -result;
    // Quadratic reciprocity: a sign change when both are 3 mod 4.
    if ((a & 3) == 3 && (n & 3) == 3) result = -result;
    u64 t = a;
    a = n % t;
    n = t;
  }
  return n == 1 ? result : 0;
}

// Base-2 strong probable-prime test for odd n > 2. Multiplying by 2 is a doubling, so the power
// costs only squarings.
bool strong_probable_prime_base2(const Montgomery& m, u64 n) {
  u64 d = n - 1;
  int s = __builtin_ctzll(d);
  d >>= s;
  u64 x = m.one();
  for (int bit = 63 - __builtin_clzll(d); bit >= 0; --bit) {
    x = m.mul(x, x);
    if ((d >> bit) & 1) x = m.add(x, x);
  }
  const u64 one = m.one();
  const u64 minus_one = n - one;
  if (x == one || x == minus_one) return true;
  for (int r = 1; r < s; ++r) {
    x = m.mul(x, x);
    if (x == minus_one) return true;
    if (x == one) return false;
  }
  return false;
}

// Strong Lucas probable-prime test with Selfridge's parameters: D the first of 5, -7, 9, -11, …
// with (D/n) = -1, P = 1, Q = (1 - D)/4. For odd n > 2 that is not a perfect square and has no
// prime factor below 50. Only V is carried: with gcd(n, 2D) = 1, U_d ≡ 0 exactly when
// 2·V_(d+1) ≡ P·V_d.
bool strong_lucas_probable_prime(const Montgomery& m, u64 n) {
  long long dd = 5;
  for (;;) {
    u64 a = dd > 0 ? static_cast<u64>(dd) : n - static_cast<u64>(-dd) % n;
    int j = jacobi(a, n);
    if (j == -1) break;
    // (D/n) = 0: D shares a factor with n, which is larger than |D|.
    if (j == 0) return false;
    dd = dd > 0 ? -(dd + 2) : -dd + 2;
  }
  long long q = (1 - dd) / 4;
  const u64 one = m.one();
  const u64 q_form = q >= 0 ? m.to(static_cast<u64>(q)) : m.sub(0, m.to(static_cast<u64>(-q)));

  u64 d = n + 1;  // n < 2^64 - 1 here: 2^64 - 1 = 3·5·17·257·… is caught by trial division.
  int s = __builtin_ctzll(d);
  d >>= s;
  // (V_k, V_(k+1), Q^k), from k = 0, over the bits of d.
  u64 v = m.add(one, one);
  u64 w = one;  // V_1 = P = 1
  u64 qk = one;
  for (int bit = 63 - __builtin_clzll(d); bit >= 0; --bit) {
    if ((d >> bit) & 1) {
      // k -> 2k + 1: V_(2k+1) = V_k V_(k+1) - P Q^k, V_(2k+2) = V_(k+1)^2 - 2 Q^(k+1).
      u64 qk1 = m.mul(qk, q_form);
      v = m.sub(m.mul(v, w), qk);
      w = m.sub(m.mul(w, w), m.add(qk1, qk1));
      qk = m.mul(qk, qk1);
    } else {
      // k -> 2k: V_(2k) = V_k^2 - 2 Q^k, V_(2k+1) = V_k V_(k+1) - P Q^k.
      w = m.sub(m.mul(v, w), qk);
      v = m.sub(m.mul(v, v), m.add(qk, qk));
      qk = m.mul(qk, qk);
    }
  }
  if (m.add(w, w) == v) return true;  // U_d ≡ 0
  for (int r = 0; r < s; ++r) {
    if (v == 0) return true;
    if (r + 1 < s) {
      v = m.sub(m.mul(v, v), m.add(qk, qk));
      qk = m.mul(qk, qk);
    }
  }
  return false;
}

bool is_square(u64 n) {
  u64 r = detail::isqrt(n);
  return r * r == n;
}

}  // namespace

bool is_prime(u64 n) {
  if (n < 2) return false;
  if ((n & 1) == 0) return n == 2;
  // The odd primes up to 47 by multiplication with their inverses; both tests below then see n
  // with no small factor.
  for (int i = 1; i < 15; ++i) {
    const detail::SmallPrime& sp = detail::kSmallPrimes[i];
    if (n * sp.inverse <= sp.limit) return n == sp.p;
  }
  if (n < 53 * 53) return true;
  Montgomery m(n);
  if (!strong_probable_prime_base2(m, n)) return false;
  if (is_square(n)) return false;
  return strong_lucas_probable_prime(m, n);
}

}  // namespace arith64
