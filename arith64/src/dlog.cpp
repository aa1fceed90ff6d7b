// Pohlig–Hellman: the q-parts of g and h by a tree of powers, each digit solved in one factor
// of n and checked in U(n), the residues joined by the Chinese remainder theorem; see
// arith64/dlog.hpp.
#include "arith64/dlog.hpp"

#include <vector>

#include "arith64/group.hpp"
#include "arith64/integer.hpp"
#include "arith64/prime.hpp"
#include "bsgs.hpp"
#include "ring.hpp"

namespace arith64 {

namespace {

// The modulus a subproblem of prime order q is solved in: the first factor p^k of n where gamma
// is not 1, reduced to p itself when q != p (the kernel of U(p^k) -> U(p) is a p-group, so
// gamma keeps its order q there, and F_p is where index calculus works).
u64 component(u64 gamma, u64 q, const Factorization& fn) {
  for (const PrimePower& pp : fn) {
    const u64 pk = int_pow(pp.p, pp.e);
    if (gamma % pk == 1 % pk) continue;
    return q == pp.p ? pk : pp.p;
  }
  return 0;  // gamma = 1: not of order q
}

}  // namespace

std::optional<u64> dlog(u64 g, u64 h, u64 n, const Factorization& fn, const DlogOptions& options,
                        DlogSteps* steps) {
  return solve_dlog(g, h, n, fn, options, steps).x;
}

DlogSolution solve_dlog(u64 g, u64 h, u64 n, const Factorization& fn, const DlogOptions& options,
                        DlogSteps* steps) {
  if (n < 2) return {};
  g %= n;
  h %= n;
  // Units: divisible by none of n's primes.
  for (const PrimePower& pp : fn) {
    if (g % pp.p == 0 || h % pp.p == 0) return {};
  }
  const detail::Ring ring(n);
  const u64 one = ring.one();
  const u64 G = ring.to(g), H = ring.to(h);

  // The q-parts x^(λ/q^e) of x for every q^e ‖ λ, by halving the list of primes: each level
  // of the tree raises to about λ, instead of one full power per prime.
  const Factorization fl = factor_carmichael_lambda(fn);
  const u64 lambda = carmichael_lambda(fn);
  if (steps) steps->on_lambda(lambda, fl);
  std::vector<u64> g_parts(fl.size()), h_parts(fl.size());
  auto parts = [&](auto& self, u64 gv, u64 hv, std::size_t lo, std::size_t hi) -> void {
    if (hi - lo == 1) {
      g_parts[lo] = gv;
      h_parts[lo] = hv;
      return;
    }
    const std::size_t mid = (lo + hi) / 2;
    u64 left = 1, right = 1;
    for (std::size_t i = lo; i < mid; ++i) left *= int_pow(fl[i].p, fl[i].e);
    for (std::size_t i = mid; i < hi; ++i) right *= int_pow(fl[i].p, fl[i].e);
    u64 g_left = gv, h_left = hv;
    ring.pow2(g_left, h_left, right);
    ring.pow2(gv, hv, left);
    self(self, g_left, h_left, lo, mid);
    self(self, gv, hv, mid, hi);
  };
  if (!fl.empty()) parts(parts, G, H, 0, fl.size());

  // The order of g: the order of each q-part, q^f with f <= e, found by powers of q. h is in
  // ⟨g⟩ only if h^m ≡ 1, that is if each q-part of h has an order dividing q^f.
  Factorization fm;
  std::vector<std::size_t> kept;
  u64 m = 1;
  bool h_outside = false;
  for (std::size_t i = 0; i < fl.size(); ++i) {
    unsigned f = 0;
    u64 y = g_parts[i], z = h_parts[i];
    for (; y != one; ++f) ring.pow2(y, z, fl[i].p);
    if (z != one) h_outside = true;
    if (f == 0) continue;
    fm.push_back({fl[i].p, f});
    kept.push_back(i);
    m *= int_pow(fl[i].p, f);
  }
  if (steps) steps->on_order(m, fm);
  if (h_outside) {
    if (steps) steps->on_h_outside(ring.from(ring.pow(H, m)));
    return {std::nullopt, m, fm};
  }

  u64 x = 0, modulus = 1;  // x mod modulus, the prime powers combined so far
  for (std::size_t k = 0; k < fm.size(); ++k) {
    const PrimePower& pp = fm[k];
    const std::size_t i = kept[k];
    const u64 q = pp.p;
    const u64 qe = int_pow(q, pp.e);
    // Raising to c = λ/q^e (prime to q) keeps x mod q^f: (g^c)^x ≡ h^c.
    const u64 Gq = g_parts[i], Hq = h_parts[i];
    if (steps)
      steps->on_prime_power(q, pp.e, lambda / int_pow(q, fl[i].e), ring.from(Gq), ring.from(Hq));
    const u64 gamma = ring.pow(Gq, qe / q);
    // Needed only to move on to the next digit.
    const u64 Gq_inverse = pp.e > 1 ? ring.pow(Gq, qe - 1) : one;
    const u64 gamma_plain = ring.from(gamma);
    const u64 where = component(gamma_plain, q, fn);
    u64 xq = 0, qj = 1;
    u64 current = Hq;  // Hq·Gq^-xq
    for (unsigned j = 0; j < pp.e; ++j, qj *= q) {
      // Each method below answers "none" for a delta outside ⟨gamma⟩: baby-step giant-step by
      // its exhaustive table, rho and index calculus by delta^q ≢ 1 in a cyclic group.
      const u64 delta = j + 1 == pp.e ? current : ring.pow(current, qe / q / qj);
      if (steps) steps->on_digit_problem(q, j, gamma_plain, ring.from(delta), where);
      std::optional<u64> d;
      DlogMethod method = DlogMethod::direct;
      if (delta == one) {
        d = 0;
      } else if (delta == gamma) {
        d = 1;
      } else {
        const u64 gc = gamma_plain % where, dc = ring.from(delta) % where;
        if (where != q && index_calculus_pays(where, q) && is_prime(where)) {
          IndexCalculusOptions ic;
          ic.seed = options.seed;
          d = index_calculus_log(where, q, gc, dc, ic,
                                 steps ? steps->index_calculus_steps() : nullptr);
          method = DlogMethod::index_calculus;
        }
        if (!d) {
          if (q < kRhoThreshold || (where & 1) == 0) {
            d = where == n ? detail::bsgs_log(ring, gamma, delta, q, steps)
                           : bsgs_log(gc, dc, q, where, steps);
            method = DlogMethod::bsgs;
          } else {
            d = rho_log(gc, dc, q, where, options.seed, steps);
            method = DlogMethod::rho;
          }
        }
        // Solved in one factor of n: delta may still differ from gamma^d in another.
        if (d && where != n) {
          const u64 power = ring.pow(gamma, *d);
          if (power != delta) {
            if (steps) steps->on_digit_rejected(q, j, *d, ring.from(power));
            d.reset();
          }
        }
      }
      if (!d) {
        if (steps) steps->on_digit_none(q, j);
        return {std::nullopt, m, fm};
      }
      if (steps) steps->on_digit(q, j, *d, method);
      xq += *d * qj;
      if (*d != 0 && j + 1 < pp.e) current = ring.mul(current, ring.pow(Gq_inverse, *d * qj));
    }
    if (steps) steps->on_residue(q, pp.e, xq);
    // Coprime moduli whose product divides m: always solved.
    const Congruence both[] = {{x, modulus}, {xq, qe}};
    const CrtResult joined = crt(both);
    x = joined.x;
    modulus = joined.modulus;
  }
  if (steps) steps->on_combined(x, m);
  return {x, m, fm};
}

}  // namespace arith64
