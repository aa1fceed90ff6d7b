// Sieving the polynomials of one A: roots by additions alone along a Gray code of the B's, byte
// logarithms over L1-sized blocks, the large primes of the base straight into an interval that
// fits the L2 cache or through buckets beyond, candidates divided by the primes whose roots land
// on them.
#include "siqs_sieve.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "arith64/factor.hpp"
#include "arith64/montgomery.hpp"
#include "arith64/prime.hpp"

namespace arithmp::siqs {

namespace {

u32 inverse_mod(u64 a, u32 p) {
  // Extended Euclid on small numbers; a not divisible by p.
  std::int64_t r0 = p, r1 = static_cast<std::int64_t>(a < p ? a : a % p), s0 = 0, s1 = 1;
  while (r1 != 0) {
    const std::int64_t q = r0 / r1;
    std::int64_t t = r0 - q * r1;
    r0 = r1, r1 = t;
    t = s0 - q * s1;
    s0 = s1, s1 = t;
  }
  return static_cast<u32>(s0 < 0 ? s0 + p : s0);
}

// Whether odd n > 1 passes Fermat's test to base 2: every prime does, and a composite that passes
// is rare.
bool fermat2(u64 n) {
  const arith64::Montgomery mont(n);
  return mont.pow(mont.to(2), n - 1) == mont.one();
}

// A proper factor of n, for odd composite n that is not a prime power: Pollard–Brent rho in
// Montgomery form, gcds taken over products of 64 steps. 0 when the walks tried all fail.
u64 rho_split(u64 n) {
  const arith64::Montgomery mont(n);
  for (u64 c = 1; c < 8; ++c) {
    const u64 add = mont.to(c);
    auto f = [&](u64 v) { return mont.add(mont.mul(v, v), add); };
    u64 y = mont.to(2), x = y, saved = y, product = mont.one(), g = 1;
    for (u64 r = 1; g == 1 && r < (u64{1} << 20); r *= 2) {
      x = y;
      for (u64 i = 0; i < r; ++i) y = f(y);
      for (u64 k = 0; k < r && g == 1; k += 64) {
        saved = y;
        for (u64 i = 0; i < 64 && i < r - k; ++i) {
          y = f(y);
          product = mont.mul(product, x > y ? x - y : y - x);
        }
        g = std::gcd(product, n);
      }
    }
    if (g == n) {  // the product overshot: step again one at a time from the last save
      g = 1;
      for (u64 i = 0; g == 1 && i < 64; ++i) {
        saved = f(saved);
        g = std::gcd(x > saved ? x - saved : saved - x, n);
      }
    }
    if (g != 1 && g != n) return g;
  }
  return 0;
}

// Bit i % 64 of hit[i / 64] set when position j is a root of prime i < count (see odd_inverse_),
// for the primes from first (a multiple of 64) on; the bits past count clear.
void flag_roots_from(std::size_t first, u32 j, const u32* r1, const u32* r2, const u32* inv,
                     const u32* lim, u64* hit, std::size_t count) {
  for (std::size_t i = first; i < count; i += 64) {
    u64 word = 0;
    for (std::size_t k = i; k < std::min(count, i + 64); ++k) {
      const u32 l = lim[k], d1 = (j - r1[k]) * inv[k] + l, d2 = (j - r2[k]) * inv[k] + l;
      word |= static_cast<u64>((d1 <= 2 * l) | (d2 <= 2 * l)) << (k - i);
    }
    hit[i / 64] = word;
  }
}

// Moves both roots of primes i < count by d[i] mod p[i], or by -d[i] when up; p[i] = d[i] = 0
// leaves them. The roots stay below p: min(r, r - p) is r - p exactly when r >= p.
[[gnu::always_inline]] inline void move_roots_body(u32* __restrict r1, u32* __restrict r2,
                                                   const u32* __restrict p, const u32* __restrict d,
                                                   bool up, std::size_t count) {
  if (up) {
    for (std::size_t i = 0; i < count; ++i) {
      const u32 step = p[i] - d[i], x = r1[i] + step, y = r2[i] + step;
      r1[i] = std::min(x, x - p[i]);
      r2[i] = std::min(y, y - p[i]);
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const u32 x = r1[i] + d[i], y = r2[i] + d[i];
      r1[i] = std::min(x, x - p[i]);
      r2[i] = std::min(y, y - p[i]);
    }
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The build targets plain x86-64; where the processor has AVX2 or AVX-512, 8 or 16 lanes of
// 32-bit products, each compare straight into the bits.
[[gnu::target("avx2")]] void flag_roots_avx2(u32 j, const u32* r1, const u32* r2, const u32* inv,
                                             const u32* lim, u64* hit, std::size_t count) {
#define MODARITH_LOAD8(x) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x))
  const __m256i at = _mm256_set1_epi32(static_cast<int>(j));
  std::size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    u64 word = 0;
    for (std::size_t k = 0; k < 64; k += 8) {
      const __m256i l = MODARITH_LOAD8(lim + i + k), v = MODARITH_LOAD8(inv + i + k),
                    l2 = _mm256_add_epi32(l, l);
      const __m256i d1 = _mm256_add_epi32(
          _mm256_mullo_epi32(_mm256_sub_epi32(at, MODARITH_LOAD8(r1 + i + k)), v), l);
      const __m256i d2 = _mm256_add_epi32(
          _mm256_mullo_epi32(_mm256_sub_epi32(at, MODARITH_LOAD8(r2 + i + k)), v), l);
      // d <= 2l as unsigned numbers: min(d, 2l) == d.
      const __m256i h = _mm256_or_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(d1, l2), d1),
                                        _mm256_cmpeq_epi32(_mm256_min_epu32(d2, l2), d2));
      word |= static_cast<u64>(static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(h))))
              << k;
    }
    hit[i / 64] = word;
  }
  flag_roots_from(i, j, r1, r2, inv, lim, hit, count);
}
#undef MODARITH_LOAD8
[[gnu::target("avx512f")]] void flag_roots_avx512(u32 j, const u32* r1, const u32* r2,
                                                  const u32* inv, const u32* lim, u64* hit,
                                                  std::size_t count) {
  const __m512i at = _mm512_set1_epi32(static_cast<int>(j));
  std::size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    u64 word = 0;
    for (std::size_t k = 0; k < 64; k += 16) {
      const __m512i l = _mm512_loadu_si512(lim + i + k), v = _mm512_loadu_si512(inv + i + k);
      const __m512i l2 = _mm512_add_epi32(l, l);
      const __m512i d1 = _mm512_add_epi32(
          _mm512_mullo_epi32(_mm512_sub_epi32(at, _mm512_loadu_si512(r1 + i + k)), v), l);
      const __m512i d2 = _mm512_add_epi32(
          _mm512_mullo_epi32(_mm512_sub_epi32(at, _mm512_loadu_si512(r2 + i + k)), v), l);
      const unsigned h = static_cast<unsigned>(_mm512_cmple_epu32_mask(d1, l2)) |
                         static_cast<unsigned>(_mm512_cmple_epu32_mask(d2, l2));
      word |= static_cast<u64>(h) << k;
    }
    hit[i / 64] = word;
  }
  flag_roots_from(i, j, r1, r2, inv, lim, hit, count);
}
[[gnu::target("avx2")]] void move_roots_avx2(u32* r1, u32* r2, const u32* p, const u32* d, bool up,
                                             std::size_t count) {
  move_roots_body(r1, r2, p, d, up, count);
}
#endif

using detail::Simd;

// The level every sieve runs, the best there is until a test lowers it.
std::atomic<Simd>& simd_level() {
  static std::atomic<Simd> level{detail::simd_supported()};
  return level;
}

void move_roots(u32* r1, u32* r2, const u32* p, const u32* d, bool up, std::size_t count) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (simd_level().load(std::memory_order_relaxed) != Simd::plain)
    return move_roots_avx2(r1, r2, p, d, up, count);
#endif
  move_roots_body(r1, r2, p, d, up, count);
}

}  // namespace

namespace detail {

Simd simd_supported() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (__builtin_cpu_supports("avx512f")) return Simd::avx512;
  if (__builtin_cpu_supports("avx2")) return Simd::avx2;
#endif
  return Simd::plain;
}

Simd use_simd(Simd level) {
  const Simd used = std::min(level, simd_supported());
  simd_level().store(used);
  return used;
}

void flag_roots(u32 j, const u32* r1, const u32* r2, const u32* inv, const u32* lim, u64* hit,
                std::size_t count) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  switch (simd_level().load(std::memory_order_relaxed)) {
    case Simd::avx512:
      return flag_roots_avx512(j, r1, r2, inv, lim, hit, count);
    case Simd::avx2:
      return flag_roots_avx2(j, r1, r2, inv, lim, hit, count);
    case Simd::plain:
      break;
  }
#endif
  flag_roots_from(0, j, r1, r2, inv, lim, hit, count);
}

}  // namespace detail

AValue make_a(const Base& base, u64 index, std::vector<u32> factors) {
  AValue v;
  v.index = index;
  v.a = 1;
  for (u32 i : factors) v.a *= base.primes[i];
  for (u32 i : factors) {
    const u32 q = base.primes[i];
    const Int rest = v.a / q;
    const u64 g =
        (static_cast<u64>(base.roots[i]) * inverse_mod(mpz_fdiv_ui(rest.get_mpz_t(), q), q)) % q;
    v.b_parts.push_back(rest * static_cast<unsigned long>(g));
    v.b_scales.push_back(static_cast<u32>(g));
  }
  v.factors = std::move(factors);
  return v;
}

Sieve::Sieve(const Base& base)
    : base_(base),
      whole_(base.whole),
      root1_(base.primes.size()),
      root2_(base.primes.size()),
      next1_(base.primes.size()),
      next2_(base.primes.size()),
      bucket_fill_((base.length + base.block - 1) / base.block),
      bucket_end_(bucket_fill_.size()),
      block_((whole_ ? base.length : base.block) + 1),
      mark_(whole_ ? 0 : base.block) {
  odd_inverse_.resize(base.primes.size());
  quotient_limit_.resize(base.primes.size());
  hits_.resize(
      ((whole_ ? base.primes.size() : std::min(base.first_large, base.primes.size())) + 63) / 64);
  modulus_.resize(base.primes.size());
  reciprocal_.resize(base.primes.size());
  inverse2_.resize(base.primes.size());
  limit2_.resize(base.primes.size());
  for (std::size_t i = 0; i < base.primes.size(); ++i) {
    const u32 p = base.primes[i];
    reciprocal_[i] = UINT64_MAX / p;
    if (p % 2 != 0) {
      arith64::u128 inv = p;  // correct low bits 3, 6, ..., 192
      for (int k = 0; k < 6; ++k) inv *= 2 - p * inv;
      inverse2_[i] = inv;
      limit2_[i] = ~arith64::u128{0} / p;
    }
    if (!base.sieved[i]) continue;  // 2 and the primes of k: flagged everywhere, then divided
    u32 inv = p;  // Newton's iteration doubles the correct low bits: 3, 6, 12, 24, 48
    for (int k = 0; k < 4; ++k) inv *= 2 - p * inv;
    odd_inverse_[i] = inv;
    quotient_limit_[i] = INT32_MAX / p;
  }
  // Each root of p lands at most ceil(block / p) times in a block.
  for (std::size_t i = base.first_large; i < base.primes.size() && !whole_; ++i)
    bucket_room_ += 2 * ((base.block + base.primes[i] - 1) / base.primes[i]);
  if (!whole_) buckets_.resize(bucket_fill_.size() * bucket_room_);
  reach_.resize(base.primes.size());
  for (std::size_t i = base.first_sieved; i < base.primes.size(); ++i)
    reach_[i] =
        static_cast<u32>((i < base.first_large ? base.block : base.length) / base.primes[i]);
  for (std::size_t i = base.first_large; i < base.primes.size(); ++i)
    if (i == base.first_large || base.logs[i] != base.logs[i - 1]) {
      run_start_.push_back(i);
      run_log_.push_back(base.logs[i]);
    }
  run_start_.push_back(base.primes.size());
  run_fill_.resize(run_log_.size() * bucket_fill_.size());
}

bool Sieve::run(const AValue& a, std::vector<Relation>& out, const std::atomic<bool>& abort) {
  const std::size_t s = a.factors.size(), size = base_.primes.size();
  const u64 m = base_.half_width;
  deltas_.assign(s, std::vector<u32>(size));
  Int b = 0;
  for (const Int& part : a.b_parts) b += part;
  // Residues mod p with no division of big numbers: an A below 2^63 and its B_l reduced straight,
  // a larger one from its primes (B_l = (A / q_l) g_l, A / q_l from the products of the other q's
  // before and after it).
  const bool small = mpz_sizeinbase(a.a.get_mpz_t(), 2) <= 63;
  std::vector<u64> before(s), parts(s), words(small ? s : 0);
  const u64 a_word = small ? to_u64(a.a) : 0;
  for (std::size_t l = 0; l < words.size(); ++l) words[l] = to_u64(a.b_parts[l]);
  for (std::size_t i = 0; i < size; ++i) {
    const u32 p = base_.primes[i];
    const u64 r = reciprocal_[i];
    auto mod = [p, r](u64 x) {  // x < 2^63: the quotient is short by one at most
      const u64 q = static_cast<u64>((static_cast<arith64::u128>(x) * r) >> 64), y = x - q * p;
      return y >= p ? y - p : y;
    };
    u64 am = 1;
    if (small)
      am = mod(a_word);
    else
      for (std::size_t l = 0; l < s; ++l) before[l] = am, am = mod(am * base_.primes[a.factors[l]]);
    if (!base_.sieved[i] || am == 0) {
      root1_[i] = root2_[i] = UINT32_MAX;  // not sieved for this A
      modulus_[i] = 0;
      continue;
    }
    modulus_[i] = p;
    const u64 inv = inverse_mod(am, p);
    u64 bm = 0;
    if (small) {
      for (std::size_t l = 0; l < s; ++l) bm += parts[l] = mod(words[l]);
    } else {
      u64 after = 1;
      for (std::size_t l = s; l-- > 0;) {
        parts[l] = mod(mod(before[l] * after) * a.b_scales[l]);
        after = mod(after * base_.primes[a.factors[l]]);
        bm += parts[l];
      }
    }
    bm = mod(bm);
    for (std::size_t l = 0; l < s; ++l)
      deltas_[l][i] = static_cast<u32>(mod(2 * parts[l] * inv));  // below 2 p^2
    const u64 t = base_.roots[i], mp = mod(m);
    root1_[i] = static_cast<u32>(mod((t + p - bm) * inv + mp));
    root2_[i] = static_cast<u32>(mod((2 * p - t - bm) * inv + mp));
  }
  const u64 count = u64{1} << (s - 1);
  for (u64 k = 0; k < count; ++k) {
    if (abort.load(std::memory_order_relaxed)) return false;
    if (k > 0) {
      // B moves by ±2 B_v; both roots move by the opposite multiple of 2 B_v / A.
      const unsigned v = static_cast<unsigned>(std::countr_zero(k));
      // The sign of ceil(k / 2^(v+1)): B_v changes sign in turn, the last B_l never.
      const bool up = (((k + (u64{1} << (v + 1)) - 1) >> (v + 1)) & 1) == 0;
      if (up)
        b += 2 * a.b_parts[v];
      else
        b -= 2 * a.b_parts[v];
      move_roots(root1_.data(), root2_.data(), modulus_.data(), deltas_[v].data(), up, size);
    }
    sieve_polynomial(a, b, out);
  }
  return true;
}

void Sieve::sieve_medium(std::uint8_t* sv, std::size_t start, std::size_t len) {
  const std::size_t medium_end = std::min(base_.first_large, base_.primes.size());
  const u32 end = static_cast<u32>(len);
  for (std::size_t i = base_.first_sieved; i < medium_end; ++i) {
    if (root1_[i] == UINT32_MAX) continue;
    const u32 p = base_.primes[i];
    const std::uint8_t lg = base_.logs[i];
    // Offsets in the block, both below p. Each lands floor(len / p) times for sure, then once more
    // or not: the last one goes to sv[len] when it falls beyond (the next block's first byte,
    // cleared later, or the spare byte), with no branch on it.
    u32 o1 = next1_[i] - static_cast<u32>(start), o2 = next2_[i] - static_cast<u32>(start);
    u32 k = len == base_.block ? reach_[i] : end / p;
    for (; k >= 2; k -= 2, o1 += 2 * p, o2 += 2 * p)  // two hits a root a step: half the loop
      sv[o1] += lg, sv[o2] += lg, sv[o1 + p] += lg, sv[o2 + p] += lg;
    if (k != 0) sv[o1] += lg, sv[o2] += lg, o1 += p, o2 += p;
    sv[std::min(o1, end)] += lg;
    sv[std::min(o2, end)] += lg;
    o1 += o1 < end ? p : 0;
    o2 += o2 < end ? p : 0;
    next1_[i] = static_cast<u32>(o1 + start), next2_[i] = static_cast<u32>(o2 + start);
  }
}

void Sieve::find_candidates(const std::uint8_t* sv, std::size_t len) {
  candidates_.clear();
#if defined(__SSE2__)
  // 64 bytes tested at once, most having no candidate, then the high bits of those in one mask;
  // the length is a multiple of 64.
  auto load = [sv](std::size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(sv + at));
  };
  for (std::size_t w0 = 0; w0 < len; w0 += 64) {
    const __m128i a = load(w0), b = load(w0 + 16), c = load(w0 + 32), d = load(w0 + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) continue;
    for (u64 mask = static_cast<u64>(static_cast<u32>(_mm_movemask_epi8(a))) |
                    static_cast<u64>(static_cast<u32>(_mm_movemask_epi8(b))) << 16 |
                    static_cast<u64>(static_cast<u32>(_mm_movemask_epi8(c))) << 32 |
                    static_cast<u64>(static_cast<u32>(_mm_movemask_epi8(d))) << 48;
         mask != 0; mask &= mask - 1)
      candidates_.push_back(static_cast<u32>(w0) + static_cast<u32>(std::countr_zero(mask)));
  }
#else
  // 32 bytes at a time, the length being a multiple of 64; most have no candidate.
  for (std::size_t w0 = 0; w0 < len; w0 += 32) {
    u64 words[4];
    std::memcpy(words, sv + w0, 32);
    if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) == 0) continue;
    for (std::size_t h = 0; h < 4; ++h) {
      u64 word = words[h] & 0x8080808080808080ULL;
      while (word != 0) {
        candidates_.push_back(static_cast<u32>(w0 + 8 * h) +
                              static_cast<unsigned>(std::countr_zero(word)) / 8);
        word &= word - 1;
      }
    }
  }
#endif
}

void Sieve::sieve_polynomial(const AValue& a, const Int& b, std::vector<Relation>& out) {
  const std::size_t size = base_.primes.size(), length = base_.length, block = base_.block;
  // C = (B^2 - kn) / A, exact since B^2 ≡ kn (mod A).
  Int c = b * b - base_.kn;
  mpz_divexact(c.get_mpz_t(), c.get_mpz_t(), a.a.get_mpz_t());
  const u32* const primes = base_.primes.data();
  u32 *r1 = root1_.data(), *r2 = root2_.data();
  const std::size_t medium_end = std::min(base_.first_large, size);
  for (std::size_t i = base_.first_sieved; i < medium_end; ++i)
    next1_[i] = root1_[i], next2_[i] = root2_[i];

  if (whole_) {
    // The interval fits the L2 cache: the medium primes block by block, then the large ones
    // straight into the whole of it; the byte sums are the same in any order.
    std::uint8_t* const sv = block_.data();
    for (std::size_t start = 0; start < length; start += block) {
      const std::size_t len = std::min(block, length - start);
      std::memset(sv + start, base_.init, len);
      sieve_medium(sv + start, start, len);
    }
    // A root of p lands floor(length / p) times for sure, then once more or not: that last one
    // goes to the spare byte past the interval when it falls beyond, with no branch on it.
    const u32 end = static_cast<u32>(length);
    const u32* const reach = reach_.data();
    for (std::size_t g = 0; g + 1 < run_start_.size(); ++g) {
      const std::uint8_t lg = run_log_[g];
      for (std::size_t i = run_start_[g]; i < run_start_[g + 1]; ++i) {
        if (r1[i] == UINT32_MAX) continue;
        const u32 p = primes[i];
        u32 x = r1[i], y = r2[i];
        for (u32 t = reach[i]; t != 0; --t, x += p, y += p) sv[x] += lg, sv[y] += lg;
        sv[std::min(x, end)] += lg;
        sv[std::min(y, end)] += lg;
      }
    }
    find_candidates(sv, length);
    for (u32 position : candidates_) divide(a, b, c, position, {}, out);
    return;
  }

  const unsigned shift = base_.block_shift;
  u32* const buckets = buckets_.data();
  std::size_t* const fill = bucket_fill_.data();
  const std::size_t room = bucket_room_, blocks = bucket_fill_.size();
  const u32 mask = static_cast<u32>(block - 1);
  u32** const ends = bucket_end_.data();
  for (std::size_t k = 0; k < blocks; ++k) ends[k] = buckets + k * room;
  auto put = [&](u32 pos, u32 tag) { *ends[pos >> shift]++ = tag | (pos & mask); };
  for (std::size_t g = 0; g + 1 < run_start_.size(); ++g) {
    for (std::size_t k = 0; k < blocks; ++k)
      run_fill_[g * blocks + k] = static_cast<std::size_t>(ends[k] - (buckets + k * room));
    for (std::size_t i = run_start_[g]; i < run_start_[g + 1]; ++i) {
      if (r1[i] == UINT32_MAX) continue;
      const u32 p = primes[i], tag = static_cast<u32>(i) << shift;
      // Each root's hits in order, so that a bucket stays sorted by prime; a prime beyond the
      // interval hits at most once per root.
      if (p >= length) {
        if (r1[i] < length) put(r1[i], tag);
        if (r2[i] < length) put(r2[i], tag);
        continue;
      }
      for (u32 pos = r1[i]; pos < length; pos += p) put(pos, tag);
      for (u32 pos = r2[i]; pos < length; pos += p) put(pos, tag);
    }
  }
  for (std::size_t k = 0; k < blocks; ++k)
    fill[k] = static_cast<std::size_t>(ends[k] - (buckets + k * room));

  for (std::size_t start = 0, number = 0; start < length; start += block, ++number) {
    const std::size_t len = std::min(block, length - start);
    std::uint8_t* sv = block_.data();
    std::memset(sv, base_.init, len);
    sieve_medium(sv, start, len);
    const std::span<const u32> bucket(buckets + number * room, fill[number]);
    for (std::size_t g = 0; g < run_log_.size(); ++g) {
      const std::uint8_t lg = run_log_[g];
      const std::size_t to =
          g + 1 < run_log_.size() ? run_fill_[(g + 1) * blocks + number] : fill[number];
      std::size_t j = run_fill_[g * blocks + number];
      for (; j + 4 <= to; j += 4) {
        sv[bucket[j] & mask] += lg;
        sv[bucket[j + 1] & mask] += lg;
        sv[bucket[j + 2] & mask] += lg;
        sv[bucket[j + 3] & mask] += lg;
      }
      for (; j < to; ++j) sv[bucket[j] & mask] += lg;
    }

    find_candidates(sv, len);
    if (candidates_.empty()) continue;
    // The large primes of each candidate, in one pass over the bucket for all of them.
    const std::size_t count = std::min<std::size_t>(candidates_.size(), UINT16_MAX);
    if (large_hits_.size() < count) large_hits_.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
      mark_[candidates_[k]] = static_cast<std::uint16_t>(k + 1);
      large_hits_[k].clear();
    }
    const std::uint16_t* const mark = mark_.data();
    auto look = [&](u32 e) {
      if (const std::uint16_t m = mark[e & mask]; m != 0) large_hits_[m - 1].push_back(e >> shift);
    };
    // Four entries a step, one branch for them: a hit is rare.
    std::size_t j = 0;
    for (; j + 4 <= bucket.size(); j += 4)
      if ((mark[bucket[j] & mask] | mark[bucket[j + 1] & mask] | mark[bucket[j + 2] & mask] |
           mark[bucket[j + 3] & mask]) != 0)
        for (std::size_t t = j; t < j + 4; ++t) look(bucket[t]);
    for (; j < bucket.size(); ++j) look(bucket[j]);
    for (std::size_t k = 0; k < count; ++k) {
      mark_[candidates_[k]] = 0;
      divide(a, b, c, start + candidates_[k], large_hits_[k], out);
    }
  }
}

void Sieve::divide(const AValue& a, const Int& b, const Int& c, std::size_t position,
                   std::span<const u32> landed, std::vector<Relation>& out) {
  const long x = static_cast<long>(position) - static_cast<long>(base_.half_width);
  // q(x) = A x^2 + 2 B x + C, and A q(x) = (A x + B)^2 - kn.
  mpz_mul_si(t_.get_mpz_t(), a.a.get_mpz_t(), x);
  q_ = t_ + 2 * b;
  mpz_mul_si(q_.get_mpz_t(), q_.get_mpz_t(), x);
  q_ += c;
  if (q_ == 0) return;
  // Most candidates fail: their columns go to a buffer kept from one to the next.
  std::vector<u32>& columns = columns_;
  columns.clear();
  if (q_ < 0) columns.push_back(0), q_ = -q_;
  mpz_ptr q = q_.get_mpz_t();
  static_assert(GMP_NUMB_BITS == 64);
  // A q(x) of two words or less (all of them at the smaller sizes) is divided as a 128-bit number.
  const bool narrow = mpz_size(q) <= 2;
  arith64::u128 v = narrow ? arith64::u128{mpz_getlimbn(q, 1)} << 64 | mpz_getlimbn(q, 0) : 0;
  // Divides out p_i; a root of p_i at this position divides once for sure, with no test.
  auto take = [&](std::size_t i) {
    const u32 p = base_.primes[i];
    if (narrow) {
      if (p == 2) {
        const u64 low = static_cast<u64>(v);  // v is not 0
        const int z =
            low != 0 ? std::countr_zero(low) : 64 + std::countr_zero(static_cast<u64>(v >> 64));
        columns.insert(columns.end(), static_cast<std::size_t>(z), static_cast<u32>(i + 1));
        v >>= z;
        return;
      }
      const arith64::u128 inv = inverse2_[i], lim = limit2_[i];
      if (root1_[i] != UINT32_MAX) v *= inv, columns.push_back(static_cast<u32>(i + 1));
      while (v * inv <= lim) v *= inv, columns.push_back(static_cast<u32>(i + 1));
      return;
    }
    if (root1_[i] != UINT32_MAX) {
      mpz_divexact_ui(q, q, p);
      columns.push_back(static_cast<u32>(i + 1));
    }
    while (mpz_divisible_ui_p(q, p)) {
      mpz_divexact_ui(q, q, p);
      columns.push_back(static_cast<u32>(i + 1));
    }
  };
  const std::size_t size = base_.primes.size();
  const std::size_t medium_end = whole_ ? size : std::min(base_.first_large, size);
  // Which primes have a root at this position (the medium ones, or all for a whole interval): a
  // flag each, in a loop without branches that the compiler vectorises, then the few flags set (an
  // A's primes, without roots, may be flagged by chance: take divides only what divides).
  u64* const hit = hits_.data();
  detail::flag_roots(static_cast<u32>(position), root1_.data(), root2_.data(), odd_inverse_.data(),
                     quotient_limit_.data(), hit, medium_end);
  for (std::size_t w = 0; w < hits_.size(); ++w)
    for (u64 word = hit[w]; word != 0; word &= word - 1)
      take(64 * w + static_cast<unsigned>(std::countr_zero(word)));
  for (u32 i : a.factors) take(i);  // their roots are not defined
  for (u32 i : landed) take(i);
  if (narrow) {
    mpz_set_ui(q, static_cast<u64>(v >> 64));
    mpz_mul_2exp(q, q, 64);
    mpz_add_ui(q, q, static_cast<u64>(v));
  }
  u64 large = 1, large2 = 1;
  if (q_ != 1) {
    if (!fits_u64(q_)) return;
    const u64 rest = to_u64(q_);
    if (rest <= base_.large_bound) {
      large = rest;  // below the square of the largest prime of the base: a prime
    } else {
      // Two large primes: a composite rest below the double bound, split by the 64-bit library.
      const u64 pmax = base_.primes.back();
      if (rest > base_.double_bound || rest / pmax < pmax) return;
      if (fermat2(rest) && arith64::is_prime(rest)) return;  // Fermat first: most rests fail it
      // No prime of the base divides the rest, so a factor below the square of the largest is a
      // prime; a square, one prime twice, is refused.
      u64 d = rho_split(rest);
      if (d == 0) {
        const arith64::Factorization f = arith64::factor(rest);
        if (f.size() != 2 || f[0].e != 1 || f[1].e != 1) return;
        d = f[0].p;
      }
      const u64 e = rest / d;
      large = std::min(d, e), large2 = std::max(d, e);
      if (large == large2 || large2 > base_.large_bound) return;
    }
  }
  for (u32 i : a.factors) columns.push_back(i + 1);
  Relation r;
  r.columns = columns;
  mpz_mul_si(t_.get_mpz_t(), a.a.get_mpz_t(), x);
  r.x = t_ + b;
  r.large = large;
  r.large2 = large2;
  out.push_back(std::move(r));
}

}  // namespace arithmp::siqs
