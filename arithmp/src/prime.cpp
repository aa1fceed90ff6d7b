// Placeholder until the project's own BPSW and certificates land.
#include "arithmp/prime.hpp"

namespace arithmp {

bool is_probable_prime(const Int& n) {
  return mpz_probab_prime_p(n.get_mpz_t(), 30) > 0;
}

PrimalityProof prove_prime(const Int& n, const ProveOptions&) {
  const int r = mpz_probab_prime_p(n.get_mpz_t(), 30);
  return {r == 0 ? Primality::composite : r == 2 ? Primality::proved : Primality::probable};
}

}  // namespace arithmp
