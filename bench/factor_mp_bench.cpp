// Factorisation beyond 2^64 beside PARI/GP on the same numbers, in one run: balanced semiprimes
// of 128 to 230 bits (the sieve's work), and a 40-bit prime times a 160-bit one (the curves').
// Each number is timed alone, on one thread and on every core here, by gp's own clock in one gp
// process there; the medians and their ratio are printed. Not a test: it measures, it does not
// judge.
//
//   factor_mp_bench [--runs R] [--max-bits B]
#include <gmpxx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "arithmp/factor.hpp"
#include "gp_script.hpp"
#include "median.hpp"

namespace {

using arithmp::Int;

Int random_prime(gmp_randclass& rng, unsigned long bits) {
  for (;;) {
    Int x = rng.get_z_bits(bits);
    mpz_setbit(x.get_mpz_t(), bits - 1);
    Int p;
    mpz_nextprime(p.get_mpz_t(), x.get_mpz_t());
    if (arithmp::bit_length(p) == bits) return p;
  }
}

// Where the time of one run goes: the stages before the sieve, the sieve's own steps, and the
// rest (trial division, proofs of the primes).
struct Shares : arithmp::FactorSteps, arithmp::SiqsSteps {
  double before = 0, sieve = 0, roots = 0, siqs = 0;
  arithmp::SiqsSteps* siqs_steps() override { return this; }
  void on_attempt(const arithmp::Attempt& a) override {
    (a.method == arithmp::Method::siqs ? siqs : before) += a.seconds;
  }
  void sieved(const arithmp::SiqsSieveCounts& c) override { sieve = c.seconds; }
  void matrix(const arithmp::SiqsMatrix& m) override { matrix_seconds += m.seconds; }
  void square_root(std::size_t, bool, double seconds) override { roots += seconds; }
  double matrix_seconds = 0;
};

struct Ours {
  double median_ms = 0;
  int incomplete = 0;
  double total = 0, before = 0, sieve = 0, matrix = 0, roots = 0;  // seconds, first runs
};

// The median over the numbers of each number's median over runs.
Ours time_ours(const std::vector<Int>& ns, unsigned threads, int runs) {
  std::vector<double> per_number;
  Ours r;
  arithmp::FactorOptions options;
  options.threads = threads;
  for (const Int& n : ns) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      Shares shares;
      const auto start = std::chrono::steady_clock::now();
      const arithmp::Factorization f = arithmp::factor(n, options, i == 0 ? &shares : nullptr);
      times.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
      if (i > 0) continue;
      if (!f.complete()) ++r.incomplete;
      r.total += times.back() / 1000;
      r.before += shares.before;
      r.sieve += shares.sieve;
      r.matrix += shares.matrix_seconds;
      r.roots += shares.roots;
    }
    per_number.push_back(modarith_testing::median(times));
  }
  r.median_ms = modarith_testing::median(per_number);
  return r;
}

// gp's factor, one core, each number timed by gp's clock; -1 when gp is missing.
double time_gp(const std::vector<Int>& ns, int runs) {
  std::string script;
  for (const Int& n : ns)
    script += "my(v=vector(" + std::to_string(runs) + ",i,my(t=getabstime());factor(" +
              n.get_str() + ");getabstime()-t));print(vecsort(v)[(#v+1)\\2]);\n";
  const modarith_testing::GpRun gp = modarith_testing::run_gp_one_thread(script, 1'000'000'000);
  if (!gp.ok || gp.lines.size() != ns.size()) return -1;
  std::vector<double> per_number;
  for (const std::string& line : gp.lines) per_number.push_back(std::atof(line.c_str()));
  return modarith_testing::median(per_number);
}

void report(const char* what, const std::vector<Int>& ns, int runs, double target) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const Ours one = time_ours(ns, 1, runs);
  const Ours all = time_ours(ns, cores, runs);
  const double gp = time_gp(ns, runs);
  std::printf("%s (%zu numbers, median of %d runs each)\n", what, ns.size(), runs);
  std::printf("  arithmp, 1 thread   : %10.2f ms", one.median_ms);
  if (one.incomplete > 0) std::printf("  (%d left incomplete)", one.incomplete);
  std::printf("\n  arithmp, %2u threads : %10.2f ms\n", cores, all.median_ms);
  const double t = one.total > 0 ? one.total : 1;
  std::printf(
      "  where 1 thread's time goes: rho, p − 1, curves %.1f %%; sieve %.1f %%; matrix "
      "%.1f %%; square roots %.1f %%; the rest (trial division, proofs) %.1f %%\n",
      100 * one.before / t, 100 * one.sieve / t, 100 * one.matrix / t, 100 * one.roots / t,
      100 * (t - one.before - one.sieve - one.matrix - one.roots) / t);
  if (gp < 0) {
    std::printf("  gp                  : not run (gp missing or failed)\n\n");
    return;
  }
  std::printf(
      "  gp, 1 core          : %10.2f ms\n  ratio               : %10.3f "
      "(arithmp 1 thread / gp; target at most %.2f)\n\n",
      gp, one.median_ms / gp, target);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  unsigned long max_bits = 230;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--max-bits") == 0) max_bits = std::strtoul(argv[i + 1], nullptr, 10);
  }
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(20261225);
  struct Size {
    unsigned long bits;
    int count;
  };
  for (const Size& size : {Size{128, 9}, Size{160, 5}, Size{200, 3}, Size{230, 1}}) {
    if (size.bits > max_bits) break;
    std::vector<Int> ns;
    for (int i = 0; i < size.count; ++i)
      ns.push_back(random_prime(rng, size.bits / 2) * random_prime(rng, size.bits - size.bits / 2));
    const std::string what = "balanced semiprimes of " + std::to_string(size.bits) + " bits";
    report(what.c_str(), ns, runs, 0.5);
  }
  std::vector<Int> unbalanced;
  for (int i = 0; i < 5; ++i) unbalanced.push_back(random_prime(rng, 40) * random_prime(rng, 160));
  report("a 40-bit prime times a 160-bit prime", unbalanced, runs, 1.0);
  return 0;
}
