// Factorisation of integers of any size, with the steps reported to an optional observer.
#pragma once

#include <atomic>
#include <vector>

#include "arithmp/prime.hpp"
#include "arithmp/siqs.hpp"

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
  // Set from another thread (a signal) to stop: the parts not yet split are then left composite.
  const std::atomic<bool>* stop = nullptr;
  // Composites above this many decimal digits are not handed to the sieve (it would take days);
  // nor those above siqs_max_bits.
  unsigned siqs_max_digits = 110;
  ProveOptions prove = {};  // for each prime above 2^64
};

// The methods that split a composite, in the order they are tried.
enum class Method { rho, pm1, ecm, siqs };

// One run of a method on a composite m, and what it found.
struct Attempt {
  Method method = Method::rho;
  Int m;               // the composite worked on
  Int d;               // a proper factor of m, or 0 when none was found
  u64 iterations = 0;  // rho: steps of the walk
  u64 b1 = 0, b2 = 0;  // p − 1 and ecm: the bounds of stages 1 and 2
  unsigned stage = 0;  // p − 1 and ecm: the stage that found d (1 or 2), 0 when none
  u64 curves = 0;      // ecm: curves run at this B1, up to the one that found d
  u64 sigma = 0;       // ecm: σ of the curve that found d (GMP-ECM's parametrisation 1)
  double seconds = 0;  // the time the run took
};

// Why a composite part is left.
enum class Left {
  time_limit,  // options.time_limit reached, or options.stop set
  effort,      // every method ran to its bounds for this size without a split
};

// What factor() can report. Every method has an empty default, so an observer overrides only
// what it shows; a null observer costs nothing.
struct FactorSteps {
  virtual ~FactorSteps() = default;
  // n >= 2^64 divided by the primes below bound: the prime powers found and the cofactor left
  // (1 when n is fully factored).
  virtual void on_trial_division(const Int& /*n*/, u64 /*bound*/,
                                 const std::vector<PrimeFactor>& /*found*/,
                                 const Int& /*cofactor*/) {}
  // A part m < 2^64 factored by the 64-bit path into f (every prime proved). Also called for
  // n < 2^64 itself.
  virtual void on_small(const Int& /*m*/, const std::vector<PrimeFactor>& /*f*/) {}
  // m = root^k (k prime); root may be composite and is taken apart in turn.
  virtual void on_perfect_power(const Int& /*m*/, const Int& /*root*/, unsigned /*k*/) {}
  // A method ran on a composite: with a factor (a.d > 0) or without.
  virtual void on_attempt(const Attempt& /*a*/) {}
  // The observer handed to siqs_factor for each composite it gets; null for none.
  virtual SiqsSteps* siqs_steps() { return nullptr; }
  // p is prime: proved (with its certificate above 2^64), or probable when no proof was found in
  // options.prove's time. Once per distinct prime, in increasing order, after the splitting.
  virtual void on_prime(const Int& /*p*/, const PrimalityProof& /*proof*/) {}
  // m^e is left composite, and why. After the primes.
  virtual void on_composite(const Int& /*m*/, unsigned /*e*/, Left /*why*/) {}
};

// The factorisation of n >= 1 (empty for 1). n < 1 gives the empty factorisation.
//
// Below 2^64, arith64::factor's (every prime proved). Above: trial division by the primes below
// 2^16; then each cofactor is tested by BPSW, taken apart as a perfect power, or split in turn
// by a short Pollard–Brent rho, Pollard's p − 1, elliptic curves (GMP-ECM) and the quadratic
// sieve (up to options.siqs_max_digits), each with bounds that grow with the cofactor's size, so
// that the curves and p − 1 take a small share of the sieve's expected time. Without a sieve
// for it, or when the sieve fails, a cofactor gets more curves up the ladder of B1 while
// options.time_limit allows (without a limit, curves up to B1 = 50000, up to B1 = 11000 above
// 1024 bits, none above 4096 bits). Parts not split are returned in composites: never a wrong
// factorisation, the product of all parts is n. The same answer whatever options.threads, and
// the same steps but for the sieve's counts (the curves run several at once and are read in
// order); the steps depend on options.seed.
Factorization factor(const Int& n, const FactorOptions& options = {}, FactorSteps* steps = nullptr);

// The product of every p^e and m^e of f.
Int product(const Factorization& f);

}  // namespace arithmp
