// The primitive-root sieve: the block's primes and the odd primes of each p − 1 by sieving, then
// each smallest root from powers of 2, 3, 5 and 7 shared by the candidates built from them; see
// arith64/ranges.hpp.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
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

// (r/p) for r = 2, 3, 5, 7 and an odd prime p > 7 not among them: (2/p) from p mod 8, the others
// from p mod r by reciprocity.
struct Characters {
  int chi[4];
};
constexpr Characters characters(u64 p) {
  return {{(p & 7) == 1 || (p & 7) == 7 ? 1 : -1, (p % 3 == 1 ? 1 : -1) * ((p & 3) == 3 ? -1 : 1),
           (p % 5 == 1 || p % 5 == 4) ? 1 : -1,
           ((1u << (p % 7)) & 0x16 ? 1 : -1) * ((p & 3) == 3 ? -1 : 1)}};
}

// For p > 7 prime, at p mod 840 (= 8·3·5·7): bit k set when kArtinBases[k] is a quadratic residue
// of p, so not a primitive root.
struct ResidueTable {
  unsigned char of[840] = {};
  constexpr ResidueTable() {
    for (unsigned c = 1; c < 840; c += 2) {
      const Characters x = characters(c);
      const int* chi = x.chi;
      of[c] = static_cast<unsigned char>((chi[0] == 1) | (chi[1] == 1) << 1 | (chi[2] == 1) << 2 |
                                         (chi[0] * chi[1] == 1) << 3 | (chi[3] == 1) << 4 |
                                         (chi[0] * chi[2] == 1) << 5);
    }
  }
};
constexpr ResidueTable kResidues;
// The bits of 2, 3, 5 and 7 in kResidues.
constexpr unsigned char kSmallResidues = 0x17;

// Bit k set when kArtinBases[k] to the exponent is 1, from v = 2, 3, 5 and 7 to it.
template <typename Arith, typename Word>
[[gnu::always_inline]] inline unsigned ones(const Arith& m, const Word* v) {
  const Word one = m.one();
  return static_cast<unsigned>(v[0] == one) | static_cast<unsigned>(v[1] == one) << 1 |
         static_cast<unsigned>(v[2] == one) << 2 |
         static_cast<unsigned>(m.mul(v[0], v[1]) == one) << 3 |
         static_cast<unsigned>(v[3] == one) << 4 |
         static_cast<unsigned>(m.mul(v[0], v[2]) == one) << 5;
}

// The smallest primitive root of the prime p > 7 that none of the Artin bases generates: the
// candidates from 11 up, those that are products of 2, 3, 5 and 7 from the powers already made
// (values[4t + r] = (2, 3, 5, 7)[r]^exponents[t]), the others by powers of their own.
template <typename Arith, typename Word>
u64 root_above_ten(const Arith& m, u64 p, const u64* exponents, unsigned count_q,
                   const Word* values) {
  const Characters x = characters(p);
  const int* chi = x.chi;
  auto smooth_generates = [&](const Smooth& s) {
    int c = 1;
    for (int r = 0; r < 4; ++r)
      if (s.e[r] & 1) c *= chi[r];
    if (c != -1) return false;
    for (unsigned t = 0; t < count_q; ++t) {
      const Word* v = values + 4 * t;
      Word y = 0;
      bool started = false;
      for (int r = 0; r < 4; ++r)
        for (unsigned j = 0; j < s.e[r]; ++j) {
          y = started ? m.mul(y, v[r]) : v[r];
          started = true;
        }
      if (y == m.one()) return false;
    }
    return true;
  };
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

// In bits, which of the Artin bases are primitive roots of the prime p > 7, from fails: bit k
// set when kArtinBases[k]^((p − 1)/q) is 1 for some odd prime q of p − 1.
unsigned char artin_bits(u64 p, unsigned fails) {
  return static_cast<unsigned char>(~(fails | kResidues.of[p % 840]) & 0x3f);
}

// The smallest primitive root of the prime p > 7, with the Artin bases' bits into bits.
template <typename Arith>
u64 smallest_root(const Arith& m, u64 p, const u64* exponents, unsigned count_q,
                  unsigned char& bits) {
  using Word = decltype(m.one());
  Word values[(kMaxSmallFactors + 1) * 4];
  unsigned fails = 0;
  for (unsigned t = 0; t < count_q; ++t) {
    power4(m, exponents[t], values + 4 * t);
    fails |= ones(m, values + 4 * t);
  }
  bits = artin_bits(p, fails);
  if (bits != 0) return PrimitiveRootSieve::kArtinBases[std::countr_zero(bits)];
  return root_above_ten(m, p, exponents, count_q, values);
}

constexpr std::uint32_t kNone = ~std::uint32_t{0};

// n^-1 mod 2^32 for odd n: (3n) xor 2 is right in its low 5 bits, and each Newton step
// doubles them.
constexpr std::uint32_t inverse_mod_2_32(std::uint32_t n) {
  std::uint32_t x = (3 * n) ^ 2;
  for (int bits = 5; bits < 32; bits *= 2) x *= 2 - n * x;
  return x;
}
static_assert(inverse_mod_2_32(3) * 3 == 1 && inverse_mod_2_32(4294967291u) * 4294967291u == 1);

// x mod r for a sieving prime r, by its ⌊(2^64 − 1)/r⌋ instead of a division: the quotient
// from the high half of x times it is short by at most one.
u64 mod_prime(u64 x, const SievingPrimes::Prime& prime) {
  const u64 q = static_cast<u64>((static_cast<u128>(x) * prime.limit) >> 64);
  const u64 rest = x - q * prime.r;
  return rest >= prime.r ? rest - prime.r : rest;
}

// The first i >= 0 with lo + i ≡ 1 (mod 2r) (lo >= 1): lo − 1 mod 2r is lo − 1 mod r, or that
// plus r, whichever has the parity of lo − 1.
std::size_t first_one_mod(u64 lo, const SievingPrimes::Prime& prime) {
  u64 rest = mod_prime(lo - 1, prime);
  if ((rest ^ (lo - 1)) & 1) rest += prime.r;
  return static_cast<std::size_t>(rest == 0 ? 0 : 2 * prime.r - rest);
}

// The odd n = 2t + 1 that 3, 5, 7, 11 or 13 divides, at t mod kWheel: a block starts from a
// copy of it, and the sieve goes on from 17.
constexpr unsigned kWheel = 3 * 5 * 7 * 11 * 13;
constexpr u64 kWheelPrimes[] = {3, 5, 7, 11, 13};
const unsigned char* small_multiples() {
  static const auto table = [] {
    std::vector<unsigned char> t(kWheel);
    for (unsigned i = 0; i < kWheel; ++i)
      for (u64 r : kWheelPrimes) t[i] |= (2 * i + 1) % r == 0;
    return t;
  }();
  return table.data();
}

}  // namespace

PrimitiveRootSieve::PrimitiveRootSieve(std::shared_ptr<const SievingPrimes> tables,
                                       std::size_t capacity)
    : tables_(std::move(tables)),
      capacity_(capacity),
      composite_(capacity / 2 + 9),
      index_(capacity / 2 + 1),
      hits_(capacity / 6 + 2) {}

// The odd primes of the block, the odd n alone: lo + i at i / 2, since the odd n's i all have
// one parity. Each prime's smooth part starts as the power of 2 in p − 1.
void PrimitiveRootSieve::sieve_primes(u64 lo, std::size_t count) {
  const u64 hi = lo + count - 1;
  const std::size_t odd_first = (lo & 1) ? 0 : 1, odd = (count - odd_first + 1) / 2;
  unsigned char* composite = composite_.data();
  const unsigned char* wheel = small_multiples();
  for (std::size_t j = 0, t = static_cast<std::size_t>((lo + odd_first) / 2 % kWheel); j < odd;) {
    const std::size_t run = std::min<std::size_t>(odd - j, kWheel - t);
    std::copy(wheel + t, wheel + t + run, composite + j);
    j += run;
    t = 0;
  }
  // The small primes themselves, and 1.
  for (u64 r : kWheelPrimes)
    if (r >= lo && r <= hi) composite[(r - lo) / 2] = 0;
  if (lo == 1) composite[0] = 1;
  for (const SievingPrimes::Prime& prime : tables_->primes()) {
    const u64 r = prime.r;
    if (r <= kWheelPrimes[std::size(kWheelPrimes) - 1]) continue;
    if (r * r > hi) break;
    const u64 below = mod_prime(lo - 1, prime);  // the first multiple from lo: lo + r − 1 − below
    u64 start = std::max(r * r, lo + r - 1 - below);
    if ((start & 1) == 0) start += r;
    for (std::size_t i = static_cast<std::size_t>(start - lo) / 2; i < odd; i += r)
      composite[i] = 1;
  }
  // The primes from eight flags at a time (each 0 or 1): a set bit of ~word & 0x01…01 is a
  // prime. The flags past the block are set first.
  std::fill(composite + odd, composite + odd + 8, 1);
  std::fill(index_.begin(), index_.begin() + static_cast<std::ptrdiff_t>(odd), kNone);
  primes_.resize(odd);
  smooth_.resize(odd);
  std::size_t found = 0;
  for (std::size_t j = 0; j < odd; j += 8) {
    u64 word;
    std::memcpy(&word, composite + j, 8);
    for (u64 bits = ~word & 0x0101010101010101; bits != 0; bits &= bits - 1) {
      const std::size_t at = j + static_cast<std::size_t>(std::countr_zero(bits)) / 8;
      const u64 n = lo + odd_first + 2 * at;
      index_[at] = static_cast<std::uint32_t>(found);
      primes_[found] = n;
      smooth_[found] = (n - 1) & (1 - n);
      ++found;
    }
  }
  primes_.resize(found);
  smooth_.resize(found);
}

// The odd primes r of each p − 1 (p ≡ 1 mod 2r), and r again in the smooth part for each r^j
// that divides p − 1 (p ≡ 1 mod 2r^j): what is left of p − 1 is 1 or one prime above √hi.
void PrimitiveRootSieve::sieve_factors(u64 lo, std::size_t count) {
  const u64 hi = lo + count - 1;
  const auto& sieving = tables_->primes();
  factors_.resize(primes_.size() * kMaxSmallFactors);
  factor_count_.assign(primes_.size(), 0);
  for (const SievingPrimes::Prime& prime : sieving) {
    const u64 r = prime.r;
    if (r * r > hi) break;
    const auto which = static_cast<unsigned>(&prime - sieving.data());
    // The hits on primes first, without a branch per n (about one n in nine is prime, too
    // irregular to predict); then each hit's prime, apart.
    std::size_t hits = 0;
    for (std::size_t i = first_one_mod(lo, prime); i < count; i += 2 * r) {
      const std::uint32_t k = index_[i / 2];
      hits_[hits] = k;
      hits += k != kNone;
    }
    // r again in the smooth part for each further power of r in p − 1 (rarely: one r in r).
    for (std::size_t h = 0; h < hits; ++h) {
      const std::uint32_t k = hits_[h];
      factors_[std::size_t{k} * kMaxSmallFactors + factor_count_[k]++] = which;
      u64 part = r, quotient = (primes_[k] - 1) * prime.inverse;
      for (; quotient * prime.inverse <= prime.limit; quotient *= prime.inverse) part *= r;
      smooth_[k] *= part;
    }
  }
}

bool PrimitiveRootSieve::run(u64 lo, std::size_t count) {
  primes_.clear();
  roots_.clear();
  artin_.clear();
  smooth_.clear();
  factors_.clear();
  factor_count_.clear();
  if (lo == 0 || count == 0 || count > capacity_ || lo - 1 > tables_->max() - count) return false;
  const u64 hi = lo + count - 1;
  const auto& sieving = tables_->primes();
  sieve_primes(lo, count);
  sieve_factors(lo, count);
  const std::size_t primes = primes_.size();

  roots_.resize(primes);
  artin_.resize(primes);
  // The exponents (p − 1)/q for the odd primes q of each p − 1: m/q is m times q's inverse
  // modulo 2^64 for a small q, and the smooth part for the large one. For the lanes, each
  // p > 7 also gets its jobs, straight into the bucket of each exponent's length.
#if defined(__x86_64__)
  const bool lanes = detail::avx2_lanes() && hi < (u64{1} << 32);
#else
  const bool lanes = false;
#endif
  // Room for kMaxSmallFactors + 1 exponents a prime; the vector keeps its size between blocks,
  // so that it is not filled again each time.
  if (exponents_.size() < primes * (kMaxSmallFactors + 1))
    exponents_.resize(primes * (kMaxSmallFactors + 1));
  u64* const exponents = exponents_.data();
  unsigned made = 0;
  first_exponent_.resize(primes + 1);
  if (lanes) {
    for (auto& bucket : jobs_) bucket.clear();
    fails_.resize(primes);
  }
  for (std::size_t k = 0; k < primes; ++k) {
    const unsigned first = made;
    first_exponent_[k] = first;
    const u64 m = primes_[k] - 1;
    const unsigned* f = &factors_[k * kMaxSmallFactors];
    const unsigned small = factor_count_[k];
    for (unsigned j = 0; j < small; ++j) exponents[made++] = m * sieving[f[j]].inverse;
    if (smooth_[k] != m) exponents[made++] = smooth_[k];
    if (!lanes || m < 8) continue;
    const auto p = static_cast<std::uint32_t>(m + 1);
    const std::uint32_t inverse = inverse_mod_2_32(p);
    const std::uint32_t one = static_cast<std::uint32_t>((0 - p) % p);
    fails_[k] = kResidues.of[p % 840];
    // With 2, 3, 5 and 7 all residues, so is every product of them: none can generate, and
    // their powers are never looked at.
    if ((fails_[k] & kSmallResidues) == kSmallResidues) continue;
    for (unsigned t = first; t < made; ++t) {
      const auto e = static_cast<std::uint32_t>(exponents[t]);
      jobs_[std::bit_width(e)].push_back({e, p, inverse, one, t, static_cast<std::uint32_t>(k)});
    }
  }
  first_exponent_[primes] = made;
  auto exponents_of = [&](std::size_t k) { return exponents + first_exponent_[k]; };
  auto count_of = [&](std::size_t k) { return first_exponent_[k + 1] - first_exponent_[k]; };

  std::size_t k = 0;
  for (; k < primes && primes_[k] <= 7; ++k) {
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
  if (lanes) {
    // Every power of the block first, two at a time, the exponents of a pair of about the
    // same length (in order of length), with which bases each sends to 1; then each prime's
    // search.
    values_.resize(4 * std::size_t{made});
#if defined(__x86_64__)
    auto arithmetic = [](const Job& job) { return Montgomery32(job.n, job.inverse, job.one); };
    const Job* waiting = nullptr;
    for (const auto& bucket : jobs_)
      for (const Job& b : bucket) {
        if (waiting == nullptr) {
          waiting = &b;
          continue;
        }
        const Job& a = *waiting;
        waiting = nullptr;
        const Montgomery32 ma = arithmetic(a), mb = arithmetic(b);
        std::uint32_t *va = &values_[4 * a.slot], *vb = &values_[4 * b.slot];
        detail::power4x2_avx2(ma, a.e, va, mb, b.e, vb);
        fails_[a.owner] |= static_cast<unsigned char>(ones(ma, va));
        fails_[b.owner] |= static_cast<unsigned char>(ones(mb, vb));
      }
    if (waiting != nullptr) {
      const Job& a = *waiting;
      const Montgomery32 ma = arithmetic(a);
      detail::power4_avx2(ma, a.e, &values_[4 * a.slot]);
      fails_[a.owner] |= static_cast<unsigned char>(ones(ma, &values_[4 * a.slot]));
    }
#endif
    for (; k < primes; ++k) {
      const auto bits = static_cast<unsigned char>(~fails_[k] & 0x3f);
      artin_[k] = bits;
      roots_[k] = bits != 0 ? kArtinBases[std::countr_zero(bits)]
                            : root_above_ten(Montgomery32(static_cast<std::uint32_t>(primes_[k])),
                                             primes_[k], exponents_of(k), count_of(k),
                                             &values_[4 * first_exponent_[k]]);
    }
    return true;
  }
  for (; k < primes; ++k) {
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
  const u64 cofactor = (primes_[k] - 1) / smooth_[k];
  if (cofactor > 1) f.push_back(cofactor);
  return f;
}

}  // namespace arith64
