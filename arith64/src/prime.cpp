// Trial division by the small primes, then BPSW in one loop (base-2 strong test and strong
// Lucas test), which has no counterexample below 2^64; see arith64/prime.hpp.
#include "arith64/prime.hpp"

#include "arith64/integer.hpp"
#include "bpsw.hpp"
#include "branchless_montgomery.hpp"
#include "small_primes.hpp"

namespace arith64 {
namespace {

// Selfridge's D: the first of 5, -7, 9, -11, … with (D/n) = -1; 0 when some (D/n) = 0 shows n
// composite. n odd, not a perfect square, with no prime factor below 50.
long long selfridge_d(u64 n) {
  for (long long d = 5;; d = d > 0 ? -(d + 2) : -d + 2) {
    u64 a = d > 0 ? static_cast<u64>(d) : n - static_cast<u64>(-d);
    int j = jacobi(a, n);
    if (j == -1) return d;
    // (D/n) = 0: D shares a factor with n, which is larger than |D|.
    if (j == 0) return 0;
  }
}

inline u64 select(bool c, u64 x, u64 y) {
  return c ? x : y;
}

// BPSW on odd n with no prime factor below 50, not a perfect square, n < 2^64 - 1: the base-2
// strong probable-prime test and the strong Lucas test with Selfridge's parameters P = 1,
// Q = (1 - D)/4, both run in one loop. Their chains of multiplications are independent, so the
// processor overlaps them, and a prime costs little more than the slower of the two.
//
// Base 2: x = 2^((n-1) >> b) after bit b of n - 1 (multiplying by 2 is a doubling).
// Lucas: only V is carried, with (V_k, V_(k+1)) and (Q^k, Q^(k+1)) for k = (n+1) >> b:
//   V_(2k) = V_k² - 2Q^k, V_(2k+1) = V_k·V_(k+1) - P·Q^k, V_(2k+2) = V_(k+1)² - 2Q^(k+1).
// With gcd(n, 2D) = 1, U_d ≡ 0 exactly when 2·V_(d+1) ≡ P·V_d. Q = -1, where (5/n) = -1 (half
// of all n), needs no powers of Q at all.
template <bool kQIsMinusOne>
detail::BpswParts bpsw(const detail::Mont& m, long long q) {
  const u64 n = m.n, one = m.one, minus_one = n - one;
  const u64 lower = n - 1, upper = n + 1;
  const int s2 = __builtin_ctzll(lower), sl = __builtin_ctzll(upper);
  const u64 q_form = kQIsMinusOne ? minus_one : m.small(q);
  u64 x = one;
  bool base2 = false;
  u64 v = m.add(one, one), w = one, qa = one, qb = q_form;
  bool lucas = false;
  const int top = 63 - __builtin_clzll(upper);  // n + 1 has at least as many bits as n - 1
  for (int b = top; b >= 1; --b) {
    const bool bl = (upper >> b) & 1;
    // Lucas step.
    const u64 vw = m.sub(m.mul(v, w), qa);
    const u64 t = select(bl, w, v);
    const u64 q_now = select(bl, qb, qa);
    const u64 sq = m.sub(m.mul(t, t), m.add(q_now, q_now));
    v = select(bl, vw, sq);
    w = select(bl, sq, vw);
    if constexpr (kQIsMinusOne) {
      // Q^k = ±1 by the parity of k.
      qa = select(bl, minus_one, one);
      qb = select(bl, one, minus_one);
    } else {
      const u64 ab = m.mul(qa, qb);
      const u64 u = select(bl, qb, qa);
      const u64 uu = m.mul(u, u);
      qa = select(bl, ab, uu);
      qb = select(bl, uu, ab);
    }
    // Base-2 step (the leading zeros of n - 1, if any, square 1).
    x = m.mul(x, x);
    x = select((lower >> b) & 1, m.add(x, x), x);
    if (b == s2) base2 = x == one || x == minus_one;
    if (b < s2) base2 = base2 || x == minus_one;
    if (b == sl) lucas = m.add(w, w) == v || v == 0;
    if (b < sl) lucas = lucas || v == 0;
  }
  // Bit 0 would reach the exponents n ± 1 themselves, which neither test looks at.
  return {base2, lucas};
}

bool is_square(u64 n) {
  u64 r = isqrt(n);
  return r * r == n;
}

// Both tests for Selfridge's d ≠ 0 (Q = −1 when d = 5, without powers of Q).
detail::BpswParts bpsw_for(const detail::Mont& m, long long d) {
  return d == 5 ? bpsw<true>(m, -1) : bpsw<false>(m, (1 - d) / 4);
}

}  // namespace

detail::BpswParts detail::bpsw_parts(u64 n) {
  const long long d = selfridge_d(n);
  const detail::Mont m(n);
  if (d == 0) return {bpsw<true>(m, -1).base2, false};
  return bpsw_for(m, d);
}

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
  if (is_square(n)) return false;
  const long long d = selfridge_d(n);
  if (d == 0) return false;
  const detail::Mont m(n);
  const detail::BpswParts parts = bpsw_for(m, d);
  return parts.base2 && parts.lucas;
}

}  // namespace arith64
