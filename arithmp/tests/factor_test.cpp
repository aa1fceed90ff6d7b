#include "arithmp/factor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arithmp/split.hpp"
#include "gp.hpp"

namespace {

using arithmp::Int;

#ifdef MODARITH_SANITIZED
constexpr int kSamples = 2;
#else
constexpr int kSamples = 5;
#endif

// The next prime after x, by GMP's own test: a reference apart from the code under test.
Int next_prime(const Int& x) {
  Int p;
  mpz_nextprime(p.get_mpz_t(), x.get_mpz_t());
  return p;
}

Int power(const Int& b, unsigned long e) {
  Int r;
  mpz_pow_ui(r.get_mpz_t(), b.get_mpz_t(), e);
  return r;
}

class Numbers {
 public:
  explicit Numbers(unsigned long seed) { state_.seed(seed); }
  // A random number of exactly bits bits.
  Int bits(unsigned long b) {
    Int x = state_.get_z_bits(b);
    mpz_setbit(x.get_mpz_t(), b - 1);
    return x;
  }
  Int prime(unsigned long b) {
    for (;;) {
      Int p = next_prime(bits(b));
      if (arithmp::bit_length(p) == b) return p;
    }
  }

 private:
  gmp_randclass state_{gmp_randinit_default};
};

// "p^e p^e …" as the tests and gp write a factorisation; composites as "C:m^e".
std::string text(const arithmp::Factorization& f) {
  std::string s;
  for (const arithmp::PrimeFactor& pp : f.primes)
    s += (s.empty() ? "" : " ") + pp.p.get_str() + "^" + std::to_string(pp.e);
  for (const arithmp::CompositeFactor& c : f.composites)
    s += (s.empty() ? "C:" : " C:") + c.m.get_str() + "^" + std::to_string(c.e);
  return s;
}

// gp's factorisation of each n, in the same form.
std::vector<std::string> gp_factor(const std::vector<Int>& ns) {
  std::vector<std::string> expressions;
  for (const Int& n : ns)
    expressions.push_back("f=factor(" + n.get_str() +
                          ");s=\"\";for(i=1,#f~,s=Str(s,if(i>1,\" \",\"\"),f[i,1],\"^\","
                          "f[i,2]));s");
  return modarith_testing::gp_lines(expressions);
}

TEST(Factor, KnownFactorisations) {
  struct Case {
    const char* n;
    const char* expected;
  };
  const Case cases[] = {
      {"1", ""},
      {"360", "2^3 3^2 5^1"},
      {"18446744073709551615", "3^1 5^1 17^1 257^1 641^1 65537^1 6700417^1"},
      {"147573952589676412927", "193707721^1 761838257287^1"},                      // 2^67 − 1
      {"2535301200456458802993406410751", "7432339208719^1 341117531003194129^1"},  // 2^101 − 1
      {"340282366920938463463374607431768211457",
       "59649589127497217^1 5704689200685129054721^1"},  // 2^128 + 1
      {"18446744073709551616", "2^64"},
  };
  for (const Case& c : cases) {
    const arithmp::Factorization f = arithmp::factor(Int(c.n));
    EXPECT_EQ(text(f), c.expected) << c.n;
    EXPECT_TRUE(f.complete()) << c.n;
    for (const arithmp::PrimeFactor& pp : f.primes)
      EXPECT_NE(pp.status, arithmp::Primality::composite) << pp.p;
  }
  EXPECT_TRUE(arithmp::factor(Int(0)).primes.empty());
}

// Random numbers of the hard shapes, 65 to 256 bits, against gp.
TEST(Factor, AgreesWithGp) {
  MODARITH_REQUIRE_GP();
  Numbers rng(2026);
  std::vector<Int> ns;
  for (int i = 0; i < kSamples; ++i) {
    // One small and one big factor.
    ns.push_back(rng.prime(20 + 4 * i) * rng.prime(120 + 16 * i));
    // Many small factors, and a prime above 2^64.
    Int many = 1;
    for (int k = 0; k < 6; ++k) many *= power(rng.prime(8 + 3 * k), 1 + k % 3);
    ns.push_back(many * rng.prime(66 + 10 * i));
    // p^k and 2p^k with p above 2^64.
    const Int p = rng.prime(65 + 8 * i);
    ns.push_back(power(p, 2 + i % 3));
    ns.push_back(2 * power(p, 1 + i % 3));
    // Factors that rho misses and p − 1 or the curves find: two primes of 36 to 44 bits.
    ns.push_back(rng.prime(36 + 2 * i) * rng.prime(44) * rng.prime(130));
  }
  // Carmichael numbers (6k+1)(12k+1)(18k+1) above 2^64.
  for (Int k = Int(1) << 22; ns.size() < 5u * kSamples + 3; ++k) {
    const Int a = 6 * k + 1, b = 12 * k + 1, c = 18 * k + 1;
    if (next_prime(a - 1) == a && next_prime(b - 1) == b && next_prime(c - 1) == c)
      ns.push_back(a * b * c);
  }
  const std::vector<std::string> expected = gp_factor(ns);
  ASSERT_EQ(expected.size(), ns.size());
  for (std::size_t i = 0; i < ns.size(); ++i) {
    const arithmp::Factorization f = arithmp::factor(ns[i]);
    EXPECT_EQ(text(f), expected[i]) << ns[i];
    for (const arithmp::PrimeFactor& pp : f.primes)
      EXPECT_NE(pp.status, arithmp::Primality::composite) << pp.p;
  }
}

// Records what factor() reports, for the order of the stages and the threads.
struct Recorder : arithmp::FactorSteps {
  std::vector<std::string> lines;
  void on_trial_division(const Int& n, arithmp::u64 bound,
                         const std::vector<arithmp::PrimeFactor>& found,
                         const Int& cofactor) override {
    lines.push_back("trial " + n.get_str() + " " + std::to_string(bound) + " " +
                    std::to_string(found.size()) + " " + cofactor.get_str());
  }
  void on_small(const Int& m, const std::vector<arithmp::PrimeFactor>& f) override {
    lines.push_back("small " + m.get_str() + " " + std::to_string(f.size()));
  }
  void on_perfect_power(const Int& m, const Int& root, unsigned k) override {
    lines.push_back("power " + m.get_str() + " " + root.get_str() + " " + std::to_string(k));
  }
  void on_attempt(const arithmp::Attempt& a) override {
    lines.push_back("attempt " + std::to_string(static_cast<int>(a.method)) + " " + a.m.get_str() +
                    " " + a.d.get_str() + " " + std::to_string(a.iterations) + " " +
                    std::to_string(a.b1) + " " + std::to_string(a.curves) + " " +
                    std::to_string(a.sigma) + " " + std::to_string(a.stage));
  }
  void on_prime(const Int& p, const arithmp::PrimalityProof& proof) override {
    lines.push_back("prime " + p.get_str() + " " + std::to_string(static_cast<int>(proof.status)));
  }
  void on_composite(const Int& m, unsigned e, arithmp::Left why) override {
    lines.push_back("composite " + m.get_str() + " " + std::to_string(e) + " " +
                    std::to_string(static_cast<int>(why)));
  }
};

TEST(Factor, StepsInOrder) {
  // 3^2 · p^3 with p above 2^64: trial division, then a cube.
  const Int p = next_prime(Int(1) << 70);
  Recorder r;
  const arithmp::Factorization f = arithmp::factor(9 * power(p, 3), {}, &r);
  EXPECT_EQ(text(f), "3^2 " + p.get_str() + "^3");
  ASSERT_EQ(r.lines.size(), 4u);
  EXPECT_EQ(r.lines[0],
            "trial " + Int(9 * power(p, 3)).get_str() + " 65536 1 " + power(p, 3).get_str());
  EXPECT_EQ(r.lines[1], "power " + power(p, 3).get_str() + " " + p.get_str() + " 3");
  EXPECT_EQ(r.lines[2], "prime 3 2");
  EXPECT_EQ(r.lines[3].substr(0, 6 + p.get_str().size()), "prime " + p.get_str());
}

// The curves run several at once: the same steps and the same σ whatever the threads.
TEST(Factor, SameStepsOnAnyThreads) {
  Numbers rng(7);
  // Two 46-bit primes with p − 1 not smooth enough for p − 1's bounds, and a 200-bit prime:
  // 292 bits, above the size where rho and p − 1 give way to curves.
  std::vector<Int> small;
  while (small.size() < 2) {
    const Int q = rng.prime(46);
    if (arithmp::pollard_pm1(q * next_prime(Int(1) << 100), 50000, 2500000).d == 0)
      small.push_back(q);
  }
  const Int n = small[0] * small[1] * rng.prime(200);
  Recorder one, four;
  arithmp::FactorOptions o;
  o.prove.seconds = 0;  // whether a proof is found in time depends on the machine's load
  const arithmp::Factorization f1 = arithmp::factor(n, o, &one);
  o.threads = 4;
  const arithmp::Factorization f4 = arithmp::factor(n, o, &four);
  EXPECT_EQ(text(f1), text(f4));
  EXPECT_TRUE(f1.complete());
  EXPECT_EQ(one.lines, four.lines);
  bool curves = false;
  for (const std::string& line : one.lines) curves = curves || line.rfind("attempt 2 ", 0) == 0;
  EXPECT_TRUE(curves) << "the curves were not needed: the test no longer covers them";
}

// A part that cannot be split in time is returned whole, with the primes found beside it.
TEST(Factor, CompositeLeftAtTheTimeLimit) {
  Numbers rng(11);
  // Two 200-bit primes: 400 bits, beyond the sieve and the curves' reach; rho finds p.
  const Int c = rng.prime(200) * rng.prime(200);
  const Int p = rng.prime(28);
  arithmp::FactorOptions o;
  o.time_limit = 0.3;
  Recorder r;
  const arithmp::Factorization f = arithmp::factor(12 * p * power(c, 2), o, &r);
  EXPECT_EQ(text(f), "2^2 3^1 " + p.get_str() + "^1 C:" + c.get_str() + "^2");
  EXPECT_FALSE(f.complete());
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.back(), "composite " + c.get_str() + " 2 0");
  EXPECT_EQ(arithmp::product(f), 12 * p * power(c, 2));
}

// A balanced semiprime is the sieve's: split by it, or left whole when it is not there.
TEST(Factor, BalancedSemiprimeSplitOrLeftWhole) {
  Numbers rng(13);
  const Int a = rng.prime(64), b = rng.prime(66);
  const arithmp::Factorization f = arithmp::factor(5 * a * b);
  if (f.complete()) {
    EXPECT_EQ(text(f), "5^1 " + std::min(a, b).get_str() + "^1 " + std::max(a, b).get_str() + "^1");
  } else {
    EXPECT_EQ(text(f), "5^1 C:" + Int(a * b).get_str() + "^1");
  }
}

TEST(Split, EachMethodFindsWhatItShould) {
  Numbers rng(17);
  const Int big = rng.prime(100);
  // p − 1 = 2 · 3^4 · 5 · 7 · 11 · 13 · 17 · 19 · 23 · 29 · 31 · 37 · 41 + …: found in stage 1.
  Int smooth = 1;
  for (unsigned long q : {4ul, 3ul, 3ul, 5ul, 7ul, 11ul, 13ul, 1009ul, 2003ul}) smooth *= q;
  Int p1 = smooth + 1;
  while (next_prime(p1 - 1) != p1) p1 += smooth;
  const arithmp::SplitResult s1 = arithmp::pollard_pm1(p1 * big, 3000, 100000);
  EXPECT_EQ(s1.d, p1);
  EXPECT_EQ(s1.stage, 1u);
  // p − 1 = (b1-smooth part) · (one prime between b1 and b2): stage 2.
  const Int p2 = [&] {
    Int m = smooth * 50021;  // 50021 is prime
    Int q = m + 1;
    while (next_prime(q - 1) != q) q += m;
    return q;
  }();
  const arithmp::SplitResult s2 = arithmp::pollard_pm1(p2 * big, 3000, 100000);
  EXPECT_EQ(s2.d, p2);
  EXPECT_EQ(s2.stage, 2u);
  EXPECT_EQ(arithmp::pollard_pm1(p2 * big, 3000, 3000).d, 0);

  const Int r = rng.prime(24);
  const arithmp::SplitResult rho = arithmp::pollard_brent(r * big, 1u << 16, 1);
  EXPECT_EQ(rho.d, r);
  EXPECT_GT(rho.iterations, 0u);
  EXPECT_EQ(arithmp::pollard_brent(big, 1000, 1).d, 0);  // prime: nothing to find

  // 2^67 − 1 by curves at B1 = 2000: some σ among the first few finds 193707721.
  const Int m67 = (Int(1) << 67) - 1;
  bool found = false;
  for (arithmp::u64 sigma = 2; sigma < 40 && !found; ++sigma) {
    const arithmp::SplitResult e = arithmp::ecm_curve(m67, sigma, 2000, 200000);
    if (e.d == 0) continue;
    EXPECT_EQ(m67 % e.d, 0);
    EXPECT_TRUE(e.stage == 1 || e.stage == 2);
    found = true;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(arithmp::ecm_curve(m67, 1, 2000, 200000).d, 0);  // σ outside the domain
}

}  // namespace
