// Lenstra's elliptic-curve method on Suyama's curves in Montgomery's x-only form: stage 1 by the
// Montgomery ladder, stage 2 by a wheel of 60; see split.hpp.
#include <numeric>

#include "arith64/integer.hpp"
#include "arith64/prime.hpp"
#include "branchless_montgomery.hpp"
#include "split.hpp"

namespace arith64::detail {

namespace {

// A point (X : Z) of a Montgomery curve B·y² = x³ + A·x² + x, x only, in Montgomery form.
struct Point {
  u64 x, z;
};

struct Curve {
  const Mont& m;
  u64 a24;  // (A + 2)/4

  Point dbl(Point p) const {
    u64 s = m.add(p.x, p.z), d = m.sub(p.x, p.z);
    s = m.mul(s, s);
    d = m.mul(d, d);
    u64 t = m.sub(s, d);  // 4XZ
    return {m.mul(s, d), m.mul(t, m.add(d, m.mul(a24, t)))};
  }
  // p + q from p, q and their difference p - q.
  Point add(Point p, Point q, Point diff) const {
    u64 u = m.mul(m.sub(p.x, p.z), m.add(q.x, q.z));
    u64 v = m.mul(m.add(p.x, p.z), m.sub(q.x, q.z));
    u64 plus = m.add(u, v), minus = m.sub(u, v);
    return {m.mul(diff.z, m.mul(plus, plus)), m.mul(diff.x, m.mul(minus, minus))};
  }
  // [k]p for the multi-word k = limbs[0] + limbs[1]·2^64 + … (k >= 2, top the index of its
  // highest bit), by the Montgomery ladder, for p = (x : 1): each addition has p as its
  // difference, and Z = 1 saves a product in each.
  Point times_affine(u64 x, const u64* limbs, int top) const {
    Point r0{x, m.one}, r1 = dbl(r0);
    for (int bit = top - 1; bit >= 0; --bit) {
      const bool set = (limbs[bit / 64] >> (bit % 64)) & 1;
      Point& grows = set ? r0 : r1;  // receives the sum
      Point& doubles = set ? r1 : r0;
      u64 u = m.mul(m.sub(r1.x, r1.z), m.add(r0.x, r0.z));
      u64 v = m.mul(m.add(r1.x, r1.z), m.sub(r0.x, r0.z));
      u64 plus = m.add(u, v), minus = m.sub(u, v);
      const Point sum{m.mul(plus, plus), m.mul(x, m.mul(minus, minus))};
      doubles = dbl(doubles);
      grows = sum;
    }
    return r0;
  }
  // [k]p for k >= 1, by the Montgomery ladder.
  Point times(Point p, u64 k) const {
    if (k == 1) return p;
    Point r0 = p, r1 = dbl(p);
    for (int bit = 62 - __builtin_clzll(k); bit >= 0; --bit) {
      if ((k >> bit) & 1) {
        r0 = add(r1, r0, p);
        r1 = dbl(r1);
      } else {
        r1 = add(r1, r0, p);
        r0 = dbl(r0);
      }
    }
    return r0;
  }
};

// Stage 2 steps in multiples of kWheel, against the baby steps j < 30 prime to it.
constexpr u64 kWheel = 60;
constexpr u64 kBaby[] = {1, 7, 11, 13, 17, 19, 23, 29};
constexpr u64 kMaxGiantSteps = 60;

// The bounds of one round of curves: the prime powers up to b1 (multiplied together where they
// fit in 64 bits) for stage 1, and for stage 2, for each giant step i, which baby steps j meet a
// prime 60i ± j in (b1, 60·giant_steps]: bit b for kBaby[b].
struct Bounds {
  u64 b1 = 0;
  u64 giant_steps = 0;
  u64 limbs[8] = {};  // the product of the prime powers, least significant first
  int top = 0;        // the index of its highest bit
  unsigned char mask[kMaxGiantSteps + 1] = {};

  Bounds(u64 stage1, u64 giants) : b1(stage1), giant_steps(giants) {
    limbs[0] = 1;
    for (u64 p = 2; p <= b1; ++p) {
      if (!is_prime(p)) continue;
      u64 q = p;
      while (q * p <= b1) q *= p;
      u64 carry = 0;
      for (u64& limb : limbs) {
        u128 t = static_cast<u128>(limb) * q + carry;
        limb = static_cast<u64>(t);
        carry = static_cast<u64>(t >> 64);
      }
    }
    for (int i = 7; i >= 0; --i)
      if (limbs[i] != 0) {
        top = 64 * i + 63 - __builtin_clzll(limbs[i]);
        break;
      }
    for (u64 i = 1; i <= giant_steps; ++i)
      for (int b = 0; b < 8; ++b) {
        u64 lo = kWheel * i - kBaby[b], hi = kWheel * i + kBaby[b];
        if ((lo > b1 && is_prime(lo)) || (hi > b1 && is_prime(hi))) mask[i] |= 1 << b;
      }
  }
};

// One curve: Suyama's parametrisation by sigma, whose group order has the factor 12:
// u = σ² - 5, v = 4σ, the point (u³ : v³), (A + 2)/4 = (v - u)³(3u + v) / (16u³v). Returns a
// proper divisor of m, m itself when the curve found every prime factor at once, or 0.
u64 one_curve(const Mont& mont, u64 r2, u64 sigma, const Bounds& bounds) {
  const u64 m = mont.n;
  const u64 s = mont.small(static_cast<long long>(sigma));
  const u64 u = mont.sub(mont.mul(s, s), mont.small(5));
  const u64 v = mont.add(mont.add(s, s), mont.add(s, s));
  const u64 u3 = mont.mul(mont.mul(u, u), u), v3 = mont.mul(mont.mul(v, v), v);
  const u64 vu = mont.sub(v, u);
  const u64 num =
      mont.mul(mont.mul(mont.mul(vu, vu), vu), mont.add(mont.add(mont.add(u, u), u), v));
  // One inverse for both (A + 2)/4 and the affine x = u³/v³ of the starting point.
  const u64 den = mont.mul(mont.small(16), mont.mul(u3, v));
  const u64 both = mont.mul(den, v3);
  const u64 both_plain = mont.mul(both, 1);
  const u64 both_inverse = inverse_mod(both_plain, m);
  if (both_inverse == 0) {
    u64 g = std::gcd(both_plain, m);
    return g != 1 && g != m ? g : 0;
  }
  const u64 inverse_form = mont.mul(both_inverse, r2);  // (den·v³)^-1 in Montgomery form
  const Curve curve{mont, mont.mul(num, mont.mul(inverse_form, v3))};
  const u64 x0 = mont.mul(u3, mont.mul(inverse_form, den));

  Point q = curve.times_affine(x0, bounds.limbs, bounds.top);
  u64 acc = q.z;

  // Stage 2: x([60i]Q) = x([j]Q) exactly when [60i - j]Q or [60i + j]Q is the identity, and
  // X_G·Z_J - X_J·Z_G = (X_G - X_J)(Z_G + Z_J) - X_G·Z_G + X_J·Z_J costs one product per
  // prime with X·Z computed once per point.
  Point baby[8];
  u64 baby_xz[8];
  const Point q2 = curve.dbl(q);
  Point prev = q, cur = curve.add(q2, q, q);  // [1]Q, [3]Q
  baby[0] = q;
  int next = 1;
  for (u64 j = 3; j < 30; j += 2) {
    if (next < 8 && kBaby[next] == j) baby[next++] = cur;
    Point following = curve.add(cur, q2, prev);
    prev = cur;
    cur = following;
  }
  for (int b = 0; b < 8; ++b) baby_xz[b] = mont.mul(baby[b].x, baby[b].z);
  const Point w = curve.times(q, kWheel);
  Point g_prev = w, g = curve.dbl(w);  // [60]Q, [120]Q
  for (u64 i = 1; i <= bounds.giant_steps; ++i) {
    const Point gi = i == 1 ? w : g;
    const u64 gi_xz = mont.mul(gi.x, gi.z);
    for (int b = 0; b < 8; ++b) {
      if ((bounds.mask[i] >> b) & 1) {
        u64 cross = mont.mul(mont.sub(gi.x, baby[b].x), mont.add(gi.z, baby[b].z));
        acc = mont.mul(acc, mont.add(mont.sub(cross, gi_xz), baby_xz[b]));
      }
    }
    if (i >= 2) {
      Point following = curve.add(g, w, g_prev);
      g_prev = g;
      g = following;
    }
  }
  u64 d = std::gcd(acc, m);
  return d != 1 ? d : 0;
}

}  // namespace

u64 ecm(u64 m, u64 max_curves, u64& curves) {
  // Small bounds first, which are cheap and enough for factors of 20-odd bits; then the bounds
  // that suit the 32-bit factors of balanced products. The larger m, the larger its smallest
  // factor is likely to be once a walk has missed it, and the sooner the large bounds start.
  static const Bounds small(40, 15), medium(85, 30), large(150, 60);
  const int bits = 64 - __builtin_clzll(m);
  const u64 small_curves = bits <= 50 ? 4 : bits <= 56 ? 2 : 0;
  const u64 medium_curves = bits <= 56 ? 8 : 1;
  const Mont mont(m);
  const u64 r2 = mul_mod(mont.one, mont.one, m);
  int all_at_once = 0;
  for (curves = 1; curves <= max_curves; ++curves) {
    const Bounds& bounds = curves <= small_curves                   ? small
                           : curves <= small_curves + medium_curves ? medium
                                                                    : large;
    const u64 d = one_curve(mont, r2, 5 + curves, bounds);
    if (d != 0 && d != m) return d;
    // Curves that keep finding every factor at once mean the factors are all small: rho,
    // which finds them one at a time, is the better method then.
    if (d == m && ++all_at_once == 3) return 0;
  }
  --curves;
  return 0;
}

}  // namespace arith64::detail
