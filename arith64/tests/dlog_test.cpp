#include "arith64/dlog.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "arith64/prime.hpp"
#include "gp.hpp"

namespace {

using arith64::factor;
using arith64::pow_mod;
using arith64::u64;

#ifdef MODARITH_SANITIZED
constexpr u64 kBruteLimit = 120;
#else
constexpr u64 kBruteLimit = 300;
#endif

u64 gcd_ref(u64 a, u64 b) {
  while (b != 0) a = std::exchange(b, a % b);
  return a;
}

// Every G and H of every small modulus, H outside ⟨G⟩ included, against the table of G's
// successive powers.
TEST(Dlog, AgreesWithSuccessivePowersForEverySmallModulus) {
  for (u64 n = 2; n <= kBruteLimit; ++n) {
    const auto fn = factor(n);
    std::vector<u64> log_of(n);
    for (u64 g = 1; g < n; ++g) {
      if (gcd_ref(g, n) != 1) continue;
      std::fill(log_of.begin(), log_of.end(), ~u64{0});
      u64 x = 1 % n;
      for (u64 k = 0; log_of[x] == ~u64{0}; ++k, x = x * g % n) log_of[x] = k;
      for (u64 h = 1; h < n; ++h) {
        if (gcd_ref(h, n) != 1) continue;
        const auto got = arith64::dlog(g, h, n, fn);
        const auto expected =
            log_of[h % n] == ~u64{0} ? std::nullopt : std::optional<u64>(log_of[h % n]);
        ASSERT_EQ(got, expected) << g << "^x = " << h << " mod " << n;
      }
    }
  }
}

TEST(Dlog, NonUnitsAndReduction) {
  EXPECT_EQ(arith64::dlog(3, 1, 9, factor(9)), std::nullopt);
  EXPECT_EQ(arith64::dlog(2, 6, 9, factor(9)), std::nullopt);
  EXPECT_EQ(arith64::dlog(2, 3, 1, {}), std::nullopt);
  // 3^11 ≡ 7 (mod 17), whatever representatives are given.
  EXPECT_EQ(arith64::dlog(3 + 17 * 5, 7 + 17, 17, factor(17)), std::optional<u64>(11));
  EXPECT_EQ(arith64::dlog(1, 1, 17, factor(17)), std::optional<u64>(0));
  EXPECT_EQ(arith64::dlog(16, 1, 17, factor(17)), std::optional<u64>(0));
  EXPECT_EQ(arith64::dlog(16, 3, 17, factor(17)), std::nullopt);
  // Composite, G of order 2^7·3^2·5·29·883·99961: the least x, checked by G^x ≡ H.
  const u64 n = 311539872448780800;
  EXPECT_EQ(arith64::dlog(83926791303560741, 189879985084810441, n, factor(n)),
            std::optional<u64>(8333507320326));
  // A safe prime p = 2q + 1, q of 59 bits: the subproblem of order q goes to index calculus
  // (gp's znlog gives the same x), and the same x comes back for another seed.
  const u64 p = 576460752303424907;
  for (u64 seed : {1, 2}) {
    arith64::DlogOptions options;
    options.seed = seed;
    EXPECT_EQ(arith64::dlog(3, 1000, p, factor(p), options),
              std::optional<u64>(192743638987707637));
  }
}

u64 next_prime(u64 x) {
  while (!arith64::is_prime(x)) ++x;
  return x;
}

// An element of order exactly q modulo m, where q | φ(m) and U(m) is cyclic.
u64 element_of_order(u64 q, u64 m, u64 phi) {
  for (u64 t = 2;; ++t) {
    const u64 gamma = pow_mod(t, phi / q, m);
    if (gamma != 1) return gamma;
  }
}

struct Subgroup {
  u64 q, modulus, phi;
};

// Primes q with a prime p = 2kq + 1, and p^2 with its subgroup of order p.
std::vector<Subgroup> subgroups() {
  std::vector<Subgroup> result;
  for (int bits : {3, 10, 20, 24, 25, 30, 34}) {
    const u64 q = next_prime((u64{1} << bits) + 12345 % (u64{1} << (bits - 1)));
    u64 k = 1;
    while (!arith64::is_prime(2 * k * q + 1)) ++k;
    result.push_back({q, 2 * k * q + 1, 2 * k * q});
  }
  const u64 p = next_prime(1'000'000'000);
  result.push_back({p, p * p, p * (p - 1)});
  return result;
}

// Both methods on their own: the exponent given back, whatever the seed; none for a delta
// outside the subgroup.
TEST(PrimeOrderLog, BsgsAndRhoFindTheExponent) {
  std::mt19937_64 rng(3);
  for (const Subgroup& s : subgroups()) {
    const u64 gamma = element_of_order(s.q, s.modulus, s.phi);
    for (int i = 0; i < 4; ++i) {
      const u64 d = i == 0 ? s.q - 1 : rng() % s.q;
      const u64 delta = pow_mod(gamma, d, s.modulus);
      EXPECT_EQ(arith64::bsgs_log(gamma, delta, s.q, s.modulus), std::optional<u64>(d))
          << "q = " << s.q;
      if (s.q > 3) {
        EXPECT_EQ(arith64::rho_log(gamma, delta, s.q, s.modulus, 1 + i), std::optional<u64>(d))
            << "q = " << s.q << ", modulus " << s.modulus;
      }
    }
    // A generator of the whole group is not in the subgroup of order q (q < φ).
    u64 outside = 2;
    while (pow_mod(outside, s.q, s.modulus) == 1) ++outside;
    EXPECT_EQ(arith64::bsgs_log(gamma, outside, s.q, s.modulus), std::nullopt);
    if (s.q > 3) {
      EXPECT_EQ(arith64::rho_log(gamma, outside, s.q, s.modulus), std::nullopt);
    }
  }
}

// What rho reports: its expected length from √(πq/2), an estimate of its time once it has
// measured its speed, and the collision that ends it.
struct RhoRecorder : arith64::DlogSteps {
  double expected = 0, estimate = -1;
  u64 collision_steps = 0;
  int useful = 0;
  void on_rho_start(u64, unsigned, unsigned, double e) override { expected = e; }
  void on_rho_estimate(double seconds, double) override { estimate = seconds; }
  void on_rho_collision(u64 steps, u64, bool u) override {
    collision_steps = steps;
    useful += u;
  }
};

TEST(PrimeOrderLog, RhoReportsItsExpectedLengthAndAnEstimate) {
  const u64 q = next_prime((u64{1} << 44) + 1);
  u64 k = 1;
  while (!arith64::is_prime(2 * k * q + 1)) ++k;
  const u64 p = 2 * k * q + 1;
  const u64 gamma = element_of_order(q, p, p - 1);
  const u64 d = q / 3;
  RhoRecorder r;
  EXPECT_EQ(arith64::rho_log(gamma, pow_mod(gamma, d, p), q, p, 5, &r), std::optional<u64>(d));
  const double root = std::sqrt(3.14159265358979 * static_cast<double>(q) / 2);
  EXPECT_GT(r.expected, root);
  EXPECT_LT(r.expected, 1.2 * root);
  EXPECT_GE(r.useful, 1);
  // About 5·10^6 steps expected: the estimate comes after the first 2^20, unless it ended first.
  if (r.collision_steps > 2 * (u64{1} << 20)) {
    EXPECT_GT(r.estimate, 0.0);
  }
}

// A meeting of two walks with b ≢ b' always gives the logarithm; exponents that drift from the
// walk's values (a wrong sign in an update) make it fail the check, and rho walks on for ever.
// This observer stops such a run at its second useful meeting, or past twenty times the steps
// expected, whichever comes first (progress comes every half second).
struct BoundedRho : arith64::DlogSteps {
  double expected = 0;
  int useful = 0;
  void on_rho_start(u64, unsigned, unsigned, double e) override { expected = e; }
  void on_rho_collision(u64 steps, u64, bool u) override {
    useful += u;
    if (useful > 1) throw std::runtime_error("a useful meeting gave no logarithm");
    check(steps);
  }
  void on_rho_progress(u64 steps, u64, double) override { check(steps); }
  void check(u64 steps) const {
    if (static_cast<double>(steps) > 20 * expected)
      throw std::runtime_error("more than 20 times the expected steps");
  }
};

TEST(PrimeOrderLog, RhoEndsAtItsFirstUsefulMeeting) {
  std::mt19937_64 rng(11);
  for (const Subgroup& s : subgroups()) {
    if (s.q < 1000) continue;
    const u64 gamma = element_of_order(s.q, s.modulus, s.phi);
    for (u64 seed = 1; seed <= 6; ++seed) {
      const u64 d = rng() % s.q;
      BoundedRho bound;
      std::optional<u64> x;
      EXPECT_NO_THROW(
          x = arith64::rho_log(gamma, pow_mod(gamma, d, s.modulus), s.q, s.modulus, seed, &bound))
          << "q = " << s.q << ", seed " << seed;
      EXPECT_EQ(x, std::optional<u64>(d)) << "q = " << s.q << ", seed " << seed;
    }
  }
}

u64 random_below(std::mt19937_64& rng, u64 bound) {
  return static_cast<u64>((static_cast<arith64::u128>(rng()) * bound) >> 64);
}

u64 random_unit(std::mt19937_64& rng, u64 n) {
  for (;;) {
    const u64 a = random_below(rng, n);
    if (gcd_ref(a, n) == 1) return a;
  }
}

// The largest prime of λ(n), so that the random cases stay quick for rho and for gp.
u64 largest_lambda_prime(const arith64::Factorization& fn) {
  u64 largest = 1;
  for (const auto& pp : fn) {
    if (pp.e > 1) largest = std::max(largest, pp.p);
    for (const auto& q : factor(pp.p - 1)) largest = std::max(largest, q.p);
  }
  return largest;
}

struct Case {
  u64 g, h, n;
};

// Random moduli of every size and shape: primes, prime powers, 2p^k, composites; G often not a
// generator and H often outside ⟨G⟩. An answer x is right when G^x ≡ H and x < ord(G) by gp's
// znorder; "none" is right when gp's znlog finds none either (or gives a y with G^y ≢ H).
TEST(Dlog, AgreesWithGp) {
  MODARITH_REQUIRE_GP();
  std::mt19937_64 rng(13);
  std::vector<Case> cases;
  auto add = [&](u64 n) {
    const auto fn = factor(n);
    if (n < 3 || largest_lambda_prime(fn) > (u64{1} << 34)) return;  // quick for gp
    const u64 g = random_unit(rng, n);
    // Half of the H are powers of G, the others random units (often outside ⟨G⟩).
    const u64 h = cases.size() % 2 ? pow_mod(g, rng(), n) : random_unit(rng, n);
    cases.push_back({g, h, n});
  };
  // gp's znlog answers 40075020846 here; G^x ≡ H holds for 8333507320326 < ord(G) alone.
  cases.push_back({83926791303560741, 189879985084810441, 311539872448780800});
  for (int bits = 2; bits <= 64; ++bits) {
    for (int i = 0; i < 40; ++i) {
      const u64 top = u64{1} << (bits - 1);
      const u64 x = top | random_below(rng, top);
      add(i % 2 ? x : next_prime(x));
    }
  }
  for (int i = 0; i < 200; ++i) {
    const int k = 2 + static_cast<int>(rng() % 4);
    const u64 p = next_prime(3 + random_below(rng, u64{1} << (60 / k)));
    u64 n = 1;
    for (int j = 0; j < k; ++j) n *= p;
    add(i % 2 ? n : 2 * n);
  }
  // Rho's range: a prime q of 36 to 39 bits in p − 1; and index calculus in a factor of N = 2p
  // for a safe prime p.
  for (int bits = 36; bits < 40; ++bits) {
    const u64 q = next_prime((u64{1} << bits) + random_below(rng, u64{1} << (bits - 1)));
    u64 k = 1 + random_below(rng, 1000);
    while (!arith64::is_prime(2 * k * q + 1)) ++k;
    const u64 p = 2 * k * q + 1;
    const u64 g = random_unit(rng, p);
    cases.push_back({g, pow_mod(g, rng(), p), p});
  }
  const u64 safe = 576460752303424907;
  cases.push_back({5, 1001, 2 * safe});
  cases.push_back({7, pow_mod(7, rng(), 2 * safe), 2 * safe});
  std::vector<std::string> expressions;
  for (const Case& c : cases) {
    const std::string g = "Mod(" + std::to_string(c.g) + "," + std::to_string(c.n) + ")";
    const std::string h = "Mod(" + std::to_string(c.h) + "," + std::to_string(c.n) + ")";
    expressions.push_back("[znlog(" + h + "," + g + "),znorder(" + g + ")]");
  }
  const auto answers = modarith_testing::gp_lines(expressions);
  ASSERT_EQ(answers.size(), cases.size());
  int outside = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const auto x = arith64::dlog(c.g, c.h, c.n, factor(c.n));
    const std::string& line = answers[i];  // "[x, order]" or "[[], order]"
    const std::size_t comma = line.find(',');
    const std::string gp_log = line.substr(1, comma - 1);
    const u64 order = std::stoull(line.substr(comma + 2, line.size() - comma - 3));
    if (x) {
      // A solution below ord(G) is the least one: two would differ by a multiple of the order.
      EXPECT_EQ(pow_mod(c.g, *x, c.n), c.h % c.n) << c.g << " " << c.h << " " << c.n;
      EXPECT_LT(*x, order) << c.g << " " << c.h << " " << c.n;
    } else {
      ++outside;
      // gp's znlog is not always right for composite moduli (it gave a wrong logarithm modulo
      // 311539872448780800), so its answer counts only when G^y ≡ H confirms it.
      if (gp_log != "[]") {
        EXPECT_NE(pow_mod(c.g, std::stoull(gp_log), c.n), c.h % c.n)
            << c.g << " " << c.h << " " << c.n;
      }
    }
  }
  // Both kinds of answers were exercised.
  EXPECT_GT(outside, 100);
  EXPECT_GT(static_cast<int>(cases.size()) - outside, 1000);
}

// The order of g comes with the answer, found or not; none before g and h are known units.
TEST(Dlog, SolutionCarriesTheOrderOfG) {
  struct Solved {
    u64 g, h, n;
    std::optional<u64> x;
    u64 order;
    arith64::Factorization order_factors;
  };
  // 3 generates U(17); 2 has order 3 modulo 7 and 3 is no power of it; 16 ≡ −1 has order 2
  // modulo 17, and 3 has order 16, so it is outside; modulo 35, 2 has order 12 = 2^2·3.
  const Solved cases[] = {
      {3, 7, 17, 11, 16, {{2, 4}}},
      {2, 3, 7, std::nullopt, 3, {{3, 1}}},
      {16, 3, 17, std::nullopt, 2, {{2, 1}}},
      {2, 8, 35, 3, 12, {{2, 2}, {3, 1}}},
      {1, 1, 17, 0, 1, {}},
      {3, 1, 9, std::nullopt, 0, {}},
      {2, 3, 1, std::nullopt, 0, {}},
  };
  for (const Solved& c : cases) {
    const arith64::DlogSolution s = arith64::solve_dlog(c.g, c.h, c.n, factor(c.n));
    EXPECT_EQ(s.x, c.x) << c.g << ' ' << c.h << ' ' << c.n;
    EXPECT_EQ(s.order, c.order) << c.g << ' ' << c.h << ' ' << c.n;
    EXPECT_EQ(s.order_factors, c.order_factors) << c.g << ' ' << c.h << ' ' << c.n;
  }
}

}  // namespace
