// Factorisation of integers of any size, with the steps reported to an optional observer.
#pragma once

#include <vector>

#include "arithmp/prime.hpp"

namespace arithmp {

struct PrimeFactor {
  Int p;
  unsigned e = 1;
  Primality status = Primality::proved;  // proved or probable
};

// A composite part that could not be split within the limits.
struct CompositeFactor {
  Int m;
  unsigned e = 1;
};

struct Factorization {
  std::vector<PrimeFactor> primes;          // distinct, in increasing order
  std::vector<CompositeFactor> composites;  // distinct, in increasing order, prime to the primes
  bool complete() const { return composites.empty(); }
};

struct FactorOptions {
  unsigned threads = 1;
  double time_limit = 0;  // seconds for the whole factorisation; 0 for none
  u64 seed = 1;
};

// What factor() can report.
struct FactorSteps {
  virtual ~FactorSteps() = default;
};

// The factorisation of n >= 1 (empty for 1). n < 1 gives the empty factorisation.
Factorization factor(const Int& n, const FactorOptions& options = {}, FactorSteps* steps = nullptr);

}  // namespace arithmp
