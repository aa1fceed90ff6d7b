// Trial division by the small primes, then BPSW (the strong base-2 test and the strong Lucas
// test), which has no counterexample below 2^64; see arith64/prime.hpp.
#include "arith64/prime.hpp"

#include "arith64/integer.hpp"
#include "bpsw.hpp"
#include "branchless_montgomery.hpp"
#include "small_primes.hpp"

namespace arith64 {
namespace {

// (D/n) for odd n >= 3 and odd D with gcd(D, n) = 1 or not, |D| < n, by reciprocity: only
// n mod |D| is taken, so the symbol costs one division and a Euclid on small numbers.
int small_jacobi(long long d, u64 n) {
  const u64 a = static_cast<u64>(d < 0 ? -d : d);
  int t = jacobi(n % a, a);
  if ((a & 3) == 3 && (n & 3) == 3) t = -t;
  if (d < 0 && (n & 3) == 3) t = -t;
  return t;
}

// Selfridge's D: the first of 5, -7, 9, -11, … with (D/n) = -1; 0 when some (D/n) = 0 shows n
// composite. n odd, not a perfect square, with no prime factor below 50.
long long selfridge_d(u64 n) {
  for (long long d = 5;; d = d > 0 ? -(d + 2) : -d + 2) {
    const int j = small_jacobi(d, n);
    if (j == -1) return d;
    // (D/n) = 0: D shares a factor with n, which is larger than |D|.
    if (j == 0) return 0;
  }
}

inline u64 select(bool c, u64 x, u64 y) {
  return c ? x : y;
}

// With n - 1 = k·2^s, k odd, and x = 2^k: whether n is a strong probable prime to base 2,
// x ≡ 1 or x^(2^r) ≡ -1 for some r < s.
bool base2_verdict(const detail::Mont& m, u64 x, int s) {
  const u64 one = m.one, minus_one = m.n - one;
  if (x == one || x == minus_one) return true;
  for (int r = 1; r < s; ++r) {
    x = m.mul(x, x);
    if (x == minus_one) return true;
    if (x == one) return false;  // 1 stays 1: -1 cannot follow
  }
  return false;
}

// 2^k ↦ 2^(2k + bit): a squaring, and a doubling (an addition) for a 1 bit.
inline u64 base2_step(const detail::Mont& m, u64 x, bool bit) {
  x = m.mul(x, x);
  return select(bit, m.add(x, x), x);
}

// The strong probable-prime test to base 2 for odd n >= 3, m its Montgomery form.
bool strong_base2(const detail::Mont& m) {
  const int s = __builtin_ctzll(m.n - 1);
  const u64 k = (m.n - 1) >> s;
  u64 x = m.add(m.one, m.one);  // 2^(the top bit of k)
  for (int b = 62 - __builtin_clzll(k); b >= 0; --b) x = base2_step(m, x, (k >> b) & 1);
  return base2_verdict(m, x, s);
}

// The strong Lucas test with Selfridge's P = 1, Q, on n odd < 2^64 - 1, with no prime factor
// below 50, not a perfect square, (D/n) = -1: with n + 1 = k·2^s, k odd, U_k ≡ 0 or
// V_(k·2^r) ≡ 0 for some r < s.
//
// Carried instead of V: W_i = V_2i / Q^i, the Lucas sequence of P' = P²/Q - 2 and Q' = 1, whose
// steps need no power of Q: W_2i = W_i² - 2, W_(2i+1) = W_i·W_(i+1) - P'. With j = (k - 1)/2,
// V_(k-1) = Q^j·W_j, V_(k+1) = Q^(j+1)·W_(j+1) and V_k = V_(k+1) + Q·V_(k-1) (as P = 1), so
// D·U_k = 2V_(k+1) - V_k = Q^(j+1)·(W_(j+1) - W_j) and V_k = Q^(j+1)·(W_(j+1) + W_j); for
// r >= 1, V_(k·2^r) = Q^(k·2^(r-1))·W_(k·2^(r-1)). D and Q are units mod n, so each condition
// reads on W alone.
struct LucasW {
  u64 two, p;  // the forms of 2 and P'
  u64 w, w1;   // W_i, W_(i+1)
  // i ↦ 2i + bit.
  void step(const detail::Mont& m, bool bit) {
    const u64 cross = m.sub(m.mul(w, w1), p);
    const u64 t = select(bit, w1, w);
    const u64 sq = m.sub(m.mul(t, t), two);
    w = select(bit, cross, sq);
    w1 = select(bit, sq, cross);
  }
  // The verdict once i = j, s the power of 2 in n + 1.
  bool verdict(const detail::Mont& m, int s) const {
    if (w == w1 || m.add(w, w1) == 0) return true;
    u64 x = m.sub(m.mul(w, w1), p);  // W_k
    for (int r = 1; r < s; ++r) {
      if (x == 0) return true;
      x = m.sub(m.mul(x, x), two);
    }
    return false;
  }
};

// W_0 = 2 and W_1 = P' for Q = (1 - d)/4; false in ok when Q shares a factor with n (then
// U_i ≡ V_i ≡ 1 modulo that factor for i >= 1: n fails the test).
LucasW lucas_start(const detail::Mont& m, long long d, bool& ok) {
  const u64 n = m.n, one = m.one, two = m.add(one, one);
  const long long q = (1 - d) / 4;
  const u64 q_abs = static_cast<u64>(q < 0 ? -q : q);
  // The form of 1/Q, one/|Q| mod n, by exact division: one + t·n with n·t ≡ -one (mod |Q|).
  u64 q_form = one;
  ok = true;
  if (q_abs > 1) {
    const u64 n_inverse = inverse_mod(n % q_abs, q_abs);
    ok = n_inverse != 0;
    const u64 t = (q_abs - one % q_abs) % q_abs * n_inverse % q_abs;
    const int e = __builtin_ctzll(q_abs);
    const u128 total = (static_cast<u128>(t) * n + one) >> e;
    q_form = static_cast<u64>(total) * inverse_mod_2_64(q_abs >> e);
  }
  if (q < 0) q_form = m.sub(0, q_form);
  const u64 p = m.sub(q_form, two);
  return {two, p, two, p};
}

bool strong_lucas(const detail::Mont& m, long long d) {
  bool ok;
  LucasW lucas = lucas_start(m, d, ok);
  if (!ok) return false;
  const int s = __builtin_ctzll(m.n + 1);
  const u64 j = ((m.n + 1) >> s) >> 1;
  for (int b = j == 0 ? -1 : 63 - __builtin_clzll(j); b >= 0; --b) lucas.step(m, (j >> b) & 1);
  return lucas.verdict(m, s);
}

// BPSW for D = 5, both tests in one loop: their chains of products are independent, so the
// processor overlaps them and a prime costs little more than the base-2 test alone. (Leading
// zero bits leave both as they are: 1² = 1, and W_0, W_1 step to 2, P'.)
bool bpsw_d5(const detail::Mont& m) {
  const u64 n = m.n;
  const int s2 = __builtin_ctzll(n - 1), s = __builtin_ctzll(n + 1);
  const u64 k2 = (n - 1) >> s2, j = ((n + 1) >> s) >> 1;
  bool ok;
  LucasW lucas = lucas_start(m, 5, ok);
  u64 x = m.one;
  for (int b = 63 - __builtin_clzll(k2 | j); b >= 0; --b) {
    lucas.step(m, (j >> b) & 1);
    x = base2_step(m, x, (k2 >> b) & 1);
  }
  return base2_verdict(m, x, s2) && lucas.verdict(m, s);
}

bool is_square(u64 n) {
  u64 r = isqrt(n);
  return r * r == n;
}

}  // namespace

detail::BpswParts detail::bpsw_parts(u64 n) {
  const detail::Mont m(n);
  const long long d = selfridge_d(n);
  return {strong_base2(m), d != 0 && strong_lucas(m, d)};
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
  const detail::Mont m(n);
  // (5/n) = (n/5) = -1 for n ≡ ±2 (mod 5), never a square: D = 5 needs no search, and both
  // tests run together.
  if (n % 5 == 2 || n % 5 == 3) return bpsw_d5(m);
  // Otherwise the base-2 test alone first: most composites fail it and leave before the square
  // test, the search for D and the Lucas test.
  if (!strong_base2(m)) return false;
  // A square never gives (D/n) = -1: it must leave before the search.
  if (is_square(n)) return false;
  const long long d = selfridge_d(n);
  return d != 0 && strong_lucas(m, d);
}

}  // namespace arith64
