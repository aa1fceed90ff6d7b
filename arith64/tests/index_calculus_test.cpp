#include "arith64/index_calculus.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "arith64/prime.hpp"
#include "gp.hpp"
#include "trial_division.hpp"

namespace {

using arith64::index_calculus_log;
using arith64::IndexCalculusOptions;
using arith64::mul_mod;
using arith64::pow_mod;
using arith64::PrimePower;
using arith64::u64;

struct Field {
  u64 p;
  u64 q;  // prime, q ‖ p - 1
  u64 cofactor() const { return (p - 1) / q; }
};

u64 random_bits(std::mt19937_64& rng, unsigned bits) {
  return (rng() >> (64 - bits)) | (u64{1} << (bits - 1));
}

// p = 2q + 1 of `bits` bits, both prime.
Field safe_prime(unsigned bits, std::mt19937_64& rng) {
  for (;;) {
    const u64 q = random_bits(rng, bits - 1) | 1;
    if (arith64::is_prime(q) && arith64::is_prime(2 * q + 1)) return {2 * q + 1, q};
  }
}

// p = c·q + 1 of `bits` bits, q a prime of `q_bits` bits, q ∤ c.
Field prime_with_factor(unsigned bits, unsigned q_bits, std::mt19937_64& rng) {
  for (;;) {
    const u64 q = random_bits(rng, q_bits) | 1;
    if (!arith64::is_prime(q)) continue;
    for (int tries = 0; tries < 200; ++tries) {
      const u64 c = (random_bits(rng, bits - q_bits) + 1) & ~u64{1};
      const u64 p = c * q + 1;
      if (c % q != 0 && p >> (bits - 1) == 1 && p >> bits == 0 && arith64::is_prime(p))
        return {p, q};
    }
  }
}

// An element of order q: h^c for a random h, not 1.
u64 element_of_order_q(const Field& f, std::mt19937_64& rng) {
  for (;;) {
    const u64 g = pow_mod(2 + rng() % (f.p - 3), f.cofactor(), f.p);
    if (g != 1) return g;
  }
}

// Against gp's znlog, on random elements of the subgroup: safe primes and primes whose p - 1
// has a large prime factor beside a larger cofactor, 30 to 45 bits, and a few larger safe primes.
TEST(IndexCalculus, AgreesWithGpZnlog) {
  MODARITH_REQUIRE_GP();
  std::mt19937_64 rng(2027);
  struct Case {
    Field f;
    u64 gamma, delta;
  };
  std::vector<Case> cases;
  for (unsigned bits : {30u, 33u, 36u, 39u, 42u, 45u}) {
    for (int i = 0; i < 3; ++i) {
      const Field f = i == 0 ? safe_prime(bits, rng) : prime_with_factor(bits, bits - 4 * i, rng);
      cases.push_back({f, element_of_order_q(f, rng), element_of_order_q(f, rng)});
    }
  }
  // One of each larger size, up to p > 2^63.
  for (unsigned bits : {52u, 58u, 64u}) {
    const Field f = safe_prime(bits, rng);
    cases.push_back({f, element_of_order_q(f, rng), element_of_order_q(f, rng)});
  }
  std::vector<std::string> expressions;
  for (const Case& c : cases) {
    expressions.push_back("znlog(Mod(" + std::to_string(c.delta) + "," + std::to_string(c.f.p) +
                          "),Mod(" + std::to_string(c.gamma) + "," + std::to_string(c.f.p) + "))");
  }
  const auto answers = modarith_testing::gp_lines(expressions);
  ASSERT_EQ(answers.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const auto x = index_calculus_log(c.f.p, c.f.q, c.gamma, c.delta);
    ASSERT_TRUE(x.has_value()) << "p = " << c.f.p << ", q = " << c.f.q;
    EXPECT_EQ(std::to_string(*x), answers[i]) << "p = " << c.f.p << ", q = " << c.f.q;
    EXPECT_LT(*x, c.f.q);
    EXPECT_EQ(pow_mod(c.gamma, *x, c.f.p), c.delta) << "p = " << c.f.p;
  }
}

// The whole logarithm modulo a safe prime, the 2-part by hand and the q-part by index calculus,
// for generators G (order 2q) and non-generators (order q, where H may lie outside ⟨G⟩).
TEST(IndexCalculus, FullLogarithmForGeneratorsAndNonGenerators) {
  MODARITH_REQUIRE_GP();
  std::mt19937_64 rng(77);
  struct Case {
    Field f;
    u64 g, h;
    std::optional<u64> x;
  };
  std::vector<Case> cases;
  for (unsigned bits : {32u, 40u, 44u}) {
    const Field f = safe_prime(bits, rng);
    const u64 p = f.p, q = f.q;
    u64 generator = 2;
    while (pow_mod(generator, 2, p) == 1 || pow_mod(generator, q, p) == 1) ++generator;
    for (const u64 g : {generator, mul_mod(generator, generator, p)}) {
      for (int i = 0; i < 2; ++i) {
        const u64 h = 2 + rng() % (p - 3);
        std::optional<u64> x;
        const bool g_generates = pow_mod(g, q, p) != 1;
        const bool h_in_q_part = pow_mod(h, q, p) == 1;
        if (g_generates) {
          const auto xq = index_calculus_log(p, q, mul_mod(g, g, p), mul_mod(h, h, p));
          ASSERT_TRUE(xq.has_value());
          const u64 x2 = h_in_q_part ? 0 : 1;  // h^q = ±1 gives x mod 2
          x = *xq % 2 == x2 ? *xq : *xq + q;
        } else {
          x = index_calculus_log(p, q, g, h);
          EXPECT_EQ(x.has_value(), h_in_q_part);
        }
        cases.push_back({f, g, h, x});
      }
    }
  }
  std::vector<std::string> expressions;
  for (const Case& c : cases) {
    expressions.push_back("znlog(" + std::to_string(c.h) + ",Mod(" + std::to_string(c.g) + "," +
                          std::to_string(c.f.p) + "))");
  }
  const auto answers = modarith_testing::gp_lines(expressions);
  ASSERT_EQ(answers.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(c.x ? std::to_string(*c.x) : "[]", answers[i])
        << c.g << "^x = " << c.h << " mod " << c.f.p;
    if (c.x) {
      EXPECT_EQ(pow_mod(c.g, *c.x, c.f.p), c.h);
    }
  }
}

// delta = 1, gamma, gamma^-1 and reduced forms; delta outside the subgroup or not a unit.
TEST(IndexCalculus, EdgeValuesOfDelta) {
  std::mt19937_64 rng(5);
  for (const Field f : {safe_prime(36, rng), prime_with_factor(40, 34, rng)}) {
    const u64 p = f.p, q = f.q, gamma = element_of_order_q(f, rng);
    SCOPED_TRACE("p = " + std::to_string(p));
    EXPECT_EQ(index_calculus_log(p, q, gamma, 1), std::optional<u64>(0));
    EXPECT_EQ(index_calculus_log(p, q, gamma, gamma), std::optional<u64>(1));
    EXPECT_EQ(index_calculus_log(p, q, gamma, pow_mod(gamma, q - 1, p)), std::optional<u64>(q - 1));
    EXPECT_EQ(index_calculus_log(p, q, gamma + p, gamma + 2 * p), std::optional<u64>(1));
    // p - 1 has order 2, and a generator of F_p^* has order p - 1: neither is in the subgroup.
    EXPECT_EQ(index_calculus_log(p, q, gamma, p - 1), std::nullopt);
    u64 outside = 2;
    while (pow_mod(outside, q, p) == 1) ++outside;
    EXPECT_EQ(index_calculus_log(p, q, gamma, outside), std::nullopt);
    EXPECT_EQ(index_calculus_log(p, q, gamma, 0), std::nullopt);
    EXPECT_EQ(index_calculus_log(p, q, gamma, p), std::nullopt);
  }
}

// Where the method does not apply it says so rather than answer.
TEST(IndexCalculus, OutsideTheDomain) {
  std::mt19937_64 rng(9);
  const Field f = safe_prime(34, rng);
  const u64 gamma = element_of_order_q(f, rng), delta = pow_mod(gamma, 12345, f.p);
  EXPECT_EQ(index_calculus_log(f.p, f.q, 1, 1), std::nullopt);              // order 1
  EXPECT_EQ(index_calculus_log(f.p, f.q, f.p - 1, 1), std::nullopt);        // order 2
  EXPECT_EQ(index_calculus_log(f.p, f.q + 2, gamma, delta), std::nullopt);  // q ∤ p - 1
  EXPECT_EQ(index_calculus_log(f.p, 2, f.p - 1, f.p - 1), std::nullopt);    // q even
  EXPECT_EQ(index_calculus_log(f.p, f.q, gamma, delta), std::optional<u64>(12345));
  // q² | p - 1: the q-part map would send gamma to 1.
  const u64 q = 1009;
  u64 p = 2 * q * q + 1;
  while (!arith64::is_prime(p)) p += 2 * q * q;
  u64 g = 0;
  for (u64 h = 2; g == 0 || g == 1 || pow_mod(g, q, p) != 1; ++h) g = pow_mod(h, (p - 1) / q, p);
  EXPECT_EQ(index_calculus_log(p, q, g, pow_mod(g, 5, p)), std::nullopt);
}

// Records every step; checks what each step states by independent arithmetic.
struct Recorder : arith64::IndexCalculusSteps {
  u64 p = 0, q = 0, gamma = 0, delta = 0, bound = 0;
  std::size_t base = 0, found = 0, target = 0, progress_calls = 0, checked = 0, eliminations = 0;
  std::string log;
  bool first = false, individual = false, gave_up = false;
  std::vector<std::string> faults;

  void fault(const std::string& s) { faults.push_back(s); }
  static u64 product(std::span<const PrimePower> f, u64 bound) {
    u64 n = 1;
    for (const PrimePower& x : f) {
      if (x.p > bound || !modarith_testing::is_prime(static_cast<int>(x.p))) return 0;
      for (unsigned i = 0; i < x.e; ++i) n *= x.p;
    }
    return n;
  }
  // power ≡ ±u/v (mod p) with the factorisations right.
  void fraction(u64 power, u64 u, u64 v, std::span<const PrimePower> fu,
                std::span<const PrimePower> fv, const char* what) {
    const u64 uv = mul_mod(power, v, p);
    if (uv != u && uv != p - u) fault(std::string(what) + ": power·v ≢ ±u");
    if (product(fu, bound) != u || product(fv, bound) != v)
      fault(std::string(what) + ": factorisation");
  }

  void on_start(u64 p_, u64 q_, u64 g, u64 d, u64 c) override {
    p = p_, q = q_, gamma = g, delta = d;
    if (c * q != p - 1) fault("cofactor");
    log += "start " + std::to_string(p) + "\n";
  }
  void on_factor_base(unsigned bits, u64 b, std::size_t size) override {
    bound = b, base = size;
    if (bits != 64u - static_cast<unsigned>(__builtin_clzll(p))) fault("bits");
    std::size_t count = 0;
    for (u64 n = 2; n <= b; ++n) count += modarith_testing::is_prime(static_cast<int>(n));
    if (count != size) fault("base size");
    log += "base " + std::to_string(b) + "\n";
  }
  void on_first_relation(u64 k, u64 power, u64 u, u64 v, std::span<const PrimePower> fu,
                         std::span<const PrimePower> fv) override {
    first = true;
    if (pow_mod(gamma, k, p) != power) fault("first relation: gamma^k");
    fraction(power, u, v, fu, fv, "first relation");
    log += "first " + std::to_string(k) + "\n";
  }
  void on_relation_progress(std::size_t f, std::size_t t, u64 candidates) override {
    ++progress_calls;
    if (f != progress_calls || t < base || candidates < f) fault("progress");
  }
  void on_large_primes(u64 large, std::size_t partial, std::size_t combined) override {
    if (large != std::min(32 * bound, bound * bound) || combined > partial) fault("large primes");
    log += "large " + std::to_string(partial) + " " + std::to_string(combined) + "\n";
  }
  void on_relations(std::size_t f, std::size_t t, u64 candidates) override {
    found = f, target = t;
    log += "relations " + std::to_string(f) + " " + std::to_string(candidates) + "\n";
  }
  void on_elimination(const arith64::EliminationStats& s) override {
    ++eliminations;
    if (s.rows != found || s.columns != base || !s.consistent) fault("elimination");
    if (s.rank + s.undetermined < s.columns || s.rank > s.columns) fault("rank");
    log += "rank " + std::to_string(s.rank) + "\n";
  }
  void on_base_log_checked(u64 l, u64 x, bool holds) override {
    ++checked;
    const u64 c = (p - 1) / q;
    if (holds != (pow_mod(l, c, p) == pow_mod(pow_mod(gamma, c, p), x, p))) fault("base log");
    log += "check " + std::to_string(l) + " " + std::to_string(x) + "\n";
  }
  void on_individual_log(u64 k, u64 power, u64 u, u64 v, std::span<const PrimePower> fu,
                         std::span<const PrimePower> fv, u64 tries, u64 x) override {
    individual = true;
    if (mul_mod(delta, pow_mod(gamma, k, p), p) != power) fault("individual: delta·gamma^k");
    fraction(power, u, v, fu, fv, "individual");
    if (pow_mod(gamma, x, p) != delta) fault("individual: log");
    log += "individual " + std::to_string(k) + " " + std::to_string(tries) + "\n";
  }
  void on_give_up(Failure) override { gave_up = true; }
};

TEST(IndexCalculus, StepsStateTrueFactsAndRepeatWithTheSeed) {
  std::mt19937_64 rng(31);
  for (const Field f : {safe_prime(38, rng), prime_with_factor(42, 36, rng)}) {
    const u64 gamma = element_of_order_q(f, rng), delta = element_of_order_q(f, rng);
    Recorder a, b, c;
    IndexCalculusOptions seeded;
    seeded.seed = 99;
    const auto xa = index_calculus_log(f.p, f.q, gamma, delta, {}, &a);
    const auto xb = index_calculus_log(f.p, f.q, gamma, delta, {}, &b);
    const auto xc = index_calculus_log(f.p, f.q, gamma, delta, seeded, &c);
    ASSERT_TRUE(xa.has_value());
    EXPECT_EQ(xa, xb);
    EXPECT_EQ(xa, xc);
    EXPECT_EQ(a.log, b.log);  // same seed, same run
    EXPECT_NE(a.log, c.log);
    for (const Recorder* r : {&a, &c}) {
      EXPECT_TRUE(r->faults.empty()) << r->faults.front();
      EXPECT_TRUE(r->first && r->individual);
      EXPECT_FALSE(r->gave_up);
      EXPECT_GE(r->found, r->target);
      EXPECT_EQ(r->progress_calls, r->found);
      EXPECT_GE(r->checked, 5u);
    }
    // Without an observer, the same answer.
    EXPECT_EQ(index_calculus_log(f.p, f.q, gamma, delta), xa);
  }
}

// With this seed the first 38 relations modulo p = 11452223 have a dependency that leaves every
// logarithm undetermined: more relations are gathered, and the answer still comes.
TEST(IndexCalculus, AnUnderdeterminedSystemGathersMoreRelations) {
  const u64 p = 11452223, q = 5726111, gamma = 4;  // 4 = 2², of order q
  Recorder r;
  IndexCalculusOptions options;
  options.seed = 60;
  const auto x = index_calculus_log(p, q, gamma, pow_mod(gamma, 12345, p), options, &r);
  EXPECT_EQ(x, std::optional<u64>(12345));
  EXPECT_GE(r.eliminations, 2u);
  EXPECT_TRUE(r.faults.empty()) << r.faults.front();
}

// A factor base and large primes chosen by hand still give the answer: a tiny base and a
// generous one, no large primes, large primes up to B².
TEST(IndexCalculus, AnyReasonableFactorBaseAndLargePrimes) {
  std::mt19937_64 rng(13);
  const Field f = safe_prime(40, rng);
  const u64 gamma = element_of_order_q(f, rng);
  const u64 delta = pow_mod(gamma, 987654321, f.p);
  const struct { u64 bound, large; } cases[] = {{50, 32}, {200, 0}, {200, 1000}, {3000, 32}};
  for (const auto& c : cases) {
    IndexCalculusOptions options;
    options.factor_bound = c.bound;
    options.large_prime_factor = c.large;
    EXPECT_EQ(index_calculus_log(f.p, f.q, gamma, delta, options), std::optional<u64>(987654321))
        << "B = " << c.bound << ", large primes to " << c.large << "·B";
  }
}

}  // namespace

namespace {

// The constant the callers test is where the per-size rule says yes for every p.
TEST(IndexCalculus, ThresholdMeansItPaysForEveryModulus) {
  const u64 t = arith64::kIndexCalculusThreshold;
  for (unsigned bits = 3; bits <= 64; ++bits) {
    const u64 largest = bits == 64 ? ~u64{0} : (u64{1} << bits) - 1;
    EXPECT_TRUE(arith64::index_calculus_pays(largest, t)) << bits << " bits";
  }
  EXPECT_FALSE(arith64::index_calculus_pays(~u64{0}, t / 2));
}

}  // namespace

namespace {

// Every small prime p and odd prime q ‖ p - 1, against successive powers of gamma: the answer
// is the logarithm or, where the subgroup is too small for enough relations, nullopt; never a
// wrong one. From q > 100 on it must answer.
TEST(IndexCalculus, SmallFieldsAgainstSuccessivePowers) {
#ifdef MODARITH_SANITIZED
  const u64 limit = 3000;
#else
  const u64 limit = 20000;
#endif
  for (u64 p = 5; p < limit; p += 2) {
    if (!modarith_testing::is_prime(static_cast<int>(p))) continue;
    for (u64 q = 3; q < p; q += 2) {
      if ((p - 1) % q != 0 || ((p - 1) / q) % q == 0 ||
          !modarith_testing::is_prime(static_cast<int>(q)))
        continue;
      u64 gamma = 1;
      for (u64 h = 2; gamma == 1; ++h) gamma = pow_mod(h, (p - 1) / q, p);
      std::vector<u64> log_of(p, q);  // q: not a power of gamma
      for (u64 k = 0, y = 1; k < q; ++k, y = mul_mod(y, gamma, p)) log_of[y] = k;
      for (u64 delta : {u64{1}, gamma, u64{2}, u64{3}, p - 1, pow_mod(gamma, q / 2 + 1, p)}) {
        const auto x = index_calculus_log(p, q, gamma, delta);
        const std::optional<u64> expected =
            log_of[delta] == q ? std::nullopt : std::optional<u64>(log_of[delta]);
        if (x || !expected || q > 100) {
          ASSERT_EQ(x, expected) << gamma << "^x = " << delta << " mod " << p << ", q = " << q;
        }
      }
    }
  }
}

}  // namespace
