// One Montgomery product per 64-bit lane (residues below 2^32 in the low halves), the same
// reduction as Montgomery32::mul; see lanes.hpp.
#include "lanes.hpp"

#include <atomic>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace arith64::detail {

namespace {
std::atomic<bool> scalar_forced{false};
}  // namespace

void force_scalar_lanes(bool forced) {
  scalar_forced.store(forced, std::memory_order_relaxed);
}

#if defined(__x86_64__)
namespace {

// AVX2 in the processor and its registers saved by the system. Asked on first use, not at
// start-up: CPUID is slow in a virtual machine, and most runs never take the lanes. (Not
// __builtin_cpu_supports, whose run-time support asks at start-up in any case.)
bool probe_avx2() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
  unsigned xcr0_low, xcr0_high;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 6) != 6) return false;  // the XMM and YMM states
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2);
}

__attribute__((target("avx2"))) inline __m256i mul_avx2(__m256i a, __m256i b, __m256i n,
                                                        __m256i inv) {
  const __m256i t = _mm256_mul_epu32(a, b);
  const __m256i mn = _mm256_mul_epu32(_mm256_mul_epu32(t, inv), n);
  const __m256i t_high = _mm256_srli_epi64(t, 32);
  const __m256i mn_high = _mm256_srli_epi64(mn, 32);
  const __m256i r = _mm256_sub_epi64(t_high, mn_high);
  return _mm256_add_epi64(r, _mm256_and_si256(_mm256_cmpgt_epi64(mn_high, t_high), n));
}

}  // namespace

bool avx2_lanes() {
  static const bool have_avx2 = probe_avx2();
  return have_avx2 && !scalar_forced.load(std::memory_order_relaxed);
}

__attribute__((target("avx2"))) void power4_avx2(const Montgomery32& m, u64 e, std::uint32_t* out) {
  const __m256i n = _mm256_set1_epi64x(m.modulus());
  const __m256i inv = _mm256_set1_epi64x(m.inverse());
  std::uint32_t forms[4];
  small_forms(m, forms);
  const __m256i x = _mm256_set_epi64x(forms[3], forms[2], forms[1], forms[0]);
  // Right to left: the squarings and the products into y form two chains that overlap.
  __m256i y = _mm256_set1_epi64x(m.one());
  for (__m256i b = x; e != 0; e >>= 1) {
    if (e & 1) y = mul_avx2(y, b, n, inv);
    if (e > 1) b = mul_avx2(b, b, n, inv);
  }
  alignas(32) std::uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), y);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint32_t>(lanes[i]);
}

__attribute__((target("avx2"))) void power4x2_avx2(const Montgomery32& ma, u64 ea,
                                                   std::uint32_t* outa, const Montgomery32& mb,
                                                   u64 eb, std::uint32_t* outb) {
  const __m256i na = _mm256_set1_epi64x(ma.modulus()), nb = _mm256_set1_epi64x(mb.modulus());
  const __m256i ia = _mm256_set1_epi64x(ma.inverse()), ib = _mm256_set1_epi64x(mb.inverse());
  std::uint32_t fa[4], fb[4];
  small_forms(ma, fa);
  small_forms(mb, fb);
  __m256i ba = _mm256_set_epi64x(fa[3], fa[2], fa[1], fa[0]);
  __m256i bb = _mm256_set_epi64x(fb[3], fb[2], fb[1], fb[0]);
  __m256i ya = _mm256_set1_epi64x(ma.one()), yb = _mm256_set1_epi64x(mb.one());
  for (; (ea | eb) != 0; ea >>= 1, eb >>= 1) {
    if (ea & 1) ya = mul_avx2(ya, ba, na, ia);
    if (eb & 1) yb = mul_avx2(yb, bb, nb, ib);
    ba = mul_avx2(ba, ba, na, ia);
    bb = mul_avx2(bb, bb, nb, ib);
  }
  alignas(32) std::uint64_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), ya);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes + 4), yb);
  for (int i = 0; i < 4; ++i) {
    outa[i] = static_cast<std::uint32_t>(lanes[i]);
    outb[i] = static_cast<std::uint32_t>(lanes[4 + i]);
  }
}
#else
bool avx2_lanes() {
  return false;
}
#endif

}  // namespace arith64::detail
