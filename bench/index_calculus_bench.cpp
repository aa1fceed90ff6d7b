// Index calculus beside PARI/GP's znlog, in one run: discrete logarithms modulo random safe
// primes p = 2q + 1, the whole logarithm for a generator g (the 2-part by hand, the q-part by
// index calculus, combined by the Chinese remainder theorem), each answer compared with gp's and
// checked by g^x ≡ h. Then how the time grows from 40 to 64 bits and splits between the
// relations, the linear algebra and the individual logarithm; then where index calculus starts
// to beat Pollard's rho. Measures; judges nothing but correctness.
//
//   index_calculus_bench [--count N] [--bits B] [--bounds]
//
// --bounds times a range of factor-base bounds at each size instead (how the automatic bound
// was chosen).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "arith64/dlog.hpp"
#include "arith64/index_calculus.hpp"
#include "arith64/prime.hpp"
#include "gp_script.hpp"
#include "shapes.hpp"

namespace {

using arith64::mul_mod;
using arith64::pow_mod;
using arith64::u64;
using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The tests' fixed sequence (split-mix).
using arith64_testing::Random;

struct Problem {
  u64 p, q, g, h;
};

// A random safe prime of `bits` bits, its smallest generator and a random h.
Problem random_problem(unsigned bits, Random& rng) {
  for (;;) {
    const u64 q = (rng.next() >> (65 - bits)) | (u64{1} << (bits - 2)) | 1;
    const u64 p = 2 * q + 1;
    if (!arith64::is_prime(q) || !arith64::is_prime(p)) continue;
    u64 g = 2;
    while (pow_mod(g, 2, p) == 1 || pow_mod(g, q, p) == 1) ++g;
    return {p, q, g, 2 + rng.next() % (p - 3)};
  }
}

// Timestamps at the end of each phase.
struct Phases : arith64::IndexCalculusSteps {
  Clock::time_point start, relations, elimination, end;
  void on_relations(std::size_t, std::size_t, u64) override { relations = Clock::now(); }
  void on_elimination(const arith64::EliminationStats&) override { elimination = Clock::now(); }
};

struct Timing {
  double total = 0, relations = 0, algebra = 0, individual = 0;
  void add(const Timing& t) {
    total += t.total, relations += t.relations, algebra += t.algebra, individual += t.individual;
  }
};

// log_g h modulo p = 2q + 1 for a generator g.
std::optional<u64> full_log(const Problem& pr, Timing& t, u64 bound = 0) {
  Phases phases;
  arith64::IndexCalculusOptions options;
  options.factor_bound = bound;
  const auto start = Clock::now();
  const u64 x2 = pow_mod(pr.h, pr.q, pr.p) == 1 ? 0 : 1;
  const auto xq = arith64::index_calculus_log(pr.p, pr.q, mul_mod(pr.g, pr.g, pr.p),
                                              mul_mod(pr.h, pr.h, pr.p), options, &phases);
  const auto end = Clock::now();
  t.total = ms_between(start, end);
  t.relations = ms_between(start, phases.relations);
  t.algebra = ms_between(phases.relations, phases.elimination);
  t.individual = ms_between(phases.elimination, end);
  if (!xq) return std::nullopt;
  return *xq % 2 == x2 ? *xq : *xq + pr.q;
}

// gp's znlog of each problem, in one gp process, with gp's own time of each (ms).
struct GpAnswer {
  std::string x;
  double ms = 0;
};
std::vector<GpAnswer> gp_znlog(const std::vector<Problem>& problems, double& wall_ms) {
  std::string script = "default(colors, \"no\");\n";
  for (const Problem& pr : problems) {
    script += "t = getabstime(); x = znlog(" + std::to_string(pr.h) + ", Mod(" +
              std::to_string(pr.g) + ", " + std::to_string(pr.p) +
              ")); print(x, \" \", getabstime() - t);\n";
  }
  const modarith_testing::GpRun gp = modarith_testing::run_gp_one_thread(script);
  std::vector<GpAnswer> answers;
  for (const std::string& line : gp.lines) {
    GpAnswer a;
    char x[128];
    if (std::sscanf(line.c_str(), "%127s %lf", x, &a.ms) == 2) {
      a.x = x;
      answers.push_back(a);
    }
  }
  wall_ms = gp.seconds * 1e3;
  return answers;
}

// One size: count problems by both, side by side. Returns false on a wrong answer.
bool compare(unsigned bits, int count, bool each, Random& rng) {
  std::vector<Problem> problems;
  for (int i = 0; i < count; ++i) problems.push_back(random_problem(bits, rng));
  double gp_wall = 0;
  const auto gp = gp_znlog(problems, gp_wall);
  Timing sum;
  double gp_sum = 0;
  bool right = true;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Problem& pr = problems[i];
    Timing t;
    const auto x = full_log(pr, t);
    sum.add(t);
    const bool checks = x && pow_mod(pr.g, *x, pr.p) == pr.h;
    const bool agrees = i < gp.size() && x && gp[i].x == std::to_string(*x);
    if (i < gp.size()) gp_sum += gp[i].ms;
    right = right && checks && agrees;
    if (each) {
      std::printf(
          "  p = %20llu  g = %2llu  %8.2f ms  (relations %6.2f, algebra %6.2f, "
          "individual %5.2f)  gp %7.1f ms  %s\n",
          static_cast<unsigned long long>(pr.p), static_cast<unsigned long long>(pr.g), t.total,
          t.relations, t.algebra, t.individual, i < gp.size() ? gp[i].ms : -1.0,
          checks && agrees ? "juste" : (checks ? "DIFFERENT DE GP" : "FAUX"));
    }
  }
  const double n = static_cast<double>(problems.size());
  std::printf(
      "%2u bits: index calculus %8.2f ms each (relations %6.2f  %2.0f%%, algebra %6.2f  "
      "%2.0f%%, individual %5.2f  %2.0f%%)   gp %7.1f ms each   ratio %.2f   %s\n",
      bits, sum.total / n, sum.relations / n, 100 * sum.relations / sum.total, sum.algebra / n,
      100 * sum.algebra / sum.total, sum.individual / n, 100 * sum.individual / sum.total,
      gp_sum / n, sum.total / gp_sum, right ? "all right" : "WRONG ANSWERS");
  if (each) {
    std::printf(
        "  totals: index calculus %.1f ms, gp %.1f ms (gp process %.1f ms with its "
        "start), ratio %.3f\n",
        sum.total, gp_sum, gp_wall, sum.total / gp_sum);
  }
  return right;
}

// Where index calculus starts to beat rho, at each size of p: rho runs on 38-bit safe primes
// give its time per expected step √(πq/4), interleaved with index-calculus runs at that size so
// that the machine's load weighs on both alike; the two cost the same at q = 4/π·(T/step)².
void threshold(Random& rng) {
  std::printf("\nWhere index calculus beats rho (rho timed on 38-bit safe primes, interleaved):\n");
  for (unsigned bits : {40u, 48u, 56u, 60u, 64u}) {
    double ic_ms = 0, rho_ns = 0, rho_steps = 0;
    const int count = 10;
    for (int i = 0; i < count; ++i) {
      const Problem pr = random_problem(bits, rng);
      Timing t;
      full_log(pr, t);
      ic_ms += t.total;
      const Problem small = random_problem(38, rng);
      const u64 gamma = mul_mod(small.g, small.g, small.p);
      const u64 delta = mul_mod(small.h, small.h, small.p);
      const auto start = Clock::now();
      const auto d = arith64::rho_log(gamma, delta, small.q, small.p, static_cast<u64>(i) + 1);
      rho_ns += 1e6 * ms_between(start, Clock::now());
      rho_steps += std::sqrt(std::numbers::pi * static_cast<double>(small.q) / 4);
      if (!d || pow_mod(gamma, *d, small.p) != delta) std::printf("rho: WRONG ANSWER\n");
    }
    ic_ms /= count;
    const double step = rho_ns / rho_steps;
    const double steps = ic_ms * 1e6 / step;
    const double q = 4 / std::numbers::pi * steps * steps;
    unsigned from = 1;  // index_calculus_pays(p, q) from q = 2^from on
    while (!arith64::index_calculus_pays(u64{1} << (bits - 1), u64{1} << from)) ++from;
    std::printf(
        "  p of %2u bits: index calculus %7.2f ms, rho %.1f ns a step: the same for q ≈ 2^%.1f; "
        "index_calculus_pays from q = 2^%u\n",
        bits, ic_ms, step, std::log2(q), from);
  }
  std::printf("  kIndexCalculusThreshold = 2^%.0f\n",
              std::log2(static_cast<double>(arith64::kIndexCalculusThreshold)));
}

void bounds(Random& rng) {
  for (unsigned bits = 32; bits <= 64; bits += 4) {
    std::vector<Problem> problems;
    for (int i = 0; i < 8; ++i) problems.push_back(random_problem(bits, rng));
    std::printf("%2u bits (auto B = %llu):", bits,
                static_cast<unsigned long long>(arith64::index_calculus_bound(problems[0].p)));
    const double auto_bound = static_cast<double>(arith64::index_calculus_bound(problems[0].p));
    for (double f : {0.25, 0.5, 0.71, 1.0, 1.41, 2.0, 4.0}) {
      const u64 bound = static_cast<u64>(auto_bound * f);
      double ms = 0;
      for (const Problem& pr : problems) {
        Timing t;
        full_log(pr, t, bound);
        ms += t.total;
      }
      std::printf("  B=%llu %.2f ms", static_cast<unsigned long long>(bound), ms / 8);
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  int count = 10;
  unsigned bits = 60;
  bool tune = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--count") && i + 1 < argc) {
      count = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--bits") && i + 1 < argc) {
      bits = static_cast<unsigned>(std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--bounds")) {
      tune = true;
    } else {
      std::fprintf(stderr, "usage: %s [--count N] [--bits B] [--bounds]\n", argv[0]);
      return 2;
    }
  }
  if (count < 1 || bits < 20 || bits > 64) {
    std::fprintf(stderr, "count >= 1, 20 <= bits <= 64\n");
    return 2;
  }
  Random rng{20261222};
  if (tune) {
    bounds(rng);
    return 0;
  }
  if (!modarith_testing::gp_available()) {
    std::fprintf(stderr, "%s\n", modarith_testing::gp_missing);
    return 2;
  }
  std::printf(
      "Discrete logarithms modulo %d random %u-bit safe primes, g the smallest "
      "generator:\n",
      count, bits);
  bool right = compare(bits, count, true, rng);
  std::printf("\nGrowth (5 safe primes per size):\n");
  for (unsigned b = 40; b <= 64; b += 4) right = compare(b, 5, false, rng) && right;
  threshold(rng);
  return right ? 0 : 1;
}
