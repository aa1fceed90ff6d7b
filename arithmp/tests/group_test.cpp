// Orders, structure, primitive roots and logarithms beyond 2^64, against PARI/GP.
#include "arithmp/group.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "arithmp/dlog.hpp"
#include "gp.hpp"
#include "modp_prime.hpp"

namespace arithmp {
namespace {

#ifdef MODARITH_SANITIZED
constexpr int kSamples = 2;
#else
constexpr int kSamples = 6;
#endif

Int pow_mod(const Int& a, const Int& e, const Int& n) {
  Int r;
  mpz_powm(r.get_mpz_t(), a.get_mpz_t(), e.get_mpz_t(), n.get_mpz_t());
  return r;
}

bool gmp_prime(const Int& n) {
  return mpz_probab_prime_p(n.get_mpz_t(), 30) > 0;
}

// Random inputs from a fixed seed; primes checked by GMP's own test, a reference apart from the
// library's.
struct Random {
  gmp_randclass state{gmp_randinit_default};
  Random() { state.seed(20261225); }
  Int below(const Int& n) { return state.get_z_range(n); }
  Int unit(const Int& n) {
    for (;;) {
      const Int a = below(n);
      Int g;
      mpz_gcd(g.get_mpz_t(), a.get_mpz_t(), n.get_mpz_t());
      if (a > 1 && g == 1) return a;
    }
  }
  // A prime of about `bits` bits whose p − 1 has only primes below 2^16 besides one of
  // large_bits bits (none when 0), so that trial division factors it.
  Int smooth_prime(int bits, int large_bits = 0) {
    for (;;) {
      Int m = 2;
      if (large_bits > 0) {
        Int q;
        mpz_nextprime(q.get_mpz_t(),
                      Int(state.get_z_bits(large_bits) | (Int(1) << (large_bits - 1))).get_mpz_t());
        m *= q;
      }
      while (static_cast<int>(mpz_sizeinbase(m.get_mpz_t(), 2)) < bits) {
        Int q;
        mpz_nextprime(q.get_mpz_t(), Int(state.get_z_bits(16)).get_mpz_t());
        m *= q;
      }
      if (gmp_prime(m + 1)) return m + 1;
    }
  }
};

Factorization factored(const std::vector<std::pair<Int, unsigned>>& powers) {
  Factorization f;
  for (const auto& [p, e] : powers) f.primes.push_back({p, e, Primality::probable});
  std::sort(f.primes.begin(), f.primes.end(),
            [](const PrimeFactor& x, const PrimeFactor& y) { return x.p < y.p; });
  return f;
}

struct Modulus {
  Int n;
  Factorization fn;
};

Modulus make(const std::vector<std::pair<Int, unsigned>>& powers) {
  Modulus m{1, factored(powers)};
  for (const auto& [p, e] : powers) {
    Int pe;
    mpz_pow_ui(pe.get_mpz_t(), p.get_mpz_t(), e);
    m.n *= pe;
  }
  return m;
}

// Moduli of 65 to 256 bits of the shapes that break a group routine: p, p^k, 2p^k, 4p, 2^e·p,
// several primes, and primes below 2^64 whose product is above it.
std::vector<Modulus> moduli(Random& rng) {
  std::vector<Modulus> out;
  for (int i = 0; i < kSamples; ++i) {
    const int bits = 65 + static_cast<int>(rng.below(192).get_ui());
    const Int p = rng.smooth_prime(bits);
    out.push_back(make({{p, 1}}));
    out.push_back(make({{rng.smooth_prime(40 + i), 3 + i % 2}}));
    out.push_back(make({{2, 1}, {rng.smooth_prime(bits / 2), 2}}));
    out.push_back(make({{2, 2}, {rng.smooth_prime(bits - 2), 1}}));
    out.push_back(make({{2, 70}, {rng.smooth_prime(60), 1}}));
    out.push_back(make({{rng.smooth_prime(bits / 3), 1},
                        {rng.smooth_prime(bits / 3 + 1), 1},
                        {rng.smooth_prime(bits / 3 + 2), 2}}));
    // Factors below 2^64 with a large q in each p − 1: the 64-bit routines solve there.
    out.push_back(make({{rng.smooth_prime(48, 36), 1}, {rng.smooth_prime(50, 30), 1}}));
  }
  return out;
}

// gp factors none of these moduli itself (three 85-bit primes would take it minutes): it is
// given the factorisation matrix, and φ for the orders.
std::string gp_factors(const Modulus& m) {
  std::string fa = "Mat([";
  for (std::size_t i = 0; i < m.fn.primes.size(); ++i)
    fa += (i ? ";" : "") + m.fn.primes[i].p.get_str() + "," + std::to_string(m.fn.primes[i].e);
  return fa + "])";
}
std::string gp_group(const Modulus& m) {
  return "znstar([" + m.n.get_str() + "," + gp_factors(m) + "])";
}
std::string gp_phi(const Modulus& m) {
  return "eulerphi(" + gp_factors(m) + ")";
}

std::string mod(const Int& a, const Int& n) {
  return "Mod(" + a.get_str() + "," + n.get_str() + ")";
}

struct Group {
  UnitFactors units;
  Factorization fl, fphi;
};

Group group_of(const Modulus& m) {
  Group g{factor_units(m.fn), {}, {}};
  EXPECT_TRUE(g.units.complete()) << m.n;
  g.fl = factor_carmichael_lambda(m.fn, g.units);
  g.fphi = factor_phi(m.fn, g.units);
  return g;
}

TEST(GroupMp, PhiLambdaAndOrdersMatchGp) {
  MODARITH_REQUIRE_GP();
  Random rng;
  const std::vector<Modulus> ms = moduli(rng);
  std::vector<std::string> expressions;
  std::vector<Int> as;
  for (const Modulus& m : ms) {
    as.push_back(rng.unit(m.n));
    expressions.push_back("[" + gp_phi(m) + ",lcm(" + gp_group(m) + ".cyc),znorder(" +
                          mod(as.back(), m.n) + "," + gp_phi(m) + ")]");
  }
  const std::vector<std::string> answers = modarith_testing::gp_lines(expressions);
  ASSERT_EQ(answers.size(), ms.size());
  for (std::size_t i = 0; i < ms.size(); ++i) {
    const Group g = group_of(ms[i]);
    const Int lambda = carmichael_lambda(ms[i].fn);
    EXPECT_EQ(product(g.fl), lambda);
    EXPECT_EQ(product(g.fphi), phi(ms[i].fn));
    const Int k = order(as[i], ms[i].n, ms[i].fn, g.fl);
    EXPECT_EQ("[" + phi(ms[i].fn).get_str() + ", " + lambda.get_str() + ", " + k.get_str() + "]",
              answers[i])
        << ms[i].n;
  }
}

TEST(GroupMp, StructureMatchesZnstarAndEachElementHasItsOrder) {
  MODARITH_REQUIRE_GP();
  Random rng;
  const std::vector<Modulus> ms = moduli(rng);
  std::vector<std::string> expressions;
  std::vector<Structure> ss;
  for (const Modulus& m : ms) {
    ss.push_back(structure(m.n, m.fn, group_of(m).units));
    std::string orders = "[";
    for (std::size_t j = ss.back().elements.size(); j-- > 0;)
      orders +=
          "znorder(" + mod(ss.back().elements[j], m.n) + "," + gp_phi(m) + ")" + (j ? "," : "");
    expressions.push_back("[" + gp_group(m) + ".cyc," + orders + "]]");
  }
  const std::vector<std::string> answers = modarith_testing::gp_lines(expressions);
  ASSERT_EQ(answers.size(), ms.size());
  for (std::size_t i = 0; i < ms.size(); ++i) {
    // gp lists the invariants from the largest; each element's order is the same list.
    std::string cyc = "[";
    for (std::size_t j = ss[i].invariants.size(); j-- > 0;)
      cyc += ss[i].invariants[j].get_str() + (j ? ", " : "");
    cyc += "]";
    EXPECT_EQ("[" + cyc + ", " + cyc + "]", answers[i]) << ms[i].n;
    EXPECT_EQ(ss[i].phi, phi(ms[i].fn));
  }
}

// The MODP prime: 2 has order q = (p − 1)/2, the smallest generator and a built one.
TEST(GroupMp, ModpPrime) {
  const Int p = modarith_testing::modp_prime();
  const Int q = (p - 1) / 2;
  ASSERT_TRUE(gmp_prime(q));
  const Modulus m = make({{p, 1}});
  Group g{{{factored({{2, 1}, {q, 1}})}, 0}, {}, {}};
  g.fl = factor_carmichael_lambda(m.fn, g.units);
  g.fphi = factor_phi(m.fn, g.units);
  EXPECT_EQ(order(2, p, m.fn, g.fl), q);
  EXPECT_EQ(order(p - 1, p, m.fn, g.fl), 2);
  const u64 root = smallest_primitive_root(p, m.fn, g.fphi);
  // The smallest generator: g^q ≢ 1 and g^2 ≢ 1 for it, and not for a smaller one.
  ASSERT_GT(root, 2u);
  for (u64 c = 2; c <= root; ++c)
    EXPECT_EQ(c == root, pow_mod(c, q, p) != 1 && pow_mod(c, 2, p) != 1) << c;
  const Int built = construct_primitive_root(p, m.fn, g.fphi);
  EXPECT_NE(pow_mod(built, q, p), 1);
  EXPECT_NE(pow_mod(built, 2, p), 1);
}

// The smallest primitive root by gp's own definition: the first unit whose order is φ(n).
std::string gp_smallest_root(const Modulus& m) {
  const std::string s = m.n.get_str();
  return "my(g=2,f=" + gp_phi(m) + ");while(gcd(g," + s + ")>1||znorder(Mod(g," + s +
         "),f)<f,g++);g";
}

TEST(GroupMp, PrimitiveRootsOfCyclicGroupsNoneOtherwise) {
  MODARITH_REQUIRE_GP();
  Random rng;
  std::vector<Modulus> cyclic, other;
  for (const Modulus& m : moduli(rng)) (is_cyclic(m.n, m.fn) ? cyclic : other).push_back(m);
  ASSERT_FALSE(cyclic.empty());
  ASSERT_FALSE(other.empty());
  std::vector<std::string> expressions;
  for (const Modulus& m : cyclic) expressions.push_back(gp_smallest_root(m));
  const std::vector<std::string> answers = modarith_testing::gp_lines(expressions);
  ASSERT_EQ(answers.size(), cyclic.size());
  for (std::size_t i = 0; i < cyclic.size(); ++i) {
    const Modulus& m = cyclic[i];
    const Group g = group_of(m);
    EXPECT_EQ(std::to_string(smallest_primitive_root(m.n, m.fn, g.fphi)), answers[i]) << m.n;
    const Int built = construct_primitive_root(m.n, m.fn, g.fphi);
    EXPECT_EQ(order_from_exponent(built, m.n, product(g.fphi), g.fphi), product(g.fphi)) << m.n;
  }
  for (const Modulus& m : other) {
    const Group g = group_of(m);
    EXPECT_EQ(smallest_primitive_root(m.n, m.fn, g.fphi), 0u) << m.n;
    EXPECT_EQ(construct_primitive_root(m.n, m.fn, g.fphi), 0) << m.n;
  }
}

// Which prime each candidate fails for, as the search reports it.
struct Failures : PrimitiveRootSteps {
  std::vector<std::pair<u64, Int>> failed;
  void on_fails(u64 g, const Int& q) override { failed.emplace_back(g, q); }
};

// For p^k with k ≥ 3 the search works modulo p²: the same root, and the same prime reported for
// each candidate, as powers modulo n itself. 40487 is the prime whose smallest root 5 is no root
// modulo 40487² (5^40486 ≡ 1 there): the answer is 10 for every k ≥ 2.
TEST(GroupMp, PrimitiveRootsOfHighPrimePowersAsModuloN) {
  const std::vector<Modulus> cases = {
      make({{40487, 3}}),     make({{40487, 7}}), make({{2, 1}, {40487, 4}}), make({{3, 9}}),
      make({{2, 1}, {7, 5}}), make({{29, 3}}),    make({{40487, 2}})};
  for (const Modulus& m : cases) {
    const Group g = group_of(m);
    const Int phi = product(g.fphi);
    // The reference: the first unit c, odd when n is even, with no c^(φ/q) ≡ 1 (mod n).
    std::vector<std::pair<u64, Int>> expected_failures;
    u64 expected = 0;
    for (u64 c = 2; expected == 0; ++c) {
      Int d;
      mpz_gcd_ui(d.get_mpz_t(), m.n.get_mpz_t(), c);
      if (d != 1) continue;
      const PrimeFactor* failing = nullptr;
      for (const PrimeFactor& q : g.fphi.primes)
        if (pow_mod(Int(static_cast<unsigned long>(c)), phi / q.p, m.n) == 1) {
          failing = &q;
          break;
        }
      if (failing)
        expected_failures.emplace_back(c, failing->p);
      else
        expected = c;
    }
    Failures steps;
    EXPECT_EQ(smallest_primitive_root(m.n, m.fn, g.fphi, &steps), expected) << m.n;
    // The search infers products' failures; each one it tests fails as modulo n.
    for (const auto& [c, q] : steps.failed)
      EXPECT_NE(std::find(expected_failures.begin(), expected_failures.end(), std::pair{c, q}),
                expected_failures.end())
          << m.n << ": " << c << " for " << q;
  }
  // The modulus tested and its φ, against hand arithmetic: 40487² and 40487·40486 for 40487³
  // and 2·40487³; 40487² and φ(n) for 2·40487²; n itself otherwise.
  const Int p = 40487, p2 = p * p;
  const struct {
    Int n;
    Factorization fn;
    Int phi;
    Int modulus, modulus_phi;
  } tests[] = {
      {p2 * p, make({{40487, 3}}).fn, p2 * (p - 1), p2, p * (p - 1)},
      {2 * p2 * p, make({{2, 1}, {40487, 3}}).fn, p2 * (p - 1), p2, p * (p - 1)},
      {2 * p2, make({{2, 1}, {40487, 2}}).fn, p * (p - 1), p2, p * (p - 1)},
      {4, make({{2, 2}}).fn, 2, 4, 2},
      {15, make({{3, 1}, {5, 1}}).fn, 8, 15, 8},
  };
  for (const auto& t : tests) {
    const PrimitiveRootTest tested = primitive_root_test(t.n, t.fn, t.phi);
    EXPECT_EQ(tested.modulus, t.modulus) << t.n;
    EXPECT_EQ(tested.phi, t.modulus_phi) << t.n;
  }
}

TEST(GroupMp, NonUnitsHaveNoOrderNorLogarithm) {
  const Int p = Random().smooth_prime(100);
  const Modulus m = make({{3, 1}, {p, 2}});
  const Group g = group_of(m);
  for (const Int& a : std::vector<Int>{0, 3, p, 6 * p}) {
    EXPECT_EQ(order(a, m.n, m.fn, g.fl), 0) << a;
    EXPECT_FALSE(solve_dlog(a, 2, m.n, m.fn, g.fl).x) << a;
    EXPECT_FALSE(solve_dlog(2, a, m.n, m.fn, g.fl).x) << a;
  }
  EXPECT_EQ(order(m.n + 1, m.n, m.fn, g.fl), 1);
}

// gp's znlog answers quickly only for prime moduli (on p^k and products it runs for minutes):
// the composite moduli are checked by construction below.
TEST(GroupMp, LogarithmsModuloPrimesMatchGp) {
  MODARITH_REQUIRE_GP();
  Random rng;
  struct Case {
    Modulus m;
    Int g, h;
  };
  std::vector<Case> cases;
  for (int i = 0; i < kSamples; ++i) {
    const Int p = rng.smooth_prime(65 + static_cast<int>(rng.below(192).get_ui()));
    const Int g = rng.unit(p);
    cases.push_back({make({{p, 1}}), g, pow_mod(g, rng.below(p), p)});
    // Outside ⟨g⟩ whenever g is not a generator and h is one.
    const Int small = pow_mod(g, 2, p);
    cases.push_back({make({{p, 1}}), small, rng.unit(p)});
  }
  // Large primes in p − 1 of a big p: baby-step giant-step near its limit and rho above it.
  for (const int large : {30, 42}) {
    const Int p = rng.smooth_prime(160, large);
    const Int g = rng.unit(p);
    cases.push_back({make({{p, 1}}), g, pow_mod(g, rng.below(p), p)});
  }
  std::vector<std::string> expressions;
  for (const Case& c : cases)
    expressions.push_back("my(o=znorder(" + mod(c.g, c.m.n) + "," + gp_phi(c.m) + "));[znlog(" +
                          mod(c.h, c.m.n) + "," + mod(c.g, c.m.n) + ",o),o]");
  const std::vector<std::string> answers = modarith_testing::gp_lines(expressions);
  ASSERT_EQ(answers.size(), cases.size());
  int outside = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Group g = group_of(c.m);
    const DlogSolution s = solve_dlog(c.g, c.h, c.m.n, c.m.fn, g.fl);
    const std::string& line = answers[i];  // "[x, order]" or "[[], order]"
    const std::size_t comma = line.find(',');
    EXPECT_EQ(s.order.get_str(), line.substr(comma + 2, line.size() - comma - 3)) << c.m.n;
    EXPECT_EQ(s.x ? s.x->get_str() : "[]", line.substr(1, comma - 1)) << c.m.n;
    outside += !s.x;
  }
  EXPECT_GT(outside, 0);
}

// Composite moduli: h = g^x for a known x, and h outside ⟨g⟩ by construction, where h^ord(g) ≡ 1
// all the same (g is 1 modulo one prime where h is not).
TEST(GroupMp, LogarithmsModuloCompositesByConstruction) {
  Random rng;
  for (const Modulus& m : moduli(rng)) {
    if (m.fn.primes.size() == 1) continue;
    const Group grp = group_of(m);
    const Int g = rng.unit(m.n);
    const Int x = rng.below(m.n);
    const DlogSolution s = solve_dlog(g, pow_mod(g, x, m.n), m.n, m.fn, grp.fl);
    ASSERT_TRUE(s.x) << m.n;
    EXPECT_EQ(pow_mod(g, s.order, m.n), 1);
    EXPECT_EQ(order_from_exponent(g, m.n, product(grp.fl), grp.fl), s.order);
    EXPECT_EQ(*s.x, x % s.order) << m.n;

    // g ≡ r (mod p^e), 1 modulo the rest; h ≡ 1 (mod p^e), r' ≠ 1 modulo the rest, both of
    // orders dividing that of r.
    const PrimeFactor& first = m.fn.primes.back();
    Int pe;
    mpz_pow_ui(pe.get_mpz_t(), first.p.get_mpz_t(), first.e);
    const Int rest = m.n / pe;
    if (rest <= 2) continue;
    Int inv;
    mpz_invert(inv.get_mpz_t(), rest.get_mpz_t(), pe.get_mpz_t());
    const Int r = rng.unit(pe);
    const Int g2 = (1 + rest * (((r - 1) * inv) % pe + pe)) % m.n;  // ≡ r, ≡ 1
    const Int h2 = (1 + pe * rng.below(rest)) % m.n;                // ≡ 1 (mod p^e)
    if (h2 == 1) continue;
    const DlogSolution outside = solve_dlog(g2, h2, m.n, m.fn, grp.fl);
    EXPECT_FALSE(outside.x) << m.n << " " << g2 << " " << h2;
  }
}

TEST(GroupMp, BsgsAndRhoFindTheDigitOrSayItIsOutside) {
  Random rng;
  for (const int large : {20, 36}) {
    const Int p = rng.smooth_prime(128, large);
    Int q = p - 1;
    for (unsigned long s = 2; s < (1ul << 16); ++s)
      while (mpz_divisible_ui_p(q.get_mpz_t(), s) && q > s) q /= s;
    ASSERT_EQ(static_cast<int>(mpz_sizeinbase(q.get_mpz_t(), 2)), large);
    const Int gamma = pow_mod(rng.unit(p), (p - 1) / q, p);
    ASSERT_NE(gamma, 1);
    const Int d = rng.below(q);
    const Int delta = pow_mod(gamma, d, p);
    EXPECT_EQ(bsgs_log(gamma, delta, q.get_ui(), p), d.get_ui());
    EXPECT_EQ(rho_log(gamma, delta, q, p, 7), d);
    // −1 has order 2: not a power of gamma, of odd order q.
    const Int other = p - 1;
    EXPECT_FALSE(bsgs_log(gamma, other, q.get_ui(), p));
    EXPECT_FALSE(rho_log(gamma, other, q, p));
  }
}

TEST(GroupMp, SaysWhichPMinusOneCouldNotBeFactored) {
  // p − 1 = 2·r·s with r and s of 256 bits: out of reach within the time allowed.
  Random rng;
  Int r, s;
  mpz_nextprime(r.get_mpz_t(), Int(rng.state.get_z_bits(256) | (Int(1) << 255)).get_mpz_t());
  Int p;
  do {
    mpz_nextprime(s.get_mpz_t(), Int(rng.state.get_z_bits(256) | (Int(1) << 255)).get_mpz_t());
    p = 2 * r * s + 1;
  } while (!gmp_prime(p));
  const Int small = rng.smooth_prime(80);
  FactorOptions options;
  options.time_limit = 0.5;
  const UnitFactors u = factor_units(make({{small, 1}, {p, 1}}).fn, options);
  EXPECT_FALSE(u.complete());
  EXPECT_EQ(u.unfactored, p - 1);
  EXPECT_TRUE(u.p_minus_1[0].complete());
}

}  // namespace
}  // namespace arithmp
