// Primality of integers of any size: BPSW, and certificates that prove it.
#pragma once

#include "arithmp/integer.hpp"

namespace arithmp {

// What is known of a number's primality.
enum class Primality {
  composite,
  probable,  // passes BPSW, not proved
  proved,
};

// BPSW: a strong probable prime to base 2 and a strong Lucas probable prime (Selfridge's
// parameters). Exact below 2^64; above, no composite is known to pass. False for n < 2.
bool is_probable_prime(const Int& n);

struct ProveOptions {
  double seconds = 1.0;  // time allowed for the search of a proof
};

// prove_prime's answer: composite, probable (passes BPSW, no proof found in the time allowed), or
// proved.
struct PrimalityProof {
  Primality status = Primality::composite;
};

// Decides n's primality, and proves it when a proof can be found in the time allowed. For n < 2,
// composite.
PrimalityProof prove_prime(const Int& n, const ProveOptions& options = {});

}  // namespace arithmp
