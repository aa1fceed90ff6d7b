#include "arith64/prime.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "arith64/integer.hpp"
#include "bpsw.hpp"
#include "gp.hpp"
#include "shapes.hpp"

namespace {

using arith64::is_prime;
using arith64::u64;
using namespace arith64_testing;

#ifdef MODARITH_SANITIZED
constexpr u64 kSieveLimit = 3'000'000;
constexpr u64 kHalvesLimit = 500'000;
#else
constexpr u64 kSieveLimit = 10'000'000;
constexpr u64 kHalvesLimit = 3'000'000;
#endif

// The Jacobi symbol (a/n), n odd and positive, a of any sign, by reciprocity.
int reference_jacobi(long long a_signed, u64 n) {
  u64 a =
      a_signed >= 0 ? static_cast<u64>(a_signed) % n : (n - static_cast<u64>(-a_signed) % n) % n;
  int t = 1;
  while (a != 0) {
    while (a % 2 == 0) {
      a /= 2;
      if (n % 8 == 3 || n % 8 == 5) t = -t;
    }
    std::swap(a, n);
    if (a % 4 == 3 && n % 4 == 3) t = -t;
    a %= n;
  }
  return n == 1 ? t : 0;
}

// The strong Lucas test with Selfridge's parameters from its definition: U and V together by
// the doubling and increment formulas, with 128-bit products. n odd, composite or prime, not a
// perfect square, with no prime factor below 50.
bool reference_strong_lucas(u64 n) {
  long long d = 5;
  for (;; d = d > 0 ? -(d + 2) : -d + 2) {
    int j = reference_jacobi(d, n);
    if (j == 0) return false;
    if (j == -1) break;
  }
  const long long q = (1 - d) / 4;
  auto residue = [n](long long x) {
    return x >= 0 ? static_cast<u64>(x) % n : (n - static_cast<u64>(-x) % n) % n;
  };
  auto mul = [n](u64 a, u64 b) { return arith64::mul_mod(a, b, n); };
  auto sub = [n](u64 a, u64 b) { return a >= b ? a - b : a + (n - b); };
  auto half = [n](u64 a) {
    return static_cast<u64>((a % 2 == 0 ? arith64::u128{a} : arith64::u128{a} + n) / 2);
  };
  const u64 dm = residue(d), qm = residue(q);
  u64 k = n + 1;
  int s = 0;
  while (k % 2 == 0) k /= 2, ++s;
  // U_1 = 1, V_1 = P = 1, Q^1.
  u64 u = 1, v = 1, qk = qm;
  for (int bit = 62 - __builtin_clzll(k); bit >= 0; --bit) {
    u = mul(u, v);
    v = sub(mul(v, v), (2 * arith64::u128{qk} % n));
    qk = mul(qk, qk);
    if ((k >> bit) & 1) {
      u64 u1 = half(static_cast<u64>((arith64::u128{u} + v) % n));
      u64 v1 = half(static_cast<u64>((arith64::u128{mul(dm, u)} + v) % n));
      u = u1;
      v = v1;
      qk = mul(qk, qm);
    }
  }
  if (u == 0) return true;
  for (int r = 0; r < s; ++r) {
    if (v == 0) return true;
    v = sub(mul(v, v), (2 * arith64::u128{qk} % n));
    qk = mul(qk, qk);
  }
  return false;
}

// Every n below the limit, against the sieve of Eratosthenes. The range holds hundreds of strong
// pseudoprimes to base 2 and strong Lucas pseudoprimes with no prime factor below 50 (8321,
// 5777, …), so each half of the test has to reject what the other lets through.
TEST(IsPrime, MatchesTheSieveOverARange) {
  std::vector<bool> composite(kSieveLimit, false);
  composite[0] = composite[1] = true;
  for (u64 i = 2; i * i < kSieveLimit; ++i)
    if (!composite[i])
      for (u64 j = i * i; j < kSieveLimit; j += i) composite[j] = true;
  for (u64 n = 0; n < kSieveLimit; ++n) ASSERT_EQ(is_prime(n), !composite[n]) << n;
}

// Each half of the test on its own, against the definitions above, over every n of its domain
// in a range (odd, no prime factor below 50, not a square). The range holds strong pseudoprimes
// to base 2 and strong Lucas pseudoprimes, so a half that accepted too much would show.
TEST(IsPrime, EachHalfMatchesItsDefinition) {
  std::vector<u64> lucas_pseudoprimes;
  for (u64 n = 53; n < kHalvesLimit; n += 2) {
    bool small_factor = false;
    for (u64 p = 3; p < 50 && !small_factor; p += 2) small_factor = n % p == 0 && n != p;
    u64 r = static_cast<u64>(std::sqrt(static_cast<double>(n)));
    if (small_factor || r * r == n || (r + 1) * (r + 1) == n) continue;
    const arith64::detail::BpswParts parts = arith64::detail::bpsw_parts(n);
    ASSERT_EQ(parts.base2, strong_probable_prime(n, 2)) << n;
    const bool lucas = reference_strong_lucas(n);
    ASSERT_EQ(parts.lucas, lucas) << n;
    if (lucas && !reference_prime(n)) lucas_pseudoprimes.push_back(n);
  }
  // The first strong Lucas pseudoprimes, so the reference is not vacuous.
  ASSERT_GE(lucas_pseudoprimes.size(), 3u);
  EXPECT_EQ(lucas_pseudoprimes[0], 5459u);
  EXPECT_EQ(lucas_pseudoprimes[1], 5777u);
  EXPECT_EQ(lucas_pseudoprimes[2], 10877u);
}

// The same up to 2^64, where the range above cannot reach: random odd numbers of every size
// from 33 bits (both residues of n mod 5 that choose D = 5, run with both tests in one loop, and
// the others, run with the base-2 test first), strong pseudoprimes to base 2 (which go on to the
// Lucas test), primes and Carmichael numbers. is_prime must be the two definitions together.
TEST(IsPrime, EachHalfMatchesItsDefinitionUpTo2To64) {
  Random rng{64};
  std::vector<u64> inputs;
  for (int i = 0; i < 40'000; ++i) inputs.push_back(rng.bits(33 + i % 32) | 1);
  for (int bits : {24, 28, 31}) {
    const std::vector<u64> pseudoprimes = base2_pseudoprimes(rng, 30, bits);
    inputs.insert(inputs.end(), pseudoprimes.begin(), pseudoprimes.end());
  }
  for (int i = 0; i < 2000; ++i) inputs.push_back(random_prime(rng, 33 + i % 32));
  for (u64 n : chernick_carmichaels(100)) inputs.push_back(n);
  std::size_t checked = 0, base2_composites = 0;
  for (u64 n : inputs) {
    bool small_factor = false;
    for (u64 p = 3; p < 50 && !small_factor; p += 2) small_factor = n % p == 0;
    const u64 r = arith64::isqrt(n);
    if (small_factor || r * r == n || n == ~u64{0}) continue;
    ++checked;
    const arith64::detail::BpswParts parts = arith64::detail::bpsw_parts(n);
    const bool base2 = strong_probable_prime(n, 2), lucas = reference_strong_lucas(n);
    ASSERT_EQ(parts.base2, base2) << n;
    ASSERT_EQ(parts.lucas, lucas) << n;
    ASSERT_EQ(is_prime(n), base2 && lucas) << n;
    base2_composites += base2 && !reference_prime(n);
  }
  // Enough of each kind that a wrong branch would show.
  EXPECT_GE(checked, 10'000u);
  EXPECT_GE(base2_composites, 90u);
}

// A window above 10^12, sieved by the primes up to 10^6.
TEST(IsPrime, MatchesASegmentedSieveAbove1e12) {
  constexpr u64 kLow = 1'000'000'000'000ULL;
  constexpr u64 kWidth = 200'000;
  std::vector<bool> small(1'000'001, false), composite(kWidth, false);
  for (u64 i = 2; i <= 1'000'000; ++i) {
    if (small[i]) continue;
    for (u64 j = i * i; j <= 1'000'000; j += i) small[j] = true;
    for (u64 j = (kLow + i - 1) / i * i; j < kLow + kWidth; j += i) composite[j - kLow] = true;
  }
  for (u64 i = 0; i < kWidth; ++i) ASSERT_EQ(is_prime(kLow + i), !composite[i]) << kLow + i;
}

// Composites that fool one of the two halves, from 30 to 62 bits, and Carmichael numbers, which
// fool every Fermat test; all built by construction with an independent strong test.
TEST(IsPrime, RejectsPseudoprimesAndCarmichaelNumbers) {
  Random rng{2024};
  for (int bits : {16, 24, 31}) {
    for (u64 n : base2_pseudoprimes(rng, 20, bits)) {
      ASSERT_TRUE(strong_probable_prime(n, 2)) << n;
      EXPECT_FALSE(is_prime(n)) << n;
    }
  }
  for (u64 n : chernick_carmichaels(100)) EXPECT_FALSE(is_prime(n)) << n;
  // Products of two primes with the same n - 1 structure as many Lucas pseudoprimes: twin
  // primes p(p + 2), and squares of primes (where the Jacobi search never ends by itself).
  for (int i = 0; i < 200; ++i) {
    u64 p = random_prime(rng, 31);
    EXPECT_FALSE(is_prime(p * p)) << p;
    if (reference_prime(p + 2)) {
      EXPECT_FALSE(is_prime(p * (p + 2))) << p;
    }
  }
}

TEST(IsPrime, KnownValuesAtTheEdges) {
  struct Case {
    u64 n;
    bool prime;
  };
  const Case cases[] = {
      {0, false},
      {1, false},
      {2, true},
      {3, true},
      {4, false},
      {47, true},
      {2809, false},  // 53², the first square past the trial division
      {4294967291ULL, true},
      {4294967297ULL, false},  // 641 · 6700417
      {(u64{1} << 61) - 1, true},
      {(u64{1} << 63) - 25, true},
      {(u64{1} << 63), false},
      {(u64{1} << 63) + 29, true},
      {18446744073709551557ULL, true},  // the largest 64-bit prime
      {18446744073709551615ULL, false},
      {4294967279ULL * 4294967291ULL, false},
      {3825123056546413051ULL, false},  // fools Miller–Rabin on the bases 2 .. 23
  };
  for (const Case& c : cases) EXPECT_EQ(is_prime(c.n), c.prime) << c.n;
}

// Random numbers of every size and the windows below 2^64, at 2^63 and at 2^32, against gp.
TEST(IsPrime, AgreesWithGp) {
  MODARITH_REQUIRE_GP();
  Random rng{99};
  std::vector<u64> inputs;
  for (int bits = 2; bits <= 64; ++bits) {
    for (int i = 0; i < 40; ++i) inputs.push_back(rng.bits(bits));
    for (int i = 0; i < 10; ++i) inputs.push_back(random_prime(rng, bits));
  }
  for (u64 i = 0; i < 1000; ++i) {
    inputs.push_back(~u64{0} - i);
    inputs.push_back((u64{1} << 63) - 500 + i);
    inputs.push_back((u64{1} << 32) - 500 + i);
  }
  std::vector<std::string> expressions;
  for (u64 n : inputs) expressions.push_back("isprime(" + decimal(n) + ")");
  std::vector<std::string> lines = modarith_testing::gp_lines(expressions);
  ASSERT_EQ(lines.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i)
    EXPECT_EQ(is_prime(inputs[i]) ? "1" : "0", lines[i]) << inputs[i];
}

}  // namespace
