#include "arith64/dlog.hpp"

#include "arith64/prime.hpp"
#include "ring.hpp"

namespace arith64 {

namespace {

// The modulus a subproblem of prime order q is solved in: the first factor p^k of n where gamma
// is not 1, reduced to p itself when q != p (the kernel of U(p^k) -> U(p) is a p-group, so
// gamma keeps its order q there, and F_p is where index calculus works).
u64 component(u64 gamma, u64 q, const Factorization& fn) {
  for (const PrimePower& pp : fn) {
    const u64 pk = detail::int_pow(pp.p, pp.e);
    if (gamma % pk == 1 % pk) continue;
    return q == pp.p ? pk : pp.p;
  }
  return 0;  // gamma = 1: not of order q
}

}  // namespace

std::optional<u64> dlog(u64 g, u64 h, u64 n, const Factorization& fn, const DlogOptions& options,
                        DlogSteps* steps) {
  if (n < 2) return std::nullopt;
  g %= n;
  h %= n;
  if (detail::gcd(g, n) != 1 || detail::gcd(h, n) != 1) return std::nullopt;
  const detail::Ring ring(n);
  const u64 one = ring.one();
  const u64 G = ring.to(g), H = ring.to(h);

  // The order of g: remove each prime from λ(n) while g^(k/q) stays 1.
  Factorization fm = detail::factor_lambda(fn);
  u64 m = 1;
  for (const PrimePower& pp : fm) m *= detail::int_pow(pp.p, pp.e);
  if (steps) steps->on_lambda(m, fm);
  for (PrimePower& pp : fm) {
    while (pp.e > 0 && ring.pow(G, m / pp.p) == one) {
      m /= pp.p;
      --pp.e;
    }
  }
  std::erase_if(fm, [](const PrimePower& pp) { return pp.e == 0; });
  if (steps) steps->on_order(m, fm);

  const u64 hm = ring.pow(H, m);
  if (hm != one) {
    if (steps) steps->on_h_outside(ring.from(hm));
    return std::nullopt;
  }

  u64 x = 0, modulus = 1;  // x mod modulus, the prime powers combined so far
  for (const PrimePower& pp : fm) {
    const u64 q = pp.p;
    const u64 qe = detail::int_pow(q, pp.e);
    const u64 Gq = ring.pow(G, m / qe), Hq = ring.pow(H, m / qe);
    if (steps) steps->on_prime_power(q, pp.e, ring.from(Gq), ring.from(Hq));
    const u64 gamma = ring.pow(Gq, qe / q);
    const u64 Gq_inverse = ring.pow(Gq, qe - 1);
    const u64 gamma_plain = ring.from(gamma);
    const u64 where = component(gamma_plain, q, fn);
    u64 xq = 0, qj = 1;
    u64 current = Hq;  // Hq·Gq^-xq
    for (unsigned j = 0; j < pp.e; ++j, qj *= q) {
      const u64 delta = ring.pow(current, qe / q / qj);
      if (ring.pow(delta, q) != one) {
        if (steps) steps->on_digit_none(q, j);
        return std::nullopt;
      }
      if (steps) steps->on_digit_problem(q, j, gamma_plain, ring.from(delta), where);
      std::optional<u64> d;
      DlogMethod method = DlogMethod::direct;
      if (delta == one) {
        d = 0;
      } else if (delta == gamma) {
        d = 1;
      } else {
        const u64 gc = gamma_plain % where, dc = ring.from(delta) % where;
        if (q >= kIndexCalculusThreshold && where != q && is_prime(where)) {
          IndexCalculusOptions ic;
          ic.seed = options.seed;
          d = index_calculus_log(where, q, gc, dc, ic,
                                 steps ? steps->index_calculus_steps() : nullptr);
          method = DlogMethod::index_calculus;
        }
        if (!d) {
          if (q < kRhoThreshold || (where & 1) == 0) {
            d = bsgs_log(gc, dc, q, where, steps);
            method = DlogMethod::bsgs;
          } else {
            d = rho_log(gc, dc, q, where, options.seed, steps);
            method = DlogMethod::rho;
          }
        }
        // Solved in one factor of n: delta may still differ from gamma^d in another.
        if (d && ring.pow(gamma, *d) != delta) d.reset();
      }
      if (!d) {
        if (steps) steps->on_digit_none(q, j);
        return std::nullopt;
      }
      if (steps) steps->on_digit(q, j, *d, method);
      xq += *d * qj;
      if (*d != 0) current = ring.mul(current, ring.pow(Gq_inverse, *d * qj));
    }
    if (steps) steps->on_residue(q, pp.e, xq);
    // x ≡ xq (mod qe) and x ≡ x (mod modulus), coprime moduli whose product divides m.
    const u64 t = mul_mod(sub_mod(xq, x % qe, qe), detail::inverse_mod(modulus % qe, qe), qe);
    x += static_cast<u64>(static_cast<u128>(modulus) * t);
    modulus *= qe;
  }
  if (steps) steps->on_combined(x, m);
  return x;
}

}  // namespace arith64
