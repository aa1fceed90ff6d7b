// The self-initialising quadratic sieve.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>

#include "arithmp/integer.hpp"

namespace arithmp {

struct SiqsOptions {
  unsigned threads = 1;  // sieving threads, 1 to 256 (0 counts as 1, more as 256); the factor
                         // found does not depend on it
  u64 seed = 1;          // picks the A's; another seed, another (equally valid) run
  // Large primes a relation may keep: 1 or 2; 0 lets the size of n choose (2 above 200 bits).
  unsigned large_primes = 0;
  // How the large primes of the base are sieved: 1 straight into the whole interval, 2 through
  // buckets per block; 0 lets the size choose (the whole interval while it fits the L2 cache).
  // The relations found, so the factor, are the same.
  unsigned large_sieve = 0;
  // Set from another thread (time limit, signal) to stop the run; it then returns nullopt.
  const std::atomic<bool>* stop = nullptr;
};

// The parameters of a run, chosen from the size of k·n.
struct SiqsParameters {
  unsigned multiplier = 1;           // k, the Knuth–Schroeppel multiplier: the sieve factors k·n
  std::size_t bits = 0;              // bits of k·n
  std::size_t factor_base = 0;       // primes in the factor base (with 2 and those of k)
  u64 largest_prime = 0;             // of the factor base
  u64 sieve_half_width = 0;          // M: each polynomial is sieved over -M <= x < M
  std::size_t block_bytes = 0;       // one sieve block, sized for the L1 cache
  unsigned a_primes = 0;             // s: primes in each A, so 2^(s-1) polynomials per A
  u64 small_prime_limit = 0;         // primes below it are not sieved (small-prime variation)
  u64 large_prime_bound = 0;         // a relation may keep one prime above the base, below this
  u64 double_large_bound = 0;        // or two such primes whose product is below this; 0: not two
  double threshold_bits = 0;         // a sieve value at least this many bits is tried by division
  std::size_t relations_needed = 0;  // full relations and cycles wanted before the matrix
  unsigned threads = 1;
};

// The count of relations at the end of the sieve.
struct SiqsSieveCounts {
  u64 polynomials = 0;             // sieved, in the A's used
  u64 a_values = 0;                // A's used for the matrix
  std::size_t full = 0;            // relations smooth over the factor base
  std::size_t partial = 0;         // relations with one or two large primes
  std::size_t double_partial = 0;  // of them with two
  std::size_t cycles = 0;          // relations combined from partials whose large primes pair up
  std::size_t long_cycles = 0;     // of them combining three partials or more
  double seconds = 0;              // of sieving, on the wall clock
  double relation_seconds = 0;     // of it, merging the relations and pairing partials into cycles
};

// The matrix over GF(2): one row per relation, one column per prime (and the sign).
struct SiqsMatrix {
  std::size_t rows = 0, columns = 0;                  // as built
  std::size_t reduced_rows = 0, reduced_columns = 0;  // after the structured elimination
  std::size_t dependencies = 0;                       // found by the dense elimination
  double seconds = 0;
};

// What siqs_factor() reports, in order: parameters; progress, repeatedly; sieved; matrix;
// square_root; when no dependency splits n, more_relations and again from progress. Nothing is
// reported for a number outside the domain (or one whose factor turns up while the base is
// built), and the run ends without the later steps when stopped. Every method is called from
// the thread that called siqs_factor(), and has an empty default.
struct SiqsSteps {
  virtual ~SiqsSteps() = default;
  // Once, before sieving.
  virtual void parameters(const SiqsParameters&) {}
  // While sieving, at most every quarter of a second, and once more when enough: full relations,
  // cycles, and the sum of both that is needed.
  virtual void progress(std::size_t /*full*/, std::size_t /*cycles*/, std::size_t /*needed*/) {}
  // The sieve is over: what it gathered, in all rounds so far.
  virtual void sieved(const SiqsSieveCounts&) {}
  // The matrix and its dependencies.
  virtual void matrix(const SiqsMatrix&) {}
  // The square roots: the dependencies tried until one split n (split false when none did).
  virtual void square_root(std::size_t /*tried*/, bool /*split*/, double /*seconds*/) {}
  // No dependency split n: the sieve goes on until needed relations (five more rounds at most,
  // then nullopt).
  virtual void more_relations(std::size_t /*needed*/) {}
};

// The smallest and largest sizes siqs_factor() takes, in bits.
inline constexpr std::size_t siqs_min_bits = 40;
inline constexpr std::size_t siqs_max_bits = 400;

// A proper factor of n, for odd composite n of siqs_min_bits to siqs_max_bits bits that is not a
// perfect power and has no prime factor below 1000. nullopt when stopped, or when n is outside
// that domain.
std::optional<Int> siqs_factor(const Int& n, const SiqsOptions& options = {},
                               SiqsSteps* steps = nullptr);

}  // namespace arithmp
