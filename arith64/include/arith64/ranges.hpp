// Whole ranges of moduli: segmented sieves that give φ(n) and λ(n) for every n of a block, and
// the odd primes of a block with their smallest primitive roots. Each sieve works on one block
// at a time in memory of its own (a few arrays of the block's length), so a range of any length
// costs the sieving primes up to √max (below 2^20, a few megabytes at most) and the prime
// powers up to 2^16 plus one block per thread. The sieving tables are read-only once built and
// shared by every thread's sieve.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "arith64/montgomery.hpp"

namespace arith64 {

// Every range bound must lie below this: the sieving primes stay below 2^20 and every φ, λ and
// cofactor below 2^40.
inline constexpr u64 kRangeLimit = u64{1} << 40;

// The odd primes r <= √max with what the sieves need about each: the prime powers of r − 1's
// odd part, with inverses for exact division and divisibility tests. Built once, shared.
class SievingPrimes {
 public:
  // The tables for every n <= max; max >= kRangeLimit is outside the domain and is treated as
  // kRangeLimit − 1.
  explicit SievingPrimes(u64 max);

  u64 max() const { return max_; }

  // One odd prime power d = s^j of r − 1 (s^f exactly divides r − 1), with d^-1 mod 2^64 and
  // ⌊(2^64 − 1)/d⌋: x is a multiple of d exactly when x·inverse mod 2^64 <= limit, and then
  // x·inverse mod 2^64 is x/d. The same holds modulo 2^32 with the inverse's low half and
  // limit32 = ⌊(2^32 − 1)/d⌋.
  struct Power {
    u64 d;
    u64 inverse;
    u64 limit;
    std::uint32_t limit32;
    std::uint32_t s;
    unsigned j;
    unsigned f;
  };
  struct Prime {
    u64 r;
    u64 inverse;     // r^-1 mod 2^64
    u64 limit;       // ⌊(2^64 − 1)/r⌋
    unsigned two;    // v2(r − 1)
    unsigned first;  // r − 1's odd prime powers are powers()[first .. first + count):
    unsigned count;  // for each prime s in increasing order, s^1 .. s^f
  };
  const std::vector<Prime>& primes() const { return primes_; }
  const std::vector<Power>& powers() const { return powers_; }
  // A prime power s^j: x is a multiple of it exactly when x·inverse <= limit, modulo 2^64 or,
  // with the low halves, modulo 2^32.
  struct Divisor {
    u64 inverse;
    u64 limit;
    std::uint32_t inverse32;
    std::uint32_t limit32;
    std::uint32_t s;
  };
  // For odd m < 2·factors().size(), at factors()[m / 2]: m's prime factors with multiplicity
  // as the powers s, s^2 … s^e of each s^e of m, indices in divisors(), padded with index 0,
  // the divisor 1 (s = 1: every x is its multiple). All four kManyFactors, a second divisor 1,
  // when m has more than four. The table stops at √max or 2^16, whichever is smaller.
  static constexpr std::uint16_t kManyFactors = 1;
  struct Factors {
    std::uint16_t divisor[4];
  };
  const std::vector<Divisor>& divisors() const { return divisors_; }
  const std::vector<Factors>& factors() const { return factors_; }
  // factors()[k]'s first two divisors, inline for the 32-bit tests: x is a multiple of the
  // slot's s^j when x·inverse mod 2^32 <= limit; less is s − 1, or 0 in an empty slot.
  struct FirstFactors {
    std::uint32_t inverse[2];
    std::uint32_t limit[2];
    std::uint16_t less[2];
  };
  const std::vector<FirstFactors>& first_factors() const { return first_factors_; }

 private:
  u64 max_;
  std::vector<Prime> primes_;
  std::vector<Power> powers_;
  std::vector<Divisor> divisors_;
  std::vector<Factors> factors_;
  std::vector<FirstFactors> first_factors_;
};

// What the summary of a scan carries; two summaries of consecutive ranges combine exactly.
struct ScanSummary {
  u64 noncyclic = 0;    // n with U(n) not cyclic
  u128 phi_sum = 0;     // Σ φ(n)
  u128 lambda_sum = 0;  // Σ λ(n)
  u64 q_max = 0;        // the largest q = φ(n)/λ(n) (1 for a cyclic group); 0 when empty
  u64 q_max_n = 0;      // the first n with q(n) = q_max; 0 when empty
  // Appends the summary of the range that follows this one.
  void append(const ScanSummary& next);
  // Adds the summary of a disjoint range, before or after this one: the same as append in the
  // right order, whatever the order of the calls (a tie on q_max keeps the smaller n).
  void merge(const ScanSummary& other);
  friend bool operator==(const ScanSummary&, const ScanSummary&) = default;
};

// φ(n) and λ(n) (Carmichael's function) for every n of one block lo <= n < lo + count.
class PhiLambdaSieve {
 public:
  // A sieve for blocks of up to capacity numbers (capacity >= 1) below tables->max().
  PhiLambdaSieve(std::shared_ptr<const SievingPrimes> tables, std::size_t capacity);

  // Sieves lo .. lo + count − 1. Domain: lo >= 1, 1 <= count <= capacity, lo + count − 1 <=
  // tables->max(). Returns false and leaves the block empty (count() = 0) outside it. With
  // values false only the summary and φ and λ of lo are kept, which is all a summary needs.
  bool run(u64 lo, std::size_t count, bool values = true);

  u64 lo() const { return lo_; }
  std::size_t count() const { return count_; }
  // φ(lo + i) and λ(lo + i) for i < count(), or only i = 0 after run(lo, count, false).
  const u64* phi() const { return phi_.data(); }
  const u64* lambda() const { return lambda_.data(); }
  // The summary of the block's n, made while sieving; empty after a refused block.
  const ScanSummary& summary() const { return summary_; }

 private:
  // One n while sieving: n with the primes found so far divided out, φ so far, λ's odd part
  // so far and v2(λ). Together, so that a sieving prime's hit touches one cache line; in 32
  // bits while every n of the block is below 2^32.
  template <typename Word>
  struct Cell {
    Word rest;
    Word phi;
    Word lambda;
    Word two;
  };
  template <typename Word, bool values>
  void sieve(std::vector<Cell<Word>>& cells);
  // The odd primes up to kPresieved together repeat with period kPeriod: their cells are copied
  // from one pattern, made on first use.
  static constexpr u64 kPresieved = 11;
  static constexpr std::size_t kPeriod = 3 * 5 * 7 * 11;
  template <typename Word>
  const std::vector<Cell<Word>>& presieved();

  std::shared_ptr<const SievingPrimes> tables_;
  u64 lo_ = 0;
  std::size_t count_ = 0;
  std::vector<Cell<std::uint32_t>> cells32_;
  std::vector<Cell<u64>> cells64_;
  std::vector<Cell<std::uint32_t>> pattern32_;
  std::vector<Cell<u64>> pattern64_;
  std::vector<u64> phi_;
  std::vector<u64> lambda_;
  ScanSummary summary_;
};

// Adds the block's n (in increasing order) to summary.
void add_to_summary(const PhiLambdaSieve& block, ScanSummary& summary);

// The odd primes of one block lo <= p < lo + count, with the distinct primes of p − 1 and the
// smallest primitive root of each.
class PrimitiveRootSieve {
 public:
  // The bases whose share of primes is compared with Artin's densities, in this order.
  static constexpr unsigned kArtinBases[] = {2, 3, 5, 6, 7, 10};
  static constexpr std::size_t kArtinCount = std::size(kArtinBases);

  PrimitiveRootSieve(std::shared_ptr<const SievingPrimes> tables, std::size_t capacity);

  // Sieves lo .. lo + count − 1. Domain: lo >= 1, 1 <= count <= capacity, lo + count − 1 <=
  // tables->max(). Returns false and finds no prime (primes() empty) outside it.
  bool run(u64 lo, std::size_t count);

  // The odd primes found, in increasing order, and their smallest primitive roots.
  const std::vector<u64>& primes() const { return primes_; }
  const std::vector<u64>& roots() const { return roots_; }
  // Bit k set when kArtinBases[k] is a primitive root of primes()[i] (never when p | a).
  const std::vector<unsigned char>& artin() const { return artin_; }
  // The distinct primes of primes()[i] − 1, in increasing order (2 first).
  std::vector<u64> factors_of_p_minus_1(std::size_t i) const;

 private:
  // One powering for the lanes (p < 2^32): an exponent (p − 1)/q, p's arithmetic, the
  // exponent's place and p's.
  struct Job {
    std::uint32_t e, n, inverse, one, slot, owner;
  };
  void sieve_primes(u64 lo, std::size_t count);
  void sieve_factors(u64 lo, std::size_t count);

  std::shared_ptr<const SievingPrimes> tables_;
  std::size_t capacity_;
  std::vector<unsigned char> composite_;  // for the odd n of a block, at i / 2
  std::vector<u64> primes_;
  std::vector<u64> roots_;
  std::vector<unsigned char> artin_;
  std::vector<std::uint32_t> index_;  // index in primes_ of the odd lo + i at i / 2, or kNone
  std::vector<std::uint32_t> hits_;   // the primes' indices among the n ≡ 1 (mod 2r)
  std::vector<u64> smooth_;           // the part of p − 1 made of 2 and the sieving primes
  std::vector<unsigned> factors_;     // the small odd primes of p − 1 (their indices in the
                                      // tables), kMaxSmallFactors places per prime
  std::vector<unsigned char> factor_count_;
  std::vector<u64> exponents_;  // (p − 1)/q for the odd primes q of each p − 1, in order
  std::vector<unsigned> first_exponent_;  // each prime's first in exponents_
  std::vector<Job> jobs_[33];             // by the exponents' lengths (bit widths)
  std::vector<std::uint32_t> values_;     // 2, 3, 5 and 7 to each exponent
  std::vector<unsigned char> fails_;      // the Artin bases that are not roots of each p
};

// Artin's constant ∏ over primes (1 − 1/(p(p − 1))) = 0.3739558136…
inline constexpr double kArtinConstant = 0.37395581361920228805;

// The conjectured density of the primes for which a is a primitive root (Artin's conjecture
// with Heilbronn's correction), for 2 <= a < 2^32 not a perfect power: Artin's constant,
// times 1 − μ(|h|)·∏_{p | h} 1/(p² − p − 1) when the squarefree part h of a is ≡ 1 (mod 4).
// 0 for a perfect power or a < 2 (outside the domain).
double artin_density(u64 a);

}  // namespace arith64
