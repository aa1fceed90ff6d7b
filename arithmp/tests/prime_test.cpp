#include "arithmp/prime.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arith64/prime.hpp"
#include "gp.hpp"

namespace arithmp {
namespace {

#ifdef MODARITH_SANITIZED
constexpr int kSample = 6;
#else
constexpr int kSample = 40;
#endif

Int power_of_two(unsigned k) {
  return Int(1) << k;
}

Int power_mod(const Int& a, const Int& e, const Int& n) {
  Int r;
  mpz_powm(r.get_mpz_t(), a.get_mpz_t(), e.get_mpz_t(), n.get_mpz_t());
  return r;
}

// A strong probable prime to base a, from the definition: the test's own reference.
bool strong_probable_prime(const Int& n, const Int& a) {
  Int d = n - 1;
  unsigned s = 0;
  while (mpz_even_p(d.get_mpz_t())) d >>= 1, ++s;
  Int x = power_mod(a, d, n);
  if (x == 1 || x == n - 1) return true;
  for (unsigned r = 1; r < s; ++r) {
    x = x * x % n;
    if (x == n - 1) return true;
  }
  return false;
}

// GMP's own test as a reference for building inputs, apart from the code under test.
bool reference_prime(const Int& n) {
  return mpz_probab_prime_p(n.get_mpz_t(), 40) > 0;
}

struct Inputs {
  gmp_randclass rng{gmp_randinit_default};
  Inputs() { rng.seed(20261225); }
  Int bits(unsigned b) {
    Int x = rng.get_z_bits(b);
    mpz_setbit(x.get_mpz_t(), b - 1);
    return x;
  }
  Int prime(unsigned b) {
    for (;;)
      if (Int p = bits(b) | 1; reference_prime(p)) return p;
  }
  unsigned size(unsigned lo, unsigned hi) {
    return lo + static_cast<unsigned>(Int(rng.get_z_range(hi - lo + 1)).get_ui());
  }
};

// Carmichael numbers (6k+1)(12k+1)(18k+1), the three prime, above 2^64.
std::vector<Int> chernick(int count) {
  std::vector<Int> v;
  for (u64 k = 250000; static_cast<int>(v.size()) < count; ++k)
    if (arith64::is_prime(6 * k + 1) && arith64::is_prime(12 * k + 1) &&
        arith64::is_prime(18 * k + 1))
      v.push_back(Int(from_u64(6 * k + 1)) * from_u64(12 * k + 1) * from_u64(18 * k + 1));
  return v;
}

// p·(2p − 1), both prime, above 2^64, that are strong probable primes to base 2: only the Lucas
// half of BPSW refuses them.
std::vector<Int> strong_pseudoprimes(Inputs& in, int count) {
  std::vector<Int> v;
  while (static_cast<int>(v.size()) < count) {
    const Int p = in.prime(40);
    const Int q = 2 * p - 1;
    const Int n = p * q;
    if (reference_prime(q) && strong_probable_prime(n, 2)) v.push_back(n);
  }
  return v;
}

std::vector<Int> hard_shapes(Inputs& in) {
  std::vector<Int> v = {power_of_two(67) - 1,  power_of_two(89) - 1,  power_of_two(107) - 1,
                        power_of_two(127) - 1, power_of_two(128) + 1, power_of_two(64) + 1,
                        power_of_two(61) - 1};
  const Int m61 = power_of_two(61) - 1;
  v.push_back(m61 * m61);  // a prime square above 2^64
  for (const Int& c : chernick(3)) v.push_back(c);
  for (const Int& s : strong_pseudoprimes(in, 3)) v.push_back(s);
  for (int i = 0; i < kSample; ++i) {
    const unsigned b = in.size(65, 256);
    v.push_back(in.bits(b) | 1);        // odd, mostly composite
    v.push_back(in.prime(b));           // prime
    const Int p = in.prime(b / 2 + 1);  // balanced semiprime
    v.push_back(p * in.prime(b - b / 2));
    v.push_back(p * p);  // square
  }
  return v;
}

// gp's function on each number, one answer a number.
std::vector<std::string> gp_each(const std::string& function, const std::vector<Int>& numbers) {
  std::vector<std::string> expressions;
  for (const Int& n : numbers) expressions.push_back(function + "(" + decimal(n) + ")");
  return modarith_testing::gp_lines(expressions);
}

TEST(Bpsw, AgreesWithGpOnTheHardShapes) {
  MODARITH_REQUIRE_GP();
  Inputs in;
  const std::vector<Int> numbers = hard_shapes(in);
  const std::vector<std::string> lines = gp_each("ispseudoprime", numbers);
  ASSERT_EQ(lines.size(), numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i)
    EXPECT_EQ(is_probable_prime(numbers[i]) ? "1" : "0", lines[i]) << decimal(numbers[i]);
}

TEST(Bpsw, RefusesCarmichaelNumbersAndStrongPseudoprimesToBase2) {
  Inputs in;
  for (const Int& n : chernick(3)) {
    EXPECT_TRUE(n > power_of_two(64));
    EXPECT_EQ(power_mod(2, n - 1, n), 1) << decimal(n);  // a Fermat pseudoprime to base 2
    EXPECT_FALSE(is_probable_prime(n)) << decimal(n);
  }
  for (const Int& n : strong_pseudoprimes(in, 3)) EXPECT_FALSE(is_probable_prime(n)) << decimal(n);
}

TEST(Bpsw, SmallNumbersAndTheEdgeOf2To64) {
  for (int n : {-7, -1, 0, 1, 4, 9}) EXPECT_FALSE(is_probable_prime(n)) << n;
  for (int n : {2, 3, 5, 97}) EXPECT_TRUE(is_probable_prime(n)) << n;
  // 2^64 − 59 is the largest prime below 2^64; 2^64 + 13 the smallest above.
  EXPECT_TRUE(is_probable_prime(power_of_two(64) - 59));
  EXPECT_FALSE(is_probable_prime(power_of_two(64) - 57));
  EXPECT_TRUE(is_probable_prime(power_of_two(64) + 13));
  EXPECT_FALSE(is_probable_prime(power_of_two(64) + 15));
}

// The number of nodes of a certificate's tree whose n exceeds 2^64, and whether every node
// below is a leaf and every leaf below.
struct Shape {
  int inner = 0;
  bool leaves_below = true;
};
void walk(const Certificate& c, Shape& s) {
  const bool leaf = c.test == ProofTest::deterministic;
  if (leaf != fits_u64(c.n)) s.leaves_below = false;
  if (!leaf) ++s.inner;
  for (const auto* list : {&c.factors, &c.plus_factors})
    for (const CertifiedFactor& f : *list)
      for (const Certificate& sub : f.proof) walk(sub, s);
}

bool same(const Certificate& a, const Certificate& b) {
  if (a.n != b.n || a.test != b.test || a.discriminant != b.discriminant ||
      a.aprcl.t != b.aprcl.t || a.aprcl.s != b.aprcl.s || a.factors.size() != b.factors.size() ||
      a.plus_factors.size() != b.plus_factors.size())
    return false;
  for (auto [x, y] :
       {std::pair{&a.factors, &b.factors}, std::pair{&a.plus_factors, &b.plus_factors}})
    for (std::size_t i = 0; i < x->size(); ++i) {
      const CertifiedFactor &f = (*x)[i], &g = (*y)[i];
      if (f.q != g.q || f.e != g.e || f.witness != g.witness || f.proof.size() != g.proof.size())
        return false;
      for (std::size_t j = 0; j < f.proof.size(); ++j)
        if (!same(f.proof[j], g.proof[j])) return false;
    }
  return true;
}

TEST(ProvePrime, ProvesPrimesBelow2To128AndEveryCertificateChecks) {
  Inputs in;
  std::vector<Int> primes = {power_of_two(89) - 1, power_of_two(107) - 1, power_of_two(127) - 1,
                             power_of_two(64) + 13};
  for (int i = 0; i < kSample; ++i) primes.push_back(in.prime(in.size(65, 128)));
  // Time enough for a loaded machine: below 2^128 a proof takes milliseconds.
  const ProveOptions generous{20.0};
  for (const Int& p : primes) {
    const PrimalityProof r = prove_prime(p, generous);
    ASSERT_EQ(r.status, Primality::proved) << decimal(p);
    EXPECT_EQ(r.certificate.n, p);
    EXPECT_TRUE(check_certificate(p, r.certificate)) << decimal(p);
    Shape s;
    walk(r.certificate, s);
    EXPECT_TRUE(s.leaves_below) << decimal(p);
    EXPECT_GE(s.inner, 1) << decimal(p);
  }
  // Same number, same certificate.
  EXPECT_TRUE(same(prove_prime(primes.back(), generous).certificate,
                   prove_prime(primes.back(), generous).certificate));
}

TEST(ProvePrime, DecidesTheHardShapesAsGpDoes) {
  MODARITH_REQUIRE_GP();
  Inputs in;
  const std::vector<Int> numbers = hard_shapes(in);
  const std::vector<std::string> lines = gp_each("isprime", numbers);
  ASSERT_EQ(lines.size(), numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const Int& n = numbers[i];
    const PrimalityProof r = prove_prime(n, {0.2});
    // Composite exactly when gp says so; a prime is proved, or probable when out of time.
    EXPECT_EQ(r.status == Primality::composite ? "0" : "1", lines[i]) << decimal(n);
    if (r.status == Primality::proved) {
      EXPECT_TRUE(check_certificate(n, r.certificate)) << decimal(n);
    }
    if (fits_u64(n) && r.status != Primality::composite) {
      EXPECT_EQ(r.status, Primality::proved) << decimal(n);
    }
  }
}

TEST(ProvePrime, NoTimeLeavesAProbablePrimeAbove2To64) {
  const Int p = power_of_two(127) - 1;
  EXPECT_EQ(prove_prime(p, {0.0}).status, Primality::probable);
  EXPECT_EQ(prove_prime(power_of_two(64) - 59, {0.0}).status, Primality::proved);
  EXPECT_EQ(prove_prime(p * 3, {0.0}).status, Primality::composite);
  EXPECT_EQ(prove_prime(1).status, Primality::composite);
}

TEST(Aprcl, DecidesEveryNumberOfAWindowAbove2To64AsGpDoes) {
  MODARITH_REQUIRE_GP();
  std::vector<Int> numbers;
  for (Int n = power_of_two(64); n < power_of_two(64) + 2000; ++n) numbers.push_back(n);
  const std::vector<std::string> lines = gp_each("isprime", numbers);
  ASSERT_EQ(lines.size(), numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const Primality status = aprcl_test(numbers[i]).status;
    ASSERT_NE(status, Primality::probable) << decimal(numbers[i]);
    EXPECT_EQ(status == Primality::proved ? "1" : "0", lines[i]) << decimal(numbers[i]);
  }
}

// Small t reach only small n (e(t)² > n), where every path of the test is cheap to walk: the
// gcd with s·t, the l_p settled by extra primes, the last divisions.
TEST(Aprcl, SmallTAgreeWithTheDeterministicTestWhereTheyReach) {
  constexpr u64 limit = 500 * kSample;
  struct Case {
    u64 t, reach;  // e(t)² > n for every n below reach
  };
  // e(2) = 24, e(4) = 240, e(12) = 65520, e(24) = 131040.
  for (const Case c : {Case{2, 576}, Case{4, limit}, Case{12, limit}, Case{24, limit}}) {
    for (u64 n = 2; n < std::min(c.reach, limit); ++n) {
      const AprclResult r = aprcl_test(from_u64(n), c.t);
      ASSERT_NE(r.status, Primality::probable) << "t = " << c.t << ", n = " << n;
      EXPECT_EQ(r.status == Primality::proved, arith64::is_prime(n))
          << "t = " << c.t << ", n = " << n;
      if (r.status == Primality::proved && n > c.t + 1) {
        EXPECT_EQ(r.summary.t, c.t);
      }
    }
  }
  EXPECT_EQ(aprcl_test(576, 2).status, Primality::probable);  // e(2)² = 576
}

TEST(Aprcl, ProvesRandomPrimesOf65To512BitsAsGp) {
  MODARITH_REQUIRE_GP();
  Inputs in;
  std::vector<Int> numbers = {power_of_two(127) - 1, power_of_two(521) - 1, in.prime(512)};
  for (int i = 0; i < kSample; ++i) {
    const unsigned b = in.size(65, 512);
    numbers.push_back(in.prime(b));
    const Int p = in.prime(b / 2 + 1);
    numbers.push_back(p * in.prime(b - b / 2));  // balanced semiprime
    numbers.push_back(in.bits(b) | 1);           // odd, mostly composite
  }
  const std::vector<std::string> lines = gp_each("isprime", numbers);
  ASSERT_EQ(lines.size(), numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const AprclResult r = aprcl_test(numbers[i]);
    ASSERT_NE(r.status, Primality::probable) << decimal(numbers[i]);
    EXPECT_EQ(r.status == Primality::proved ? "1" : "0", lines[i]) << decimal(numbers[i]);
    if (r.status == Primality::proved) {
      // s = e(t) > √n, and every odd prime of s has q − 1 | t.
      EXPECT_GT(r.summary.s * r.summary.s, numbers[i]);
      for (u64 q : r.summary.primes) EXPECT_EQ(r.summary.t % (q - 1), 0u) << q;
      EXPECT_GE(r.summary.jacobi_tests, r.summary.primes.size());
    }
  }
}

TEST(Aprcl, RefusesCarmichaelNumbersAndStrongPseudoprimes) {
  Inputs in;
  // Carmichael numbers, strong pseudoprimes to base 2 (3215031751 to bases 2, 3, 5 and 7), a prime
  // square, then the large ones.
  std::vector<Int> numbers = {561, 1105, 1729, 41041, 825265, 2047, 3277, 4033, 3215031751};
  const Int m61 = power_of_two(61) - 1;
  numbers.push_back(m61 * m61);
  for (const Int& c : chernick(4)) numbers.push_back(c);
  for (const Int& c : strong_pseudoprimes(in, 4)) numbers.push_back(c);
  for (const Int& n : numbers) EXPECT_EQ(aprcl_test(n).status, Primality::composite) << decimal(n);
}

TEST(Aprcl, ProbableOutsideItsReach) {
  const Int p = power_of_two(127) - 1;
  EXPECT_EQ(aprcl_test(p, 60).status, Primality::probable);                   // e(60)² < p
  EXPECT_EQ(aprcl_test(p, 61).status, Primality::probable);                   // t odd
  EXPECT_EQ(aprcl_test(power_of_two(6000) + 1).status, Primality::probable);  // beyond the table
  EXPECT_EQ(aprcl_test(power_of_two(2203) - 1, 0, 1e-6).status, Primality::probable);  // no time
  EXPECT_EQ(aprcl_test(1).status, Primality::composite);
  EXPECT_EQ(aprcl_test(2).status, Primality::proved);
  EXPECT_EQ(aprcl_test(3).status, Primality::proved);
  EXPECT_EQ(aprcl_test(4).status, Primality::composite);
}

TEST(ProvePrime, PrimesAbove2To128GetAnAprclNodeThatChecksAndRefusesAlterations) {
  Inputs in;
  int aprcl = 0;
  for (int i = 0; i < kSample / 4; ++i) {
    const Int p = in.prime(in.size(129, 300));
    const PrimalityProof r = prove_prime(p, {20.0});
    ASSERT_EQ(r.status, Primality::proved) << decimal(p);
    ASSERT_TRUE(check_certificate(p, r.certificate)) << decimal(p);
    if (r.certificate.test != ProofTest::aprcl) continue;
    ++aprcl;
    const Certificate& c = r.certificate;
    EXPECT_TRUE(c.factors.empty() && c.plus_factors.empty());
    for (const AprclCheck mode : {AprclCheck::rerun, AprclCheck::parameters}) {
      const auto holds = [&](const Certificate& x) { return check_certificate(x, mode); };
      EXPECT_TRUE(holds(c)) << decimal(p);
      EXPECT_FALSE(check_certificate(p + 2, c, mode));
      Certificate altered = c;
      altered.aprcl.t = 60;  // e(60)² < p
      EXPECT_FALSE(holds(altered)) << decimal(p);
      altered = c;
      altered.aprcl.t += 1;  // odd
      EXPECT_FALSE(holds(altered)) << decimal(p);
      altered = c;
      altered.aprcl.s += 1;
      EXPECT_FALSE(holds(altered)) << decimal(p);
      altered = c;
      altered.aprcl.primes.pop_back();
      EXPECT_FALSE(holds(altered)) << decimal(p);
      altered = c;
      altered.n = p * 3 + 2 * c.aprcl.s;  // odd, composite or not, but not p
      EXPECT_FALSE(check_certificate(p, altered, mode)) << decimal(p);
    }
  }
  EXPECT_GE(aprcl, 1);
  // A Carmichael number with the node of a prime of its size.
  const Int carmichael = chernick(1)[0];
  Certificate fake{carmichael, ProofTest::aprcl, 0, {}, {}, {}};
  fake.aprcl = aprcl_test(power_of_two(89) - 1).summary;
  EXPECT_FALSE(check_certificate(fake));
  EXPECT_FALSE(check_certificate(fake, AprclCheck::parameters));
}

// Certificates written by hand, and each altered in one place.
class HandCertificate : public ::testing::Test {
 protected:
  static Certificate leaf(u64 q) { return {from_u64(q), ProofTest::deterministic, 0, {}, {}}; }

  // The smallest base a with gcd(a^((n−1)/q) − 1, n) = 1.
  static Int base_for(const Int& n, const Int& q) {
    for (Int a = 2;; ++a) {
      Int g, x = power_mod(a, (n - 1) / q, n) - 1;
      mpz_gcd(g.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t());
      if (g == 1) return a;
    }
  }

  // n − 1 for n = 2^89 − 1 is 2·3·5·17·23·89·353·397·683·2113·2931542417: the first k of them.
  static Certificate m89(std::size_t k, ProofTest test) {
    const u64 primes[] = {2, 3, 5, 17, 23, 89, 353, 397, 683, 2113, 2931542417};
    Certificate c{power_of_two(89) - 1, test, 0, {}, {}};
    for (std::size_t i = 0; i < k; ++i)
      c.factors.push_back(
          {from_u64(primes[i]), 1, base_for(c.n, from_u64(primes[i])), {leaf(primes[i])}});
    return c;
  }

  // 2^127 − 1 by n + 1 = 2^127: D = 5 ((5/n) = (2/5) = −1), P = 1, Q = −1; as Q is not a
  // square mod n, U_((n+1)/2) is not 0.
  static Certificate m127() {
    Certificate c{power_of_two(127) - 1, ProofTest::morrison, 5, {}, {}};
    c.factors.push_back({2, 127, 1, {leaf(2)}});
    return c;
  }

  // n = 1228346040264052969001605188751 (100 bits, found with gp): F1 = 2·3·5^4·853 (22 bits) of
  // n − 1 and F2 = 2^4·41·47·911·2161 (36 bits) of n + 1, too small apart; L = lcm = 57 bits, and
  // r = 73412245002798751 (1 mod F1, −1 mod F2) is above √n. D = −7; bases and P from gp.
  static Certificate combined() {
    Certificate c{Int("1228346040264052969001605188751"), ProofTest::combined, -7, {}, {}};
    const std::pair<u64, unsigned> f1[] = {{2, 1}, {3, 1}, {5, 4}, {853, 1}};
    const u64 a[] = {3, 3, 2, 2};
    for (std::size_t i = 0; i < 4; ++i)
      c.factors.push_back(
          {from_u64(f1[i].first), f1[i].second, from_u64(a[i]), {leaf(f1[i].first)}});
    const std::pair<u64, unsigned> f2[] = {{2, 4}, {41, 1}, {47, 1}, {911, 1}, {2161, 1}};
    for (std::size_t i = 0; i < 5; ++i)
      c.plus_factors.push_back(
          {from_u64(f2[i].first), f2[i].second, i == 0 ? 15 : 1, {leaf(f2[i].first)}});
    return c;
  }

  // The same n by its n + 1 alone: F = F2 (36 bits), (F − 1)³ > n, R = c2·F + c1 with
  // c1 = 41744535521, c2 = 333404185; neither c1² + 4·c2 nor (F − c1)² + 4·(c2 + 1) is a square.
  static Certificate plus_cube() {
    Certificate c = combined();
    c.test = ProofTest::bls_plus;
    c.factors = std::move(c.plus_factors);
    c.plus_factors.clear();
    return c;
  }
};

TEST_F(HandCertificate, AcceptedAsWritten) {
  EXPECT_TRUE(check_certificate(combined()));
  EXPECT_TRUE(check_certificate(plus_cube()));
  {
    // Without 2161, L has 46 bits: the classes leave candidates below √n (50 bits) to divide by.
    Certificate c = combined();
    c.plus_factors.pop_back();
    EXPECT_TRUE(check_certificate(c));
  }
  EXPECT_TRUE(check_certificate(m89(11, ProofTest::pocklington)));
  // F = 2·…·2113 ≈ 2^57.6 > √n ≈ 2^44.5.
  EXPECT_TRUE(check_certificate(m89(10, ProofTest::pocklington)));
  // F = 2·…·397 ≈ 2^37.1: between n^(1/3) ≈ 2^29.7 and √n, for the refinement only.
  EXPECT_TRUE(check_certificate(m89(8, ProofTest::bls)));
  EXPECT_TRUE(check_certificate(m127()));
  EXPECT_TRUE(check_certificate(leaf(2305843009213693951)));  // 2^61 − 1
}

TEST_F(HandCertificate, RefusedWhenAltered) {
  EXPECT_FALSE(check_certificate(m89(8, ProofTest::pocklington)));  // F² < n
  EXPECT_FALSE(check_certificate(m89(7, ProofTest::bls)));          // F ≈ 2^28.5 < n^(1/3)
  EXPECT_FALSE(check_certificate(power_of_two(89) + 1, m89(11, ProofTest::pocklington)));
  EXPECT_FALSE(check_certificate(leaf(2305843009213693953)));  // 2^61 + 1, a multiple of 3
  {
    Certificate c = m89(11, ProofTest::pocklington);
    c.factors[0].witness = 4;  // a square: 4^((n−1)/2) = 1
    EXPECT_FALSE(check_certificate(c));
  }
  {
    Certificate c = m89(11, ProofTest::pocklington);
    c.factors[0].e = 2;  // 4 does not divide n − 1
    EXPECT_FALSE(check_certificate(c));
  }
  {
    Certificate c = m89(11, ProofTest::pocklington);
    c.factors[10].proof = {leaf(2931542423)};  // another number's leaf
    EXPECT_FALSE(check_certificate(c));
    c.factors[10].proof.clear();  // no proof of the prime at all
    EXPECT_FALSE(check_certificate(c));
  }
  {
    Certificate c = m89(11, ProofTest::pocklington);
    c.factors[10].q = 2931542423;  // a prime, which does not divide n − 1
    c.factors[10].proof = {leaf(2931542423)};
    EXPECT_FALSE(check_certificate(c));
  }
  {
    Certificate c = m89(11, ProofTest::pocklington);
    std::swap(c.factors[0], c.factors[1]);  // out of order
    EXPECT_FALSE(check_certificate(c));
  }
  {
    Certificate c = combined();
    c.plus_factors.resize(2);  // L = lcm(F1, 2^4·41), 30 bits: too many candidates
    EXPECT_FALSE(check_certificate(c));
  }
  {
    Certificate c = plus_cube();
    c.factors.pop_back();  // F = 2^4·41·47·911, 25 bits: (F − 1)³ < n
    EXPECT_FALSE(check_certificate(c));
    c = plus_cube();
    c.test = ProofTest::morrison;  // (F − 1)² < n
    EXPECT_FALSE(check_certificate(c));
  }
  {
    Certificate c = combined();
    c.discriminant = 5;  // (5/n) = 1, as Selfridge's search went on to −7
    EXPECT_FALSE(check_certificate(c));
  }
  {
    Certificate c = combined();
    c.plus_factors[0].witness = 3;  // Q = (9 + 7)/4 = 4, a square: U_((n+1)/2) ≡ 0
    EXPECT_FALSE(check_certificate(c));
  }
  {
    Certificate c = m127();
    c.factors[0].witness = 3;  // Q = 1, a square: U_((n+1)/2) ≡ 0
    EXPECT_FALSE(check_certificate(c));
  }
  {
    Certificate c = m127();
    c.discriminant = -7;  // (−7/n) = (n/7) = (1/7) = 1
    EXPECT_FALSE(check_certificate(c));
  }
  {
    Certificate c = m127();
    c.factors[0].e = 128;  // 2^128 does not divide n + 1
    EXPECT_FALSE(check_certificate(c));
  }
}

}  // namespace
}  // namespace arithmp
