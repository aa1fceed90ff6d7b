// The sieve's shared parts: the factor base, the A's, and sieving the polynomials of one A.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "arith64/montgomery.hpp"
#include "arithmp/integer.hpp"

namespace arithmp::siqs {

using u32 = std::uint32_t;

// Everything the sieving threads read and never write.
struct Base {
  Int n, kn;
  u64 multiplier = 1;
  // Column 0 is the sign; column i + 1 is primes[i].
  std::vector<u32> primes;
  std::vector<u32> roots;          // a square root of kn mod each prime (0 for 2 and those of k)
  std::vector<std::uint8_t> logs;  // scaled log2 of each prime
  std::vector<char> sieved;        // 0 for 2 and the primes of k: found by division alone
  std::size_t first_sieved = 0;    // primes before it are not sieved (small-prime variation)
  std::size_t first_large = 0;     // primes from it on go through the buckets or, when whole,
  bool whole = false;              // straight into the whole interval
  u64 half_width = 0;              // M
  std::size_t length = 0;          // 2M, a multiple of 64
  std::size_t block = 0;           // bytes per block, a power of two
  unsigned block_shift = 0;
  std::uint8_t init = 0;  // each sieve byte starts here; a candidate reaches 128
  u64 large_bound = 0;    // a large prime stays below it
  u64 double_bound = 0;   // a rest of two large primes stays below it; 0 for one large prime only
};

// One A: its primes (indices into Base::primes), the B_l, so 2^(s-1) polynomials.
struct AValue {
  u64 index = 0;  // in the run's sequence of A's
  Int a;
  std::vector<u32> factors;
  std::vector<Int> b_parts;
  std::vector<u32> b_scales;  // g_l < q_l: B_l = (A / q_l) g_l
};

// A relation: X^2 ≡ (-1)^e0 ∏ p_i^e_i · large · large2 (mod n), columns listed once per power;
// large < large2 when both are primes, 1 for none.
struct Relation {
  Int x;
  std::vector<u32> columns;
  u64 large = 1, large2 = 1;
};

namespace detail {
// The vector code of the sieve's inner loops, chosen at run time.
enum class Simd { plain, avx2, avx512 };
// The best the processor has (plain off x86-64).
Simd simd_supported();
// Makes every sieve run level from now on, lowered to what the processor has, so that tests can
// run each path; returns the level now used. Not for use while a sieve runs.
Simd use_simd(Simd level);
// Bit i % 64 of hit[i / 64] set when position j is a root of prime i < count (roots r1, r2; inv
// and lim as in Sieve::odd_inverse_), on the current level; the bits past count clear.
void flag_roots(u32 j, const u32* r1, const u32* r2, const u32* inv, const u32* lim, u64* hit,
                std::size_t count);
}  // namespace detail

// Builds the B_l of an A from its primes: B = Σ ±B_l gives B^2 ≡ kn (mod A).
AValue make_a(const Base& base, u64 index, std::vector<u32> factors);

// One thread's sieve, its arrays sized for the base.
class Sieve {
 public:
  explicit Sieve(const Base& base);
  // Sieves the 2^(s-1) polynomials of a, appending the relations found to out, in a fixed
  // order; false (out then partial) when abort was set meanwhile.
  bool run(const AValue& a, std::vector<Relation>& out, const std::atomic<bool>& abort);

 private:
  // Sieves the polynomial of b, its roots in root1_, root2_.
  void sieve_polynomial(const AValue& a, const Int& b, std::vector<Relation>& out);
  // Divides q(x) at position by the primes of the base that divide it (of the large ones, when
  // the interval goes through buckets, landed: those whose bucket entries fell there) and keeps
  // the relation if what is left is one or two large primes within the bounds.
  // Adds the medium primes' logs to the block of len bytes at sv that starts at start, moving
  // their next positions past it.
  void sieve_medium(std::uint8_t* sv, std::size_t start, std::size_t len);
  // The offsets in sv[0, len) of the bytes that reached 128, into candidates_; len a multiple of
  // 64.
  void find_candidates(const std::uint8_t* sv, std::size_t len);
  void divide(const AValue& a, const Int& b, const Int& c, std::size_t position,
              std::span<const u32> landed, std::vector<Relation>& out);

  const Base& base_;
  bool whole_ = false;  // the large primes straight into the interval, found again by division
  std::vector<u64> reciprocal_;           // floor((2^64 - 1) / p): x mod p by a product
  std::vector<std::vector<u32>> deltas_;  // 2 B_l / A mod p
  std::vector<u32> root1_, root2_;        // of the current polynomial, as sieve positions
  std::vector<u32> modulus_;              // p, or 0 for a prime not sieved for this A
  // For odd p and |d| < 2^31 (d taken mod 2^32), p | d exactly when d · (1/p mod 2^32) is within
  // (2^31 - 1) / p of 0 mod 2^32: no division by p, no absolute value. Both 0 for 2 and the primes
  // of k, which are then tried everywhere.
  std::vector<u32> odd_inverse_, quotient_limit_;
  // For odd p, 1/p mod 2^128 and floor((2^128 - 1) / p): a q(x) of two words tested and divided
  // by products alone. Unused for 2.
  std::vector<arith64::u128> inverse2_, limit2_;
  std::vector<u64> hits_;           // the primes whose roots land on a candidate, a bit each
  std::vector<u32> next1_, next2_;  // the medium primes' next positions
  // Per block, up to bucket_room_ hits of the large primes: (prime index << block_shift) | offset,
  // so the base stays below 2^17 primes.
  std::vector<u32> buckets_;
  std::vector<std::size_t> bucket_fill_;
  std::vector<u32*> bucket_end_;  // while filling: each bucket's next free entry
  // The large primes in runs of one log each: where each run starts in the base and its log, and
  // per run and block where its entries start in the block's bucket (run-major).
  std::vector<std::size_t> run_start_;
  std::vector<std::uint8_t> run_log_;
  std::vector<std::size_t> run_fill_;
  std::size_t bucket_room_ = 0;
  std::vector<std::uint8_t> block_;  // with a spare byte at its end
  // floor(block / p) for the medium primes, floor(length / p) for the large ones.
  std::vector<u32> reach_;
  std::vector<u32> candidates_;               // offsets in the block
  std::vector<std::uint16_t> mark_;           // per offset: 1 + its index among candidates_, or 0
  std::vector<std::vector<u32>> large_hits_;  // per candidate: its large primes
  std::vector<u32> columns_;                  // of the candidate being divided
  Int q_, t_;
};

}  // namespace arithmp::siqs
