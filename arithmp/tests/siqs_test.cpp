/*
 * Checks the quadratic sieve factoring, siqs_factor, from whole factorizations down to its parts.
 * The seeds are fixed, so a failing case can be run again with the same numbers. The end-to-end
 * tests multiply primes from random_prime, factor the product and judge the answer with splits;
 * where the inner counts matter, a Recorder passed as the steps object keeps them for comparison
 * between runs. The remaining tests call the root-flagging routine, the GF(2) dependency search
 * and the relation collector directly, and compare each with a slow, independent computation
 * written here.
 */
#include "arithmp/siqs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "arith64/split_mix.hpp"
#include "gp.hpp"
#include "siqs_matrix.hpp"
#include "siqs_relations.hpp"
#include "siqs_sieve.hpp"

namespace arithmp {
namespace {

using arith64::SplitMix;

// A random prime of exactly bits bits (GMP's own test as the reference here).
Int random_prime(SplitMix& rng, unsigned bits) {
  for (;;) {
    Int x = 0;
    // Whole 64-bit words are drawn, then the surplus is shifted out: 70 bits take two words, and
    // 128 - 70 = 58 bits are dropped.
    for (unsigned b = 0; b < bits; b += 64) x = (x << 64) + from_u64(rng.next());
    x >>= static_cast<unsigned>((bits + 63) / 64 * 64 - bits);
    // The top bit is forced, since the random bits may start with zeros and give a shorter number.
    mpz_setbit(x.get_mpz_t(), bits - 1);
    Int p;
    mpz_nextprime(p.get_mpz_t(), x.get_mpz_t());
    // mpz_nextprime goes strictly upwards and can pass 2^bits when x is close to it; such a prime
    // is one bit too long, and a new x is drawn.
    if (bit_length(p) == bits) return p;
  }
}

// The factor is proper and divides n.
::testing::AssertionResult splits(const Int& n, const std::optional<Int>& f) {
  if (!f) return ::testing::AssertionFailure() << "no factor of " << n.get_str();
  // The test against 1 comes first, so that a factor of 0 is reported as a failure instead of
  // reaching the division.
  if (*f <= 1 || *f >= n || n % *f != 0)
    return ::testing::AssertionFailure()
           << f->get_str() << " is not a proper factor of " << n.get_str();
  return ::testing::AssertionSuccess();
}

#ifdef MODARITH_SANITIZED
// Sizes above this are skipped in SplitsBalancedSemiprimes; the other tests choose their own sizes
// for a sanitized build.
constexpr unsigned largest_semiprime = 128;
#else
constexpr unsigned largest_semiprime = 200;
#endif

// Records what the sieve reports, to check that the counts agree with each other.
struct Recorder : SiqsSteps {
  // The callbacks receive references, so copies are kept here for the tests to read once
  // siqs_factor has returned.
  SiqsParameters params;
  SiqsSieveCounts counts;
  SiqsMatrix m;
  std::size_t progress_calls = 0, tried = 0;
  bool split = false;
  void parameters(const SiqsParameters& p) override { params = p; }
  void progress(std::size_t, std::size_t, std::size_t) override { ++progress_calls; }
  void sieved(const SiqsSieveCounts& c) override { counts = c; }
  void matrix(const SiqsMatrix& x) override { m = x; }
  // t is stored as tried and s as split; ReportsConsistentSteps expects at least one try and a
  // success.
  void square_root(std::size_t t, bool s, double) override { tried = t, split = s; }
};

TEST(Siqs, SplitsBalancedSemiprimes) {
  SplitMix rng{20261225};
  // 200 bits: two large primes, the primes below 100 left unsieved.
  for (unsigned bits : {60u, 70u, 80u, 100u, 120u, 128u, 140u, 160u, 180u, 200u}) {
    if (bits > largest_semiprime) continue;
    // Two declarators in one declaration are evaluated in order, so p takes its random words
    // before q and the pair is fixed by the seed.
    const Int p = random_prime(rng, bits / 2), q = random_prime(rng, bits - bits / 2);
    const Int n = p * q;
    const std::optional<Int> f = siqs_factor(n);
    ASSERT_TRUE(splits(n, f)) << bits << " bits";
    // Either prime is a right answer; which of them comes out depends on the dependency that
    // splits n.
    EXPECT_TRUE(*f == p || *f == q) << n.get_str() << " = " << p.get_str() << " · " << q.get_str();
  }
}

TEST(Siqs, SplitsWithTwoLargePrimes) {
  SplitMix rng{12};
  for (unsigned bits : {100u, 140u}) {
    // The order in which the two calls run is unspecified, but both ask for the same size, so the
    // product is the same either way.
    const Int n = random_prime(rng, bits / 2) * random_prime(rng, bits / 2);
    SiqsOptions options;
    // Asked for explicitly: at 100 bits the default is one large prime, as ReportsConsistentSteps
    // checks.
    options.large_primes = 2;
    Recorder steps;
    EXPECT_TRUE(splits(n, siqs_factor(n, options, &steps))) << bits << " bits";
    EXPECT_GT(steps.params.double_large_bound, steps.params.large_prime_bound);
    EXPECT_GT(steps.counts.double_partial, 0u) << bits << " bits";
    // Relations with two large primes are counted among the partials too, so they cannot outnumber
    // them.
    EXPECT_LE(steps.counts.double_partial, steps.counts.partial);
    // Partials with two large primes close cycles of three relations or more.
    EXPECT_GT(steps.counts.long_cycles, 0u) << bits << " bits";
  }
}

TEST(Siqs, SplitsASquareTimesAPrimeAndThreePrimes) {
  SplitMix rng{7};
  // The products have about 116 bits for p·p·q and 120 for p·q·r. Neither is a perfect power, a
  // form that RefusesNumbersOutsideItsDomain expects to be turned down.
  const Int p = random_prime(rng, 36), q = random_prime(rng, 44), r = random_prime(rng, 40);
  // Another seed, other A's: a proper factor again.
  for (u64 seed : {1u, 2u})
    for (const Int& n : {Int(p * p * q), Int(p * q * r)}) {
      SiqsOptions options;
      options.seed = seed;
      // With three prime factors the answer may be composite, such as p·q, so the test asks for a
      // proper factor and not for a prime.
      EXPECT_TRUE(splits(n, siqs_factor(n, options))) << "seed " << seed;
    }
}

// One thread sieves without a pool, more through one that grows as the work shows its size: the
// same A's merged in the same order, so the same relations, counts and factor.
TEST(Siqs, FactorDoesNotDependOnTheThreadCount) {
  SplitMix rng{99};
  const unsigned bits =
#ifdef MODARITH_SANITIZED
      90;
#else
      150;
#endif
  const Int n = random_prime(rng, bits / 2) * random_prime(rng, bits / 2);
  SiqsOptions one;
  Recorder alone;
  const std::optional<Int> a = siqs_factor(n, one, &alone);
  ASSERT_TRUE(splits(n, a));
  for (unsigned threads : {2u, 4u, 16u}) {
    SiqsOptions many;
    many.threads = threads;
    Recorder shared;
    const std::optional<Int> b = siqs_factor(n, many, &shared);
    ASSERT_TRUE(splits(n, b)) << threads << " threads";
    // Equality with the first answer is stronger than being a factor: n has two valid ones, and a
    // different merge order could give the other.
    EXPECT_EQ(*a, *b) << threads << " threads";
    EXPECT_EQ(alone.counts.polynomials, shared.counts.polynomials) << threads << " threads";
    EXPECT_EQ(alone.counts.full, shared.counts.full) << threads << " threads";
    EXPECT_EQ(alone.counts.partial, shared.counts.partial) << threads << " threads";
    EXPECT_EQ(alone.counts.cycles, shared.counts.cycles) << threads << " threads";
    EXPECT_EQ(alone.m.dependencies, shared.m.dependencies) << threads << " threads";
  }
}

// The large primes sieved straight into the interval or through buckets: the same byte sums, so
// the same relations, counts and factor; with one large prime and with two.
TEST(Siqs, LargePrimesSievedEitherWayGiveTheSameRelations) {
  SplitMix rng{41};
  // twice is the number of large primes allowed, 1 or 2, and is passed on as such.
  for (unsigned twice : {1u, 2u}) {
#ifdef MODARITH_SANITIZED
    const unsigned bits = 140;  // the smallest size with primes above a quarter block
#else
    const unsigned bits = twice == 1 ? 150 : 175;
#endif
    const Int n = random_prime(rng, bits / 2) * random_prime(rng, bits / 2);
    Recorder whole, buckets;
    SiqsOptions options;
    options.large_primes = twice;
    // 1 sieves the large primes straight into the interval and 2 sends them through buckets; the
    // other options stay equal between the two runs.
    options.large_sieve = 1;
    const std::optional<Int> a = siqs_factor(n, options, &whole);
    options.large_sieve = 2;
    const std::optional<Int> b = siqs_factor(n, options, &buckets);
    ASSERT_TRUE(splits(n, a)) << bits << " bits";
    ASSERT_TRUE(splits(n, b)) << bits << " bits";
    EXPECT_EQ(*a, *b);
    // Confirms that the size is big enough to have primes above a quarter block, which the choice
    // between the two ways concerns.
    EXPECT_GT(whole.params.largest_prime, whole.params.block_bytes / 4);
    EXPECT_EQ(whole.counts.polynomials, buckets.counts.polynomials);
    EXPECT_EQ(whole.counts.full, buckets.counts.full);
    EXPECT_EQ(whole.counts.partial, buckets.counts.partial);
    EXPECT_EQ(whole.counts.double_partial, buckets.counts.double_partial);
    EXPECT_EQ(whole.counts.cycles, buckets.counts.cycles);
    // Without this, the equal double_partial counts above could be a mere 0 == 0.
    if (twice == 2) {
      EXPECT_GT(whole.counts.double_partial, 0u);
    }
  }
}

// Runs each vector path of the sieve that this processor has, the best one restored after.
class SieveSimd : public ::testing::Test {
 protected:
  using Simd = siqs::detail::Simd;
  // The level chosen with use_simd outlives a test. GoogleTest calls TearDown even after a failed
  // ASSERT has left the body early, so later tests get the best level back.
  void TearDown() override { siqs::detail::use_simd(siqs::detail::simd_supported()); }
  static std::vector<Simd> levels() {
    // The plain path comes first, and SievesTheSameRelationsOnEveryPath relies on that to take it
    // as the reference. The comparison below needs the enumerators ordered from the weakest to the
    // strongest.
    std::vector<Simd> out{Simd::plain};
    for (Simd s : {Simd::avx2, Simd::avx512})
      if (s <= siqs::detail::simd_supported()) out.push_back(s);
    return out;
  }
};

TEST_F(SieveSimd, FlagsTheRootsAtAPositionOnEveryPath) {
  std::vector<std::uint32_t> odd;  // odd primes below 2^17, as a base's reach
  for (std::uint32_t p = 3; p < (1u << 17); p += 2) {
    bool prime = true;
    // Trial division by odd d up to the square root; the loop ends at the first divisor found.
    for (std::uint32_t d = 3; d * d <= p && prime; d += 2) prime = p % d != 0;
    if (prime) odd.push_back(p);
  }
  SplitMix rng{64};
  // Counts around the 16 and 64 lanes of a step, and a base's size.
  for (std::size_t count : {1u, 15u, 63u, 64u, 65u, 130u, 517u}) {
    std::vector<std::uint32_t> r1(count), r2(count), inv(count), lim(count), p(count);
    for (std::size_t i = 0; i < count; ++i) {
      // Primes are drawn with repetition and in no order, so neighbouring lanes may hold very
      // different sizes.
      p[i] = odd[rng.below(odd.size())];
      r1[i] = static_cast<std::uint32_t>(rng.below(p[i]));
      r2[i] = static_cast<std::uint32_t>(rng.below(p[i]));
      // Lanes 5, 42, 79 and so on keep the zeros from the vector's construction, and the expected
      // result flags them at each position.
      if (i % 37 == 5) continue;  // inv = lim = 0: a prime tried at every position
      std::uint32_t v = p[i];
      // Newton's iteration for the inverse of p modulo 2^32. An odd p is its own inverse modulo 8,
      // so 3 bits are right at the start, then 6, 12, 24 and 48, which covers 32. The unsigned
      // arithmetic wraps as intended.
      for (int k = 0; k < 4; ++k) v *= 2 - p[i] * v;
      // If d = k·p fits a signed 32-bit value, d·inv modulo 2^32 is k, with |k| <= lim; for other
      // d the product lies outside that range. For p = 3, inv is -1431655765 as a signed value and
      // lim is 715827882: d = 6 gives 2, while d = 1 gives -1431655765, out of range.
      inv[i] = v, lim[i] = INT32_MAX / p[i];
    }
    std::vector<std::uint32_t> positions = {0, 65535, 1u << 17};
    for (int k = 0; k < 20; ++k)
      positions.push_back(static_cast<std::uint32_t>(rng.below(1u << 18)));
    // Random positions seldom meet a root of a large prime, so some sure hits are added, three
    // steps of p above the first root.
    for (std::size_t i = 0; i < count; i += 7) positions.push_back(r1[i] + 3 * p[i]);
    for (std::uint32_t j : positions) {
      std::vector<std::uint64_t> want((count + 63) / 64);
      for (std::size_t i = 0; i < count; ++i) {
        // The values are unsigned, so the smaller is taken from the larger; a wrapped difference
        // would give a wrong remainder. Positions below a root count as well when they lie a
        // multiple of p away.
        const bool hit = inv[i] == 0 || (j >= r1[i] && (j - r1[i]) % p[i] == 0) ||
                         (j < r1[i] && (r1[i] - j) % p[i] == 0) ||
                         (j >= r2[i] && (j - r2[i]) % p[i] == 0) ||
                         (j < r2[i] && (r2[i] - j) % p[i] == 0);
        // Prime i owns bit i % 64 of word i / 64: prime 130 is bit 2 of word 2.
        want[i / 64] |= std::uint64_t{hit} << (i % 64);
      }
      for (Simd level : levels()) {
        ASSERT_EQ(siqs::detail::use_simd(level), level);
        // Starting from all ones shows that flag_roots overwrites whole words. With 65 primes the
        // second word must come back with bits 1 to 63 clear, as they are in want.
        std::vector<std::uint64_t> got(want.size(), ~std::uint64_t{0});
        siqs::detail::flag_roots(j, r1.data(), r2.data(), inv.data(), lim.data(), got.data(),
                                 count);
        EXPECT_EQ(got, want) << "level " << static_cast<int>(level) << ", " << count
                             << " primes, position " << j;
      }
    }
  }
}

TEST_F(SieveSimd, SievesTheSameRelationsOnEveryPath) {
  SplitMix rng{65};
  // A whole interval, and one through buckets.
  for (const auto& [bits, large_sieve] : {std::pair{128u, 0}, std::pair{140u, 2}}) {
    const Int n = random_prime(rng, bits / 2) * random_prime(rng, bits / 2);
    std::optional<Int> first;
    Recorder plain;
    for (Simd level : levels()) {
      siqs::detail::use_simd(level);
      Recorder steps;
      SiqsOptions options;
      options.large_sieve = large_sieve;
      const std::optional<Int> f = siqs_factor(n, options, &steps);
      ASSERT_TRUE(splits(n, f)) << bits << " bits, level " << static_cast<int>(level);
      if (!first) {
        // The first pass is the plain path; its factor and counts become the reference for the
        // vector levels.
        first = f, plain = steps;
        continue;
      }
      EXPECT_EQ(*f, *first) << bits << " bits, level " << static_cast<int>(level);
      EXPECT_EQ(steps.counts.polynomials, plain.counts.polynomials);
      EXPECT_EQ(steps.counts.full, plain.counts.full);
      EXPECT_EQ(steps.counts.partial, plain.counts.partial);
      EXPECT_EQ(steps.counts.cycles, plain.counts.cycles);
    }
  }
}

TEST(Siqs, ReportsConsistentSteps) {
  SplitMix rng{3};
  const Int n = random_prime(rng, 50) * random_prime(rng, 50);
  Recorder steps;
  // An ASSERT, because the figures below mean little if the factorization failed.
  ASSERT_TRUE(splits(n, siqs_factor(n, {}, &steps)));
  const SiqsParameters& p = steps.params;
  EXPECT_EQ((Int(n) * p.multiplier) % n, 0);
  EXPECT_GE(p.bits, bit_length(n));
  EXPECT_GT(p.factor_base, 10u);
  EXPECT_GT(p.large_prime_bound, p.largest_prime);
  EXPECT_GE(p.a_primes, 2u);
  EXPECT_GT(p.relations_needed, p.factor_base);
  // Full relations and cycles both count towards the target, since each of them gives one row of
  // the matrix, as the check on m.rows shows.
  EXPECT_GE(steps.counts.full + steps.counts.cycles, p.relations_needed);
  // A cycle appears when a partial relation closes it, so there is at most one for each partial.
  EXPECT_LE(steps.counts.cycles, steps.counts.partial);
  EXPECT_GE(steps.counts.relation_seconds, 0);
  EXPECT_LE(steps.counts.relation_seconds, steps.counts.seconds);
  EXPECT_EQ(steps.counts.double_partial, 0u);  // one large prime at this size
  EXPECT_EQ(steps.counts.long_cycles, 0u);
  // Each A yields at least one polynomial.
  EXPECT_GE(steps.counts.polynomials, steps.counts.a_values);
  EXPECT_EQ(steps.m.rows, steps.counts.full + steps.counts.cycles);
  EXPECT_EQ(steps.m.columns, p.factor_base + 1);
  EXPECT_LE(steps.m.reduced_columns, steps.m.columns);
  EXPECT_GT(steps.m.dependencies, 0u);
  EXPECT_GE(steps.progress_calls, 1u);
  EXPECT_TRUE(steps.split);
  EXPECT_GE(steps.tried, 1u);
}

TEST(Siqs, HonoursStop) {
  SplitMix rng{5};
  // Tens of seconds of sieving: a prompt nullopt can only come from the stop.
  const Int n = random_prime(rng, 110) * random_prime(rng, 110);
  // The flag is already set before the first call, so that call must give up without any help from
  // another thread.
  std::atomic<bool> stop{true};
  SiqsOptions options;
  options.stop = &stop;
  EXPECT_FALSE(siqs_factor(n, options));

  // Set while it sieves, from another thread: on the caller's thread alone and with a pool.
  for (unsigned threads : {1u, 2u}) {
    // Cleared before the setter starts; done later, it could wipe out the setter's request and let
    // the sieve run to its end.
    stop = false;
    options.threads = threads;
    std::thread setter([&] {
      // The delay lets the sieving get under way, so that the stop arrives in the middle of the
      // work.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    // An EXPECT and not an ASSERT: returning here would destroy a thread that has not been joined,
    // which ends the program.
    EXPECT_FALSE(siqs_factor(n, options)) << threads << " threads";
    setter.join();
    // Five seconds leave a slow machine ample room after the 100 ms delay, yet stay below the tens
    // of seconds that a full run takes.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5)
        << threads << " threads";
  }
}

TEST(Siqs, RefusesNumbersOutsideItsDomain) {
  SplitMix rng{11};
  const Int p = random_prime(rng, 64), q = random_prime(rng, 64);
  // The size case is 1000003 · 100003, about 1.0·10^11 against 2^40, about 1.1·10^12; both factors
  // are above 1000, so it does not overlap with the small-factor case.
  const struct {
    const char* what;
    Int n;
  } cases[] = {
      {"prime", p},
      {"even", 2 * p * q},
      {"square", p * p},
      {"cube", p * p * p},
      {"factor below 1000", 997 * p * q},
      {"below 2^40", Int(1000003) * 100003},
      {"zero", Int(0)},
      {"negative", -(p * q)},
      {"beyond the largest size", (Int(1) << 401) + 1},
  };
  for (const auto& c : cases) EXPECT_FALSE(siqs_factor(c.n)) << c.what;
}

TEST(Siqs, AgreesWithGp) {
  MODARITH_REQUIRE_GP();
  SplitMix rng{2026};
  std::vector<Int> numbers;
  std::vector<std::string> expressions;
  for (unsigned bits : {64u, 96u, 120u}) {
    numbers.push_back(random_prime(rng, bits / 2) * random_prime(rng, bits / 2));
    // In gp, factor gives a matrix with the primes in its first column; [,1] takes that column and
    // ~ turns it into a row, printed as [p, q].
    expressions.push_back("factor(" + numbers.back().get_str() + ")[,1]~");
  }
  const std::vector<std::string> got = modarith_testing::gp_lines(expressions);
  // Checked before the loop, which indexes got by the position in numbers.
  ASSERT_EQ(got.size(), numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::optional<Int> f = siqs_factor(numbers[i]);
    ASSERT_TRUE(f);
    const Int other = numbers[i] / *f;
    // gp lists the primes in increasing order, while siqs_factor may return either one, so the
    // pair is sorted before it is compared as text.
    const Int& lo = std::min(*f, other);
    const Int& hi = std::max(*f, other);
    EXPECT_EQ(got[i], "[" + lo.get_str() + ", " + hi.get_str() + "]");
  }
}

// The rank of a matrix over GF(2) by a plain elimination on bit rows.
std::size_t rank(const std::vector<siqs::Gf2Row>& rows, std::size_t columns) {
  std::vector<std::vector<char>> m;
  for (const auto& r : rows) {
    std::vector<char> v(columns);
    // Addition over GF(2): a column listed twice in a row would cancel.
    for (auto c : r) v[c] ^= 1;
    m.push_back(v);
  }
  std::size_t rank = 0;
  for (std::size_t c = 0; c < columns && rank < m.size(); ++c) {
    // Rows before index rank already hold a pivot, so the search for a one in column c begins
    // after them. A column with none adds nothing to the rank.
    auto it = std::find_if(m.begin() + static_cast<std::ptrdiff_t>(rank), m.end(),
                           [&](const auto& v) { return v[c] != 0; });
    if (it == m.end()) continue;
    std::swap(*it, m[rank]);
    // The pivot row is added to every other row with a one in column c. For the rows {0}, {1} and
    // {0, 1} the third becomes empty, and the rank is 2.
    for (std::size_t i = 0; i < m.size(); ++i)
      if (i != rank && m[i][c])
        for (std::size_t k = 0; k < columns; ++k) m[i][k] ^= m[rank][k];
    ++rank;
  }
  return rank;
}

TEST(Gf2, DependenciesSumToZeroAndSpanTheKernel) {
  SplitMix rng{42};
  // Small matrices, and a few past 2048 columns, where columns are also merged away first.
  for (int trial = 0; trial < 42; ++trial) {
    // The last two trials, 40 and 41, are the wide ones, with 2060 to 2159 columns and 400 to 599
    // rows.
    const bool wide = trial >= 40;
    const std::size_t columns = wide ? 2060 + rng.below(100) : 5 + rng.below(120);
    const std::size_t height = wide ? 400 + rng.below(200) : columns / 2 + rng.below(columns + 10);
    std::vector<siqs::Gf2Row> rows(height);
    for (auto& r : rows) {
      // Sparse rows, heavier on the first columns as the sieve's are; some repeated.
      std::set<std::uint32_t> cols;
      // A weight of 0 is possible and gives an empty row, which is a dependency by itself.
      const std::size_t weight = rng.below(8);
      for (std::size_t k = 0; k < weight; ++k) {
        const auto c = static_cast<std::uint32_t>(rng.below(2) ? rng.below(columns / 4 + 1)
                                                               : rng.below(columns));
        // A column drawn a second time is removed, as two ones cancel over GF(2); the set also
        // leaves the row sorted and free of repeats.
        if (!cols.insert(c).second) cols.erase(c);
      }
      r.assign(cols.begin(), cols.end());
    }
    // The copy guarantees at least one dependency, the first row with the last, even when there
    // are fewer rows than columns.
    if (height > 3) rows[height - 1] = rows[0];
    // The limit of 1000 is above the greatest height, 599, so it never cuts the list short and the
    // count below can be exact.
    const auto deps = siqs::gf2_dependencies(rows, columns, 1000);
    // The combinations of rows that sum to zero form a space of dimension height minus rank.
    EXPECT_EQ(deps.size(), height - rank(rows, columns)) << "trial " << trial;
    std::set<std::vector<std::uint32_t>> distinct;
    for (const auto& d : deps) {
      ASSERT_FALSE(d.empty());
      EXPECT_TRUE(std::is_sorted(d.begin(), d.end()));
      // Each list is sorted, so two equal sets of rows would be equal vectors and the insertion
      // would fail.
      EXPECT_TRUE(distinct.insert(d).second);
      std::vector<char> sum(columns);
      for (auto r : d) {
        // Must hold before r is used as an index into rows.
        ASSERT_LT(r, height);
        for (auto c : rows[r]) sum[c] ^= 1;
      }
      EXPECT_EQ(std::count(sum.begin(), sum.end(), 1), 0) << "trial " << trial;
    }
  }
}

TEST(Gf2, StopsAtTheDependenciesAsked) {
  // Six rows over one column: five independent dependencies.
  const std::vector<siqs::Gf2Row> rows(6, siqs::Gf2Row{0});
  EXPECT_EQ(siqs::gf2_dependencies(rows, 1, 3).size(), 3u);
  // The rank is 1, so 6 - 1 = 5 dependencies exist, and a higher limit gives no more.
  EXPECT_EQ(siqs::gf2_dependencies(rows, 1, 64).size(), 5u);
  // Column 2 occurs in the third row alone and the first two rows are independent, so the rank is
  // 3 and nothing sums to zero.
  EXPECT_TRUE(siqs::gf2_dependencies({{0}, {1}, {0, 1, 2}}, 3, 64).empty());
}

// Partial relations as edges between their large primes (1 for none): every edge that closes a
// cycle gives one, made of relations whose large primes all appear an even number of times.
TEST(Relations, CyclesOfThePartialsHaveEvenLargePrimes) {
  SplitMix rng{8};
  // Index 0 is the vertex 1, which stands for no large prime; a partial with a single large prime
  // is an edge to it.
  const u64 primes[] = {1, 1009, 1013, 1019, 1021, 1031, 1033, 1039, 1049, 1051, 1061, 1063};
  constexpr std::size_t count = std::size(primes);
  siqs::Collected collected;
  std::vector<siqs::Relation> batch;
  // A separate count of independent cycles: edges - vertices + components, by a plain
  // union-find.
  std::vector<std::size_t> leader(count);
  std::vector<char> used(count);
  std::size_t edges = 0, joins = 0;
  auto find = [&](std::size_t v) {
    while (leader[v] != v) v = leader[v];
    return v;
  };
  for (std::size_t i = 0; i < count; ++i) leader[i] = i;
  for (int k = 0; k < 60; ++k) {
    std::size_t a = rng.below(count), b = rng.below(count);
    // Equal ends would be a loop on one vertex; such draws are skipped, so there are fewer than 60
    // edges if any occur.
    if (a == b) continue;
    if (a > b) std::swap(a, b);
    siqs::Relation r;
    // A distinct x for each k keeps two relations with the same pair of large primes from being
    // the same relation.
    r.x = 1000 + k;
    r.large = primes[a], r.large2 = primes[b];
    // After the swap only a can be 0. The prime then goes into large and the 1 into large2.
    if (a == 0) r.large = primes[b], r.large2 = 1;
    batch.push_back(r);
    ++edges, used[a] = used[b] = 1;
    // An edge between two components merges them and closes nothing; any other edge closes one
    // independent cycle, hence edges - joins below. The edges 1-1009, 1009-1013 and 1-1013 give
    // two joins and one cycle.
    if (find(a) != find(b)) leader[find(a)] = find(b), ++joins;
  }
  siqs::Relation full;
  full.x = 7;
  batch.push_back(full);
  batch.push_back(full);  // a repeat, dropped
  collected.add(std::move(batch), 4);
  EXPECT_EQ(collected.full.size(), 1u);
  EXPECT_EQ(collected.partial, edges);
  EXPECT_EQ(collected.cycles.size(), edges - joins);
  for (const auto& cycle : collected.cycles) {
    // The shortest cycle is two relations with the same pair of large primes.
    EXPECT_GE(cycle.size(), 2u);
    std::set<std::size_t> ids(cycle.begin(), cycle.end());
    // A relation used twice would cancel itself, so the ids within a cycle must differ.
    EXPECT_EQ(ids.size(), cycle.size());
    std::map<u64, int> times;
    for (std::size_t id : cycle) {
      ++times[collected.relations[id].large];
      ++times[collected.relations[id].large2];
    }
    // The 1 is a placeholder and not a prime, so its count is left out of the check.
    times.erase(1);
    // An even count makes each large prime a square in the product of the cycle's relations, which
    // is what lets the cycle serve like a full relation.
    for (auto [p, t] : times) EXPECT_EQ(t % 2, 0) << p;
  }
}

}  // namespace
}  // namespace arithmp
