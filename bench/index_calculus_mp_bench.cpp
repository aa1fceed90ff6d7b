// Index calculus beyond 2^64 beside PARI/GP's znlog, in one run: logarithms in the subgroup of
// order q of random safe primes p = 2q + 1 (5 of 80 bits, 3 of 100 bits; one of 128 bits with
// --long, on one thread and on every core), each answer compared with gp's and checked by
// gamma^x ≡ delta. Each time splits into the sieve, the linear algebra and the individual
// logarithms; gp is timed by its own clock, one problem per gp process. Then the cost of a rho
// step, from which the crossover with rho follows. Measures; judges nothing but correctness.
//
//   index_calculus_mp_bench [--long | --short] [--threads N] [--no-gp]   (--short: 80 bits only)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "arith64/split_mix.hpp"
#include "arithmp/dlog.hpp"
#include "arithmp/index_calculus.hpp"
#include "arithmp/prime.hpp"
#include "gp_script.hpp"
#include "median.hpp"

namespace {

using arithmp::Int;
using arithmp::u64;
using Clock = std::chrono::steady_clock;

Int pow_mod(const Int& a, const Int& e, const Int& m) {
  Int r;
  mpz_powm(r.get_mpz_t(), a.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
  return r;
}

Int random_bits(arith64::SplitMix& rng, unsigned bits) {
  Int x = 0;
  for (unsigned b = 0; b < bits; b += 64) x = (x << 64) + arithmp::from_u64(rng.next());
  return x >> static_cast<unsigned>((bits + 63) / 64 * 64 - bits);
}

struct Problem {
  Int p, q, gamma, delta;
};

// A random safe prime of `bits` bits, gamma = 4 (a square, of order q) and a random square.
Problem safe_problem(arith64::SplitMix& rng, unsigned bits) {
  for (;;) {
    Int q = random_bits(rng, bits - 1);
    mpz_setbit(q.get_mpz_t(), bits - 2);
    mpz_setbit(q.get_mpz_t(), 0);
    if (q % 3 != 2) continue;  // else 3 | 2q + 1
    const Int p = 2 * q + 1;
    if (!arithmp::is_probable_prime(q) || !arithmp::is_probable_prime(p)) continue;
    const Int y = 2 + random_bits(rng, bits) % (p - 3);
    return {p, q, Int(4), y * y % p};
  }
}

// The times of the phases, from the observer.
struct Phases : arithmp::IndexCalculusMpSteps {
  double sieve = 0, algebra = 0, descent = 0;
  std::size_t columns = 0, primes = 0;
  u64 bound = 0, span = 0;
  arithmp::KernelStats kernel;  // of the last system solved
  void on_factor_base(unsigned, u64 b, std::size_t n, u64 c, u64, const Int&, const Int&) override {
    bound = b;
    primes = n;
    span = c;
  }
  void on_relations(std::size_t, std::size_t, std::size_t, std::size_t, u64, unsigned,
                    double seconds) override {
    sieve = seconds;
  }
  void on_kernel(std::size_t, std::size_t c, std::size_t, const arithmp::KernelStats& s,
                 bool) override {
    columns = c;
    kernel = s;
    algebra += s.filter_seconds + s.reduce_seconds + s.solve_seconds;
  }
  void on_individual_log(bool, const Int&, const Int&, u64, u64,
                         const std::vector<arith64::PrimePower>&,
                         const std::vector<arith64::PrimePower>&, u64, const Int&,
                         double seconds) override {
    descent += seconds;
  }
};

struct Run {
  std::optional<Int> x;
  double seconds = 0;
  Phases phases;
};

Run ours(const Problem& pr, unsigned threads) {
  Run r;
  arithmp::IndexCalculusMpOptions options;
  options.threads = threads;
  const auto start = Clock::now();
  r.x = arithmp::index_calculus_log(pr.p, pr.q, pr.gamma, pr.delta, options, &r.phases);
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return r;
}

// gp's znlog in its own process, timed by gp's clock; nullopt when gp is missing or fails.
std::optional<std::pair<std::string, double>> gp_log(const Problem& pr) {
  const std::string script = "t=getabstime();x=znlog(Mod(" + pr.delta.get_str() + "," +
                             pr.p.get_str() + "),Mod(" + pr.gamma.get_str() + "," + pr.p.get_str() +
                             ")," + pr.q.get_str() + ");t=getabstime()-t;print(x);print(t);\n";
  const modarith_testing::GpRun gp = modarith_testing::run_gp_one_thread(script, 2'000'000'000);
  if (!gp.ok || gp.lines.size() < 2) return std::nullopt;
  return std::pair{gp.lines[0], std::atof(gp.lines[1].c_str()) / 1000};
}

bool failed = false;

// One problem: ours beside gp, one line.
double compare(const Problem& pr, unsigned threads, bool with_gp, std::vector<double>& ratios) {
  const Run r = ours(pr, threads);
  const bool checked = r.x && pow_mod(pr.gamma, *r.x, pr.p) == pr.delta;
  std::printf(
      "  %3zu bits, %u thread%s: %8.3f s (sieve %.3f, algebra %.3f, descent %.3f; "
      "B = %llu, %zu primes, C = %llu, %zu columns)%s",
      arithmp::bit_length(pr.p), threads, threads == 1 ? " " : "s", r.seconds, r.phases.sieve,
      r.phases.algebra, r.phases.descent, static_cast<unsigned long long>(r.phases.bound),
      r.phases.primes, static_cast<unsigned long long>(r.phases.span), r.phases.columns,
      checked ? "" : "  *** WRONG ***");
  if (!checked) failed = true;
  const arithmp::KernelStats& k = r.phases.kernel;
  std::printf(
      "\n      algebra: filter %.3f (%zu x %zu), reduce %.3f (%zu x %zu, %zu entries), %s %.3f "
      "(%zu steps)\n     ",
      k.filter_seconds, k.filtered_rows, k.filtered_columns, k.reduce_seconds, k.reduced_rows,
      k.reduced_columns, k.reduced_weight, k.solver.c_str(), k.solve_seconds, k.iterations);
  if (with_gp) {
    const auto gp = gp_log(pr);
    if (!gp) {
      std::printf("  gp failed\n");
    } else {
      const bool same = r.x && r.x->get_str() == gp->first;
      if (!same) failed = true;
      ratios.push_back(r.seconds / gp->second);
      std::printf("  gp %8.3f s, ratio %.3f%s\n", gp->second, r.seconds / gp->second,
                  same ? "" : "  *** DIFFERENT ***");
    }
  } else {
    std::printf("\n");
  }
  std::fflush(stdout);
  return r.seconds;
}

// Seconds per step of rho modulo a prime of `bits` bits: a subgroup of order q of about 2^36,
// p = c·q + 1, where rho meets after some 2^18 steps.
double rho_step(arith64::SplitMix& rng, unsigned bits) {
  struct Steps : arithmp::DlogSteps {
    u64 taken = 0;
    void on_rho_collision(u64 steps, u64, bool) override { taken = steps; }
  };
  Int q;
  for (;;) {
    q = random_bits(rng, 36);
    mpz_setbit(q.get_mpz_t(), 35);
    mpz_setbit(q.get_mpz_t(), 0);
    if (arithmp::is_probable_prime(q)) break;
  }
  Int p;
  for (;;) {
    Int c = random_bits(rng, bits - 36);
    mpz_setbit(c.get_mpz_t(), bits - 37);
    c -= c % 2;
    p = c * q + 1;
    if (arithmp::bit_length(p) == bits && arithmp::is_probable_prime(p)) break;
  }
  const Int gamma = pow_mod(Int(3), (p - 1) / q, p);
  std::vector<double> per_step;
  for (int i = 0; i < 5; ++i) {
    const Int delta = pow_mod(gamma, random_bits(rng, 40) % q, p);
    Steps steps;
    const auto start = Clock::now();
    const auto d = arithmp::rho_log(gamma, delta, q, p, static_cast<u64>(i) + 1, &steps);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    if (!d || pow_mod(gamma, *d, p) != delta) failed = true;
    if (steps.taken > 0) per_step.push_back(s / static_cast<double>(steps.taken));
  }
  return modarith_testing::median(per_step);
}

}  // namespace

int main(int argc, char** argv) {
  bool long_run = false, short_run = false, with_gp = true;
  unsigned all = std::max(1u, std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--long") == 0) {
      long_run = true;
    } else if (std::strcmp(argv[i], "--short") == 0) {
      short_run = true;
    } else if (std::strcmp(argv[i], "--no-gp") == 0) {
      with_gp = false;
    } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      all = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else {
      std::fprintf(stderr, "usage: %s [--long | --short] [--threads N] [--no-gp]\n", argv[0]);
      return 2;
    }
  }
  arith64::SplitMix rng{2026};
  std::printf("index calculus modulo safe primes beside gp's znlog (target: at most 1/5 of gp)\n");
  std::vector<double> seconds80, seconds100, ratios80, ratios100, ratios128;
  for (int i = 0; i < 5; ++i)
    seconds80.push_back(compare(safe_problem(rng, 80), 1, with_gp, ratios80));
  for (int i = 0; i < 3 && !short_run; ++i)
    seconds100.push_back(compare(safe_problem(rng, 100), 1, with_gp, ratios100));
  std::printf("  medians: 80 bits %.3f s (ratio %.3f), 100 bits %.3f s (ratio %.3f)\n",
              modarith_testing::median(seconds80), modarith_testing::median(ratios80),
              modarith_testing::median(seconds100), modarith_testing::median(ratios100));
  if (short_run) return failed ? 1 : 0;
  std::vector<double> seconds128;
  if (long_run) {
    const Problem pr = safe_problem(rng, 128);
    seconds128.push_back(compare(pr, 1, with_gp, ratios128));
    std::vector<double> none;
    compare(pr, all, false, none);
  }

  std::printf(
      "\nrho beside it: seconds per step, and the q from which index calculus costs less\n");
  const double ic80 = modarith_testing::median(seconds80),
               ic100 = modarith_testing::median(seconds100);
  for (const auto& [bits, ic] : {std::pair{80u, ic80}, std::pair{100u, ic100}}) {
    const double step = rho_step(rng, bits);
    // √(πq/4)·step = ic
    const double q = 4 / std::numbers::pi * std::pow(ic / step, 2);
    std::printf("  %3u bits: %.0f ns a step; index calculus %.3f s = rho for q ≈ 2^%.1f\n", bits,
                step * 1e9, ic, std::log2(q));
  }
  if (long_run) {
    const double step = rho_step(rng, 128);
    const double q = 4 / std::numbers::pi * std::pow(seconds128[0] / step, 2);
    std::printf("  128 bits: %.0f ns a step; index calculus %.3f s = rho for q ≈ 2^%.1f\n",
                step * 1e9, seconds128[0], std::log2(q));
  }
  if (failed) {
    std::printf("\nWRONG ANSWERS\n");
    return 1;
  }
  return 0;
}
