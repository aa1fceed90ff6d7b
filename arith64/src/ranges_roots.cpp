// The primitive-root sieve: the block's primes and the odd primes of each p − 1 by sieving, then
// each smallest root from powers of 2, 3, 5 and 7 shared by the candidates built from them; see
// arith64/ranges.hpp.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "arith64/integer.hpp"
#include "arith64/ranges.hpp"
#include "lanes.hpp"

namespace arith64 {

namespace {

using detail::Montgomery32;
using detail::power4;

// p − 1 < 2^40 has at most ten odd primes (2·3·5·…·31 < 2^40 < 2·3·…·37), all found by the
// sieve except at most one above √(p − 1).
constexpr unsigned kMaxSmallFactors = 10;

// Candidates below this that are perfect powers are skipped: if h^k generates, so does h < h^k.
constexpr unsigned kPowerTable = 1024;

struct PerfectPowers {
  bool is[kPowerTable] = {};
  constexpr PerfectPowers() {
    for (unsigned h = 2; h * h < kPowerTable; ++h)
      for (unsigned m = h * h; m < kPowerTable; m *= h) is[m] = true;
  }
};
constexpr PerfectPowers kPerfectPowers;

// The exponents of 2, 3, 5 and 7 in each g < kPowerTable, when g has no other prime.
struct Smooth {
  bool smooth;
  unsigned e[4];
};
struct SmoothTable {
  Smooth of[kPowerTable] = {};
  constexpr SmoothTable() {
    constexpr unsigned r[4] = {2, 3, 5, 7};
    for (unsigned g = 1; g < kPowerTable; ++g) {
      unsigned rest = g;
      for (int i = 0; i < 4; ++i)
        while (rest % r[i] == 0) rest /= r[i], ++of[g].e[i];
      of[g].smooth = rest == 1;
    }
  }
};
constexpr SmoothTable kSmooth;

// Whether g (2 <= g < 2^32) generates U(p), given (p − 1)/q for each odd prime q of p − 1: g
// must be a quadratic non-residue (the test for q = 2, by the Jacobi symbol) and g^((p − 1)/q)
// ≢ 1 for every odd q.
template <typename Arith>
bool generates(const Arith& m, u64 g, const u64* exponents, unsigned count, u64 p) {
  if (jacobi(g, p) != -1) return false;
  const auto x = m.to(static_cast<decltype(m.one())>(g % p));
  for (unsigned k = 0; k < count; ++k)
    if (m.pow(x, exponents[k]) == m.one()) return false;
  return true;
}

// The smallest primitive root of the prime p > 7, and in bits which of the Artin bases are
// primitive roots. Every candidate that is a product of 2, 3, 5 and 7 is tested from the
// quadratic characters and the powers r^((p − 1)/q) of these four, computed once per q.
// The same from the powers already made: values[4t + r] = (2, 3, 5, 7)[r]^exponents[t].
template <typename Arith, typename Word>
u64 smallest_root_from(const Arith& m, u64 p, const u64* exponents, unsigned count_q,
                       const Word* values, unsigned char& bits);

template <typename Arith>
u64 smallest_root(const Arith& m, u64 p, const u64* exponents, unsigned count_q,
                  unsigned char& bits) {
  using Word = decltype(m.one());
  Word values[(kMaxSmallFactors + 1) * 4];
  for (unsigned t = 0; t < count_q; ++t) power4(m, exponents[t], values + 4 * t);
  return smallest_root_from(m, p, exponents, count_q, values, bits);
}

template <typename Arith, typename Word>
u64 smallest_root_from(const Arith& m, u64 p, const u64* exponents, unsigned count_q,
                       const Word* values, unsigned char& bits) {
  // (2/p) from p mod 8; (r/p) for r = 3, 5, 7 from p mod r by reciprocity.
  const int chi[4] = {(p & 7) == 1 || (p & 7) == 7 ? 1 : -1,
                      (p % 3 == 1 ? 1 : -1) * ((p & 3) == 3 ? -1 : 1),
                      (p % 5 == 1 || p % 5 == 4) ? 1 : -1,
                      ((1u << (p % 7)) & 0x16 ? 1 : -1) * ((p & 3) == 3 ? -1 : 1)};
  auto smooth_generates = [&](const Smooth& s) {
    int c = 1;
    for (int r = 0; r < 4; ++r)
      if (s.e[r] & 1) c *= chi[r];
    if (c != -1) return false;
    for (unsigned t = 0; t < count_q; ++t) {
      const Word* v = values + 4 * t;
      Word x = 0;
      bool started = false;
      for (int r = 0; r < 4; ++r)
        for (unsigned j = 0; j < s.e[r]; ++j) {
          x = started ? m.mul(x, v[r]) : v[r];
          started = true;
        }
      if (x == m.one()) return false;
    }
    return true;
  };
  // The candidates up to 10 that are not perfect powers are the Artin bases 2, 3, 5, 6, 7, 10:
  // all six at once, without a branch per base. Bit k of each mask stands for kArtinBases[k].
  unsigned residues = 0;  // quadratic residues: fail for q = 2
  if (chi[0] == 1) residues |= 1u << 0;
  if (chi[1] == 1) residues |= 1u << 1;
  if (chi[2] == 1) residues |= 1u << 2;
  if (chi[0] * chi[1] == 1) residues |= 1u << 3;
  if (chi[3] == 1) residues |= 1u << 4;
  if (chi[0] * chi[2] == 1) residues |= 1u << 5;
  unsigned fails = residues;
  for (unsigned t = 0; t < count_q && fails != 0x3f; ++t) {
    const Word* v = values + 4 * t;
    const Word one = m.one();
    fails |= static_cast<unsigned>(v[0] == one) | static_cast<unsigned>(v[1] == one) << 1 |
             static_cast<unsigned>(v[2] == one) << 2 |
             static_cast<unsigned>(m.mul(v[0], v[1]) == one) << 3 |
             static_cast<unsigned>(v[3] == one) << 4 |
             static_cast<unsigned>(m.mul(v[0], v[2]) == one) << 5;
  }
  bits = static_cast<unsigned char>(~fails & 0x3f);
  if (bits != 0) return PrimitiveRootSieve::kArtinBases[std::countr_zero(bits)];
  for (u64 g = 11;; ++g) {
    if (g < kPowerTable) {
      if (kPerfectPowers.is[g]) continue;
      const Smooth& s = kSmooth.of[g];
      if (s.smooth ? smooth_generates(s) : generates(m, g, exponents, count_q, p)) return g;
    } else if (generates(m, g, exponents, count_q, p)) {
      return g;
    }
  }
}

}  // namespace

PrimitiveRootSieve::PrimitiveRootSieve(std::shared_ptr<const SievingPrimes> tables,
                                       std::size_t capacity)
    : tables_(std::move(tables)),
      capacity_(capacity),
      composite_(capacity / 2 + 1),
      index_(capacity / 2 + 1) {}

bool PrimitiveRootSieve::run(u64 lo, std::size_t count) {
  primes_.clear();
  roots_.clear();
  artin_.clear();
  cofactor_.clear();
  factors_.clear();
  factor_count_.clear();
  if (lo == 0 || count == 0 || count > capacity_ || lo - 1 > tables_->max() - count) return false;
  const u64 hi = lo + count - 1;
  const auto& sieving = tables_->primes();

  // The odd primes of the block, the odd n alone: lo + i at i / 2, since the odd n's i all
  // have one parity.
  const std::size_t odd_first = (lo & 1) ? 0 : 1;
  std::fill(composite_.begin(), composite_.begin() + static_cast<std::ptrdiff_t>(count / 2 + 1), 0);
  unsigned char* composite = composite_.data();
  if (lo == 1) composite[0] = 1;
  for (const SievingPrimes::Prime& prime : sieving) {
    const u64 r = prime.r;
    if (r * r > hi) break;
    u64 start = std::max(r * r, (lo + r - 1) / r * r);
    if ((start & 1) == 0) start += r;
    for (std::size_t i = static_cast<std::size_t>(start - lo) / 2, last = (count - 1) / 2;
         i <= last; i += r)
      composite[i] = 1;
  }
  for (std::size_t i = odd_first; i < count; i += 2) {
    if (composite[i / 2]) {
      index_[i / 2] = -1;
      continue;
    }
    const u64 m = lo + i - 1;
    index_[i / 2] = static_cast<int>(primes_.size());
    primes_.push_back(lo + i);
    cofactor_.push_back(m >> std::countr_zero(m));
  }
  factors_.resize(primes_.size() * kMaxSmallFactors);
  factor_count_.assign(primes_.size(), 0);

  // The odd primes r of each p − 1: p ≡ 1 (mod 2r).
  for (const SievingPrimes::Prime& prime : sieving) {
    const u64 r = prime.r;
    if (r * r > hi) break;
    const u64 step = 2 * r;
    for (std::size_t i = static_cast<std::size_t>((step - (lo - 1) % step) % step); i < count;
         i += step) {
      const int k = index_[i / 2];
      if (k < 0) continue;
      factors_[static_cast<std::size_t>(k) * kMaxSmallFactors + factor_count_[k]++] =
          static_cast<unsigned>(&prime - sieving.data());
      u64 c = cofactor_[k];
      do c *= prime.inverse;
      while (c * prime.inverse <= prime.limit);
      cofactor_[k] = c;
    }
  }

  roots_.resize(primes_.size());
  artin_.resize(primes_.size());
  // The exponents (p − 1)/q for the odd primes q of each p − 1.
  exponents_.clear();
  first_exponent_.resize(primes_.size() + 1);
  for (std::size_t k = 0; k < primes_.size(); ++k) {
    first_exponent_[k] = static_cast<unsigned>(exponents_.size());
    const u64 m = primes_[k] - 1;
    // q divides m: m/q is m times q's inverse modulo 2^64; the cofactor's quotient, an integer
    // below 2^53, is exact in a double.
    for (unsigned j = 0; j < factor_count_[k]; ++j)
      exponents_.push_back(m * sieving[factors_[k * kMaxSmallFactors + j]].inverse);
    if (cofactor_[k] > 1)
      exponents_.push_back(
          static_cast<u64>(static_cast<double>(m) / static_cast<double>(cofactor_[k])));
  }
  first_exponent_[primes_.size()] = static_cast<unsigned>(exponents_.size());
  auto exponents_of = [&](std::size_t k) { return exponents_.data() + first_exponent_[k]; };
  auto count_of = [&](std::size_t k) { return first_exponent_[k + 1] - first_exponent_[k]; };

  std::size_t k = 0;
  for (; k < primes_.size() && primes_[k] <= 7; ++k) {
    // Too small for the shared powers of 2, 3, 5 and 7 (one of them is p).
    const u64 p = primes_[k];
    const Montgomery mont(p);
    u64 g = 2;
    while (!generates(mont, g, exponents_of(k), count_of(k), p)) ++g;
    roots_[k] = g;
    unsigned char bits = 0;
    for (std::size_t a = 0; a < kArtinCount; ++a)
      if (kArtinBases[a] % p != 0 &&
          generates(mont, kArtinBases[a], exponents_of(k), count_of(k), p))
        bits |= static_cast<unsigned char>(1u << a);
    artin_[k] = bits;
  }
#if defined(__x86_64__)
  if (detail::avx2_lanes() && hi < (u64{1} << 32)) {
    // Every power of the block first, two at a time, the exponents of a pair of about the
    // same length (in order of length); then each prime's search.
    const std::size_t first_job = first_exponent_[k], jobs = exponents_.size() - first_job;
    job_owner_.resize(jobs);
    for (std::size_t j = k; j < primes_.size(); ++j)
      for (unsigned t = first_exponent_[j]; t < first_exponent_[j + 1]; ++t)
        job_owner_[t - first_job] = static_cast<unsigned>(j);
    job_order_.resize(jobs);
    unsigned starts[67] = {};
    for (std::size_t j = 0; j < jobs; ++j) ++starts[2 + std::bit_width(exponents_[first_job + j])];
    for (int b = 1; b < 67; ++b) starts[b] += starts[b - 1];
    for (std::size_t j = 0; j < jobs; ++j)
      job_order_[starts[1 + std::bit_width(exponents_[first_job + j])]++] =
          static_cast<unsigned>(j);
    montgomery_.assign(3 * primes_.size(), 0);
    for (std::size_t j = k; j < primes_.size(); ++j) {
      const Montgomery32 m(static_cast<std::uint32_t>(primes_[j]));
      montgomery_[3 * j] = m.modulus();
      montgomery_[3 * j + 1] = m.inverse();
      montgomery_[3 * j + 2] = m.one();
    }
    auto arithmetic = [&](std::size_t j) {
      return Montgomery32(montgomery_[3 * j], montgomery_[3 * j + 1], montgomery_[3 * j + 2]);
    };
    values_.resize(4 * exponents_.size());
    std::size_t o = 0;
    for (; o + 1 < jobs; o += 2) {
      const std::size_t a = first_job + job_order_[o], b = first_job + job_order_[o + 1];
      detail::power4x2_avx2(arithmetic(job_owner_[a - first_job]), exponents_[a], &values_[4 * a],
                            arithmetic(job_owner_[b - first_job]), exponents_[b], &values_[4 * b]);
    }
    if (o < jobs) {
      const std::size_t a = first_job + job_order_[o];
      detail::power4_avx2(arithmetic(job_owner_[a - first_job]), exponents_[a], &values_[4 * a]);
    }
    for (; k < primes_.size(); ++k)
      roots_[k] = smallest_root_from(arithmetic(k), primes_[k], exponents_of(k), count_of(k),
                                     &values_[4 * first_exponent_[k]], artin_[k]);
    return true;
  }
#endif
  for (; k < primes_.size(); ++k) {
    const u64 p = primes_[k];
    if (p < (u64{1} << 32))
      roots_[k] = smallest_root(Montgomery32(static_cast<std::uint32_t>(p)), p, exponents_of(k),
                                count_of(k), artin_[k]);
    else
      roots_[k] = smallest_root(Montgomery(p), p, exponents_of(k), count_of(k), artin_[k]);
  }
  return true;
}

std::vector<u64> PrimitiveRootSieve::factors_of_p_minus_1(std::size_t k) const {
  std::vector<u64> f{2};
  if (k >= primes_.size()) return {};
  for (unsigned j = 0; j < factor_count_[k]; ++j)
    f.push_back(tables_->primes()[factors_[k * kMaxSmallFactors + j]].r);
  if (cofactor_[k] > 1) f.push_back(cofactor_[k]);
  return f;
}

}  // namespace arith64
