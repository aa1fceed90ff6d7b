// Placeholder until the factoring pipeline lands: trial division, then the cofactor as it is.
#include "arithmp/factor.hpp"

namespace arithmp {

Factorization factor(const Int& n, const FactorOptions&, FactorSteps*) {
  Factorization f;
  if (n < 1) return f;
  Int m = n;
  for (unsigned long p = 2; p < (1u << 20) && m > 1; ++p) {
    unsigned e = 0;
    while (mpz_divisible_ui_p(m.get_mpz_t(), p)) m /= p, ++e;
    if (e > 0) f.primes.push_back({Int(p), e, Primality::proved});
  }
  if (m > 1) {
    const PrimalityProof proof = prove_prime(m);
    if (proof.status == Primality::composite)
      f.composites.push_back({m, 1});
    else
      f.primes.push_back({m, 1, proof.status});
  }
  return f;
}

}  // namespace arithmp
