// Square and k-th roots modulo any n, written once for any integer type T with the operations of
// RootOps<T>: the 64-bit words here, arithmp's integers of any size there. Modulo an odd prime
// by Tonelli–Shanks or Cipolla (square roots) and by a discrete logarithm in the Sylow subgroup
// (k-th roots, the method of Adleman, Manders and Miller), lifted to p^e one power of p at a time
// (Hensel), the non-units by their valuation, and every combination by the Chinese remainder
// theorem. Include it only from the files that instantiate it.
#pragma once

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "arith64/factor.hpp"
#include "arith64/integer.hpp"
#include "arith64/modroots.hpp"

namespace arith64 {

// The modular operations the roots need on T, for a modulus m >= 1 and residues below it.
template <class T>
struct RootOps;

template <>
struct RootOps<u64> {
  static u64 mul(u64 a, u64 b, u64 m) { return mul_mod(a, b, m); }
  static u64 add(u64 a, u64 b, u64 m) { return add_mod(a, b, m); }
  static u64 sub(u64 a, u64 b, u64 m) { return sub_mod(a, b, m); }
  static u64 pow(u64 a, u64 e, u64 m) { return pow_mod(a, e, m); }
  // a^-1 mod m for a unit a; 0 for m = 1.
  static u64 inv(u64 a, u64 m) { return inverse_mod(a, m); }
  static u64 gcd(u64 a, u64 b) { return std::gcd(a, b); }
  // (a/p) for an odd prime p.
  static int jacobi(u64 a, u64 p) { return arith64::jacobi(a, p); }
  // p^e, exact for the prime powers of a modulus below 2^64.
  static u64 power(u64 p, unsigned e) { return int_pow(p, e); }
  static unsigned bits(u64 a) { return static_cast<unsigned>(std::bit_width(a)); }
  static u64 to_u64(u64 a) { return a; }
};

namespace modroots {

// v_p(a) for a ≠ 0; a becomes a / p^v.
template <class T>
unsigned strip(T& a, const T& p) {
  unsigned v = 0;
  while (a % p == 0) {
    a /= p;
    ++v;
  }
  return v;
}

// The least z >= 2 that is not a q-th power modulo the odd prime p, q a prime dividing p − 1.
template <class T>
T non_residue(const T& p, const T& q) {
  using O = RootOps<T>;
  const T e = (p - 1) / q;
  for (T z = 2;; ++z)
    if (q == 2 ? O::jacobi(z, p) == -1 : O::pow(z, e, p) != 1) return z;
}

// a square root of the quadratic residue a (a unit) modulo the odd prime p, by Tonelli–Shanks.
template <class T>
T tonelli_shanks(const T& a, const T& p, RootSteps<T>* steps) {
  using O = RootOps<T>;
  T t = p - 1;
  const unsigned s = strip(t, T(2));
  const T z = non_residue(p, T(2));
  T c = O::pow(z, t, p);
  const T y = O::pow(a, (t - 1) / 2, p);
  T x = O::mul(a, y, p);  // a^((t+1)/2)
  T b = O::mul(x, y, p);  // a^t, of order 2^i with i < s
  unsigned m = s, rounds = 0;
  while (b != 1) {
    unsigned i = 0;
    for (T d = b; d != 1; d = O::mul(d, d, p)) ++i;
    T w = c;
    for (unsigned j = 0; j + i + 1 < m; ++j) w = O::mul(w, w, p);
    x = O::mul(x, w, p);
    c = O::mul(w, w, p);
    b = O::mul(b, c, p);
    m = i;
    ++rounds;
  }
  if (steps) steps->on_square_root(p, a, SquareRootMethod::tonelli_shanks, s, z, rounds, x);
  return x;
}

// A square root of the quadratic residue a (a unit) modulo the odd prime p, by Cipolla: in
// F_p(√w), w = c² − a a non-residue, (c + √w)^(p+1) = c² − w = a.
template <class T>
T cipolla(const T& a, const T& p, RootSteps<T>* steps) {
  using O = RootOps<T>;
  T c = 1, w = 0;
  for (;; ++c) {
    w = O::sub(O::mul(c, c, p), a, p);
    if (O::jacobi(w, p) == -1) break;
  }
  // (x0 + x1√w)(y0 + y1√w) = (x0y0 + x1y1w) + (x0y1 + x1y0)√w
  const auto times = [&](const std::pair<T, T>& u, const std::pair<T, T>& v) {
    return std::pair<T, T>{
        O::add(O::mul(u.first, v.first, p), O::mul(O::mul(u.second, v.second, p), w, p), p),
        O::add(O::mul(u.first, v.second, p), O::mul(u.second, v.first, p), p)};
  };
  std::pair<T, T> result{1, 0}, base{c, 1};
  for (T e = (p + 1) / 2; e != 0; e /= 2) {
    if (e % 2 == 1) result = times(result, base);
    base = times(base, base);
  }
  if (steps) {
    T t = p - 1;
    const unsigned s = strip(t, T(2));
    steps->on_square_root(p, a, SquareRootMethod::cipolla, s, c, 0, result.first);
  }
  return result.first;
}

// Tonelli–Shanks costs about s²/2 squarings beyond its two powers, for p − 1 = 2^s · t, and
// Cipolla about 7 multiplications a bit of p: Cipolla when s² > 9·bits(p).
template <class T>
bool cipolla_is_better(const T& p) {
  T t = p - 1;
  const unsigned s = strip(t, T(2));
  return s * s > 9 * RootOps<T>::bits(p);
}

// A square root of the quadratic residue a (a unit) modulo the odd prime p, by the better of the
// two methods.
template <class T>
T square_root_mod_prime(const T& a, const T& p, RootSteps<T>* steps) {
  return cipolla_is_better(p) ? cipolla(a, p, steps) : tonelli_shanks(a, p, steps);
}

// The least L in 0 .. q-1 with zeta^L = h, zeta of prime order q modulo p, h a power of it:
// a walk for a small q, baby steps and giant steps above.
template <class T>
u64 small_log(const T& h, const T& zeta, u64 q, const T& p) {
  using O = RootOps<T>;
  if (q < 64) {
    T w = 1;
    for (u64 d = 0; d < q; ++d, w = O::mul(w, zeta, p))
      if (w == h) return d;
    return 0;
  }
  const u64 m = isqrt(q) + 1;
  std::vector<std::pair<T, u64>> baby;
  baby.reserve(m);
  T w = 1;
  for (u64 j = 0; j < m; ++j, w = O::mul(w, zeta, p)) baby.emplace_back(w, j);
  std::sort(baby.begin(), baby.end());
  const T giant = O::inv(w, p);  // zeta^-m
  T g = h;
  for (u64 i = 0; i <= m; ++i, g = O::mul(g, giant, p)) {
    const auto it = std::lower_bound(baby.begin(), baby.end(), std::pair<T, u64>{g, 0});
    if (it != baby.end() && it->first == g) return (i * m + it->second) % q;
  }
  return 0;
}

// One root x of x^(q^e) ≡ b modulo the odd prime p, b a (q^e)-th power, q^e dividing p − 1, z a
// q-th non-residue: x0 = b^(u), u = q^-e mod t for p − 1 = q^s · t, leaves x0^(q^e) / b in the
// Sylow subgroup generated by c = z^t; its logarithm L, digit by digit (Pohlig–Hellman), is a
// multiple of q^e, and x = x0 · c^(−L/q^e).
template <class T>
T sylow_root(const T& b, u64 q, unsigned e, const T& p, const T& z) {
  using O = RootOps<T>;
  const T tq = q;
  T t = p - 1;
  const unsigned s = strip(t, tq);
  const T qe = O::power(tq, e);
  const T x0 = O::pow(b, t == 1 ? T(0) : O::inv(qe % t, t), p);
  const T err = O::mul(O::pow(x0, qe, p), O::inv(b, p), p);
  const T c = O::pow(z, t, p);
  const T c_inv = O::inv(c, p);
  const T zeta = O::pow(c, O::power(tq, s - 1), p);
  T log = 0, qi = qe;  // log = L so far; qi = q^i
  for (unsigned i = e; i < s; ++i, qi *= tq) {
    const T h = O::pow(O::mul(err, O::pow(c_inv, log, p), p), O::power(tq, s - 1 - i), p);
    log += T(small_log(h, zeta, q, p)) * qi;
  }
  return O::mul(x0, O::pow(c_inv, log / qe, p), p);
}

// Every x in 0 .. p-1 with x^k ≡ a (mod p), in increasing order, for a unit a modulo the odd
// prime p and k >= 1.
template <class T>
std::vector<T> prime_roots(const T& k, const T& a, const T& p, RootSteps<T>* steps) {
  using O = RootOps<T>;
  const T g = O::gcd(k, p - 1);
  if (O::pow(a, (p - 1) / g, p) != 1) return {};
  if (g == 1) {
    const T d = O::inv(k % (p - 1), p - 1);
    const T r = O::pow(a, d, p);
    if (steps) steps->on_unique_prime_root(p, a, d, r);
    return {r};
  }
  if (k == 2) {
    const T r = square_root_mod_prime(a, p, steps);
    const T other = p - r;
    return r < other ? std::vector<T>{r, other} : std::vector<T>{other, r};
  }
  // x^k = a exactly when x^g = a^u, u·(k/g) ≡ 1 (mod (p − 1)/g), for a g-th power a.
  const T order = (p - 1) / g;
  const T u = order == 1 ? T(0) : O::inv((k / g) % order, order);
  T x = O::pow(a, u, p), zeta = 1;
  // Coprime parts taken one after the other: a root for one leaves a power for the others.
  for (const PrimePower& pp : factor(O::to_u64(g))) {
    const T z = non_residue(p, T(pp.p));
    x = sylow_root(x, pp.p, pp.e, p, z);
    zeta = O::mul(zeta, O::pow(z, (p - 1) / O::power(T(pp.p), pp.e), p), p);
  }
  if (steps) steps->on_prime_roots(p, a, g, x, zeta);
  std::vector<T> roots;
  T r = x;
  for (T i = 0; i < g; ++i, r = O::mul(r, zeta, p)) roots.push_back(r);
  std::sort(roots.begin(), roots.end());
  return roots;
}

// ⌈e/k⌉ for e >= 1.
template <class T>
unsigned ceil_div(unsigned e, const T& k) {
  return k >= e ? 1u
                : static_cast<unsigned>((e + RootOps<T>::to_u64(k) - 1) / RootOps<T>::to_u64(k));
}

// The number of units y modulo p^f with y^k ≡ a, for a unit a and f >= 1.
template <class T>
T unit_count(const T& k, const T& a, const T& p, unsigned f, RootSteps<T>* steps) {
  using O = RootOps<T>;
  if (p == 2) {
    T k_odd = k;
    const unsigned m = strip(k_odd, T(2));
    if (m == 0) return 1;
    const unsigned c = std::min(m + 2, f);
    const T residue = a % O::power(T(2), c);
    if (steps) steps->on_two(f, m, c, residue);
    return residue == 1 ? O::power(T(2), c - 1) : T(0);
  }
  const T pf = O::power(p, f);
  const T phi = O::power(p, f - 1) * (p - 1);
  const T g = O::gcd(k, phi);
  const T power = O::pow(a, phi / g, pf);
  if (steps) steps->on_unit_criterion(p, f, a, g, power);
  return power == 1 ? g : T(0);
}

// The number of x modulo p^e with x^k ≡ a, for any a, k >= 1, e >= 1.
template <class T>
T count_prime_power(const T& k, const T& a, const T& p, unsigned e, RootSteps<T>* steps) {
  using O = RootOps<T>;
  T count;
  T unit = a % O::power(p, e);
  if (unit == 0) {
    const unsigned c = ceil_div(e, k);
    count = O::power(p, e - c);
    if (steps) steps->on_zero(p, e, c, count);
  } else {
    const unsigned v = strip(unit, p);
    const bool divisible = v == 0 || (k <= v && T(v) % k == 0);
    if (v > 0 && steps) steps->on_valuation(p, e, v, unit, divisible);
    count = divisible ? unit_count(k, unit, p, e - v, steps) *
                            O::power(p, v - (v == 0 ? 0 : v / O::to_u64(k)))
                      : T(0);
  }
  if (steps) steps->on_count(p, e, count);
  return count;
}

// Every unit y modulo p^f with y^k ≡ a, for a unit a: the roots modulo p (the odd ones modulo 2)
// lifted one power of p at a time.
template <class T>
std::vector<T> unit_roots(const T& k, const T& a, const T& p, unsigned f, RootSteps<T>* steps) {
  using O = RootOps<T>;
  std::vector<T> roots = p == 2 ? std::vector<T>{1} : prime_roots<T>(k, a % p, p, steps);
  const std::size_t before = roots.size();
  const bool unique = k % p != 0;
  T pj = p;  // p^j
  for (unsigned j = 1; j < f && !roots.empty(); ++j) {
    const T next = pj * p;
    const T target = a % next;
    std::vector<T> lifted;
    for (const T& r : roots) {
      // r^k − a ≡ h·p^j (mod p^(j+1)).
      const T h = O::sub(O::pow(r, k, next), target, next) / pj;
      if (unique) {
        // (r + t·p^j)^k ≡ r^k + t·p^j·k·r^(k−1): one t.
        const T derivative = O::mul(k % p, O::pow(r % p, k - 1, p), p);
        const T t = O::sub(T(0), O::mul(h, O::inv(derivative, p), p), p);
        lifted.push_back(r + t * pj);
      } else if (h == 0) {
        // p | k: every r + t·p^j has the same k-th power modulo p^(j+1).
        for (T t = 0; t < p; ++t) lifted.push_back(r + t * pj);
      }
    }
    roots = std::move(lifted);
    pj = next;
  }
  std::sort(roots.begin(), roots.end());
  if (f > 1 && steps) steps->on_lifted(p, f, unique, before, roots.size());
  return roots;
}

// Every x in 0 .. p^e − 1 with x^k ≡ a (mod p^e), in increasing order, for any a, k >= 1.
template <class T>
std::vector<T> prime_power_roots(const T& k, const T& a, const T& p, unsigned e,
                                 RootSteps<T>* steps) {
  using O = RootOps<T>;
  const T pe = O::power(p, e);
  T unit = a % pe;
  std::vector<T> roots;
  if (unit == 0) {
    const T step = O::power(p, ceil_div(e, k));
    for (T x = 0; x < pe; x += step) roots.push_back(x);
    return roots;
  }
  const unsigned v = strip(unit, p);
  if (v > 0 && !(k <= v && T(v) % k == 0)) return roots;
  const unsigned w = v == 0 ? 0 : static_cast<unsigned>(v / O::to_u64(k));
  const T low = O::power(p, e - v);   // y is a root modulo p^(e − v) ...
  const T high = O::power(p, e - w);  // ... and is taken modulo p^(e − w)
  const T scale = O::power(p, w);
  // Counted rather than compared with high: y + low may pass 2^64 on words.
  const T lifts = high / low;
  for (const T& y0 : unit_roots(k, unit, p, e - v, steps)) {
    T y = y0;
    for (T j = 0; j < lifts; ++j, y += low) roots.push_back(y * scale);
  }
  std::sort(roots.begin(), roots.end());
  return roots;
}

// The number of x modulo n with x^k ≡ a (mod n), n = the product of f, k >= 1: the product of
// the counts modulo each prime power. n = 1 (f empty) has the one root 0.
template <class T, class Factors>
T count_roots(const T& k, const T& a, const Factors& f, RootSteps<T>* steps) {
  T count = 1;
  for (const auto& pp : f) {
    const T c = count_prime_power(k, a, pp.p, pp.e, steps);
    count *= c;
  }
  return count;
}

// Every x in 0 .. n-1 with x^k ≡ a (mod n), in increasing order, n the product of f, k >= 1:
// the roots modulo each prime power combined by the Chinese remainder theorem. Lists them all:
// the caller bounds their number by count_roots first.
template <class T, class Factors>
std::vector<T> roots(const T& k, const T& a, const T& n, const Factors& f, RootSteps<T>* steps) {
  using O = RootOps<T>;
  std::vector<T> result{T(0)};
  T m = 1;  // the modulus of result so far
  for (const auto& pp : f) {
    const T q = O::power(pp.p, pp.e);
    const std::vector<T> local = prime_power_roots(k, a, T(pp.p), pp.e, steps);
    if (local.empty()) return {};
    // x ≡ r (mod m), x ≡ s (mod q): x = r + m·((s − r)·m^-1 mod q).
    const T m_inv = O::inv(m % q, q);
    std::vector<T> next;
    next.reserve(result.size() * local.size());
    for (const T& r : result)
      for (const T& s : local) next.push_back(r + m * O::mul(O::sub(s, r % q, q), m_inv, q));
    result = std::move(next);
    m *= q;
  }
  (void)n;
  std::sort(result.begin(), result.end());
  return result;
}

}  // namespace modroots
}  // namespace arith64
