/*
 * Folds the congruences from left to right into one residue and modulus, which need not be coprime
 * to the next modulus. Each merge uses the extended gcd and grows the modulus to the lcm. A failed
 * merge triggers a search back for one earlier congruence that conflicts.
 */
#include "arithmp/crt.hpp"

namespace arithmp {
namespace {

Int mod(const Int& x, const Int& n) {
  Int r;
  mpz_fdiv_r(r.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t());
  return r;
}

}  // namespace

CrtResult crt(std::span<const Congruence> system, CrtSteps* steps) {
  CrtResult r;
  // A modulus below 1 is reported with both indices equal, before any merge reaches steps.
  for (std::size_t i = 0; i < system.size(); ++i)
    if (system[i].modulus < 1) {
      r.solved = false;
      r.first = r.second = i;
      return r;
    }
  if (system.empty()) return r;
  r.modulus = system[0].modulus;
  r.x = mod(system[0].residue, r.modulus);
  for (std::size_t j = 1; j < system.size(); ++j) {
    CrtMerge m{j,
               r.x,
               r.modulus,
               mod(system[j].residue, system[j].modulus),
               system[j].modulus,
               0,
               0,
               0,
               false,
               0,
               0,
               0};
    mpz_gcdext(m.g.get_mpz_t(), m.u.get_mpz_t(), m.v.get_mpz_t(), m.m0.get_mpz_t(),
               m.n.get_mpz_t());
    const Int difference = m.a - m.x0;
    m.compatible = mpz_divisible_p(difference.get_mpz_t(), m.g.get_mpz_t()) != 0;
    if (m.compatible) {
      const Int step = m.n / m.g;
      // u·m0 ≡ g mod n, so m0·t ≡ a − x0 mod n. For 2 mod 4 and 4 mod 6: g = 2, step = 3, t = 2, x
      // = 2 + 4·2 = 10 mod 12.
      m.t = mod(Int(difference / m.g * m.u), step);
      m.lcm = m.m0 * step;
      m.x = mod(Int(m.x0 + m.m0 * m.t), m.lcm);
    }
    // Reported before the failure exit, so steps also sees the incompatible merge.
    if (steps) steps->on_merge(m);
    if (!m.compatible) {
      // The system is solvable exactly when every pair is: some earlier congruence disagrees.
      r.solved = false;
      r.second = j;
      for (std::size_t i = 0; i < j; ++i) {
        Int g;
        mpz_gcd(g.get_mpz_t(), system[i].modulus.get_mpz_t(), m.n.get_mpz_t());
        if (mod(system[i].residue, g) != mod(m.a, g)) {
          r.first = i;
          break;
        }
      }
      r.x = 0;
      r.modulus = 1;
      return r;
    }
    r.x = m.x;
    r.modulus = m.lcm;
  }
  return r;
}

}  // namespace arithmp
