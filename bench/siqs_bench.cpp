// The quadratic sieve beside PARI/GP's factor on the same balanced semiprimes, in one run: ours
// on one thread and on every core, gp on one core, timed by gp's own clock inside one gp process.
// Prints the medians, the ratio ours / gp per size, and where our time goes. Not a test: it
// measures, it does not judge. `siqs_bench 128 160` runs those sizes alone.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "arith64/split_mix.hpp"
#include "arithmp/factor.hpp"
#include "arithmp/siqs.hpp"
#include "gp_script.hpp"
#include "median.hpp"

namespace {

using arithmp::Int;

// A random prime of exactly bits bits, from a fixed sequence (GMP's next prime: a reference here,
// not the library's arithmetic).
Int random_prime(arith64::SplitMix& rng, unsigned bits) {
  for (;;) {
    Int x = 0;
    for (unsigned b = 0; b < bits; b += 64) x = (x << 64) + arithmp::from_u64(rng.next());
    x >>= static_cast<unsigned>((bits + 63) / 64 * 64 - bits);
    mpz_setbit(x.get_mpz_t(), bits - 1);
    Int p;
    mpz_nextprime(p.get_mpz_t(), x.get_mpz_t());
    if (arithmp::bit_length(p) == bits) return p;
  }
}

// The phases of one run, as the sieve reports them.
struct Phases : arithmp::SiqsSteps {
  double sieve = 0, relations = 0, algebra = 0, root = 0;
  std::size_t factor_base = 0, gathered = 0, partial = 0, polynomials = 0;
  void parameters(const arithmp::SiqsParameters& p) override { factor_base = p.factor_base; }
  void sieved(const arithmp::SiqsSieveCounts& c) override {
    sieve = c.seconds, relations = c.relation_seconds;
    gathered = c.full + c.cycles, partial = c.partial;
    polynomials = static_cast<std::size_t>(c.polynomials);
  }
  void matrix(const arithmp::SiqsMatrix& m) override { algebra += m.seconds; }
  void square_root(std::size_t, bool, double s) override { root += s; }
};

struct Run {
  double wall = 0, cpu = 0;
  Phases phases;
  bool ok = false;
};

Run run(const Int& n, unsigned threads) {
  arithmp::SiqsOptions options;
  options.threads = threads;
  Run r;
  const std::clock_t c0 = std::clock();
  const auto t0 = std::chrono::steady_clock::now();
  const std::optional<Int> f = arithmp::siqs_factor(n, options, &r.phases);
  r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
  r.ok = f && *f > 1 && *f < n && n % *f == 0;
  return r;
}

// The whole factorisation on one thread, as the explorer's factor runs it: process time, and of
// it the wall time of what runs before the sieve (rho, p − 1, curves).
struct Before : arithmp::FactorSteps {
  double seconds = 0;
  void on_attempt(const arithmp::Attempt& a) override {
    if (a.method != arithmp::Method::siqs) seconds += a.seconds;
  }
};

std::pair<double, double> run_factor(const Int& n) {
  Before before;
  const std::clock_t c0 = std::clock();
  const arithmp::Factorization f = arithmp::factor(n, {}, &before);
  const double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
  return {f.primes.size() == 2 && f.composites.empty() ? cpu : -1, before.seconds};
}

// gp's factor on each number, one core, each timed by gettime() (its process time, ms); empty
// when gp is missing or fails.
std::vector<double> gp_seconds(const std::vector<Int>& numbers, int repeats) {
  std::string script;
  for (const Int& n : numbers)
    for (int i = 0; i < repeats; ++i)
      script += "gettime();factor(" + n.get_str() + ");print(gettime());\n";
  const modarith_testing::GpRun gp = modarith_testing::run_gp_one_thread(script, 1'000'000'000);
  std::vector<double> out;
  if (!gp.ok) return out;
  for (const std::string& line : gp.lines) out.push_back(std::atof(line.c_str()) / 1000);
  return out;
}

struct Size {
  unsigned bits;
  int numbers, repeats;
  double gp_here;  // gp 2.15's time measured when the target was set, for reference
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<Size> sizes = {
      {128, 5, 3, 0.019}, {160, 3, 3, 0.22}, {200, 2, 1, 3.4}, {230, 1, 1, 24}};
  if (argc > 1) {
    std::vector<Size> chosen;
    for (int i = 1; i < argc; ++i)
      for (const Size& s : sizes)
        if (s.bits == static_cast<unsigned>(std::atoi(argv[i]))) chosen.push_back(s);
    sizes = chosen;
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) < 0) load[0] = -1;
  std::printf("balanced semiprimes, %u cores, load average %.1f at the start\n\n", cores, load[0]);
  arith64::SplitMix rng{20261225};
  for (const Size& size : sizes) {
    std::vector<Int> numbers;
    for (int i = 0; i < size.numbers; ++i)
      numbers.push_back(random_prime(rng, size.bits / 2) * random_prime(rng, size.bits / 2));
    std::vector<double> one, all, sieve, relations, matrix, root, whole, before;
    std::size_t failed = 0;
    Phases shown;
    for (const Int& n : numbers)
      for (int k = 0; k < size.repeats; ++k) {
        const Run r = run(n, 1);
        failed += !r.ok;
        one.push_back(r.cpu);
        sieve.push_back(r.phases.sieve), relations.push_back(r.phases.relations);
        matrix.push_back(r.phases.algebra);
        root.push_back(r.phases.root);
        shown = r.phases;
        const Run a = run(n, cores);
        failed += !a.ok;
        all.push_back(a.wall);
        const auto [cpu, ahead] = run_factor(n);
        failed += cpu < 0;
        whole.push_back(cpu), before.push_back(ahead);
      }
    const std::vector<double> gp = gp_seconds(numbers, size.repeats);
    const double ours = modarith_testing::median(one);
    std::printf(
        "%u bits (%d numbers x %d runs; factor base %zu, %zu polynomials, %zu relations "
        "from %zu partials)\n",
        size.bits, size.numbers, size.repeats, shown.factor_base, shown.polynomials, shown.gathered,
        shown.partial);
    std::printf("  siqs, 1 thread : %9.4f s (process time)\n", ours);
    std::printf(
        "    sieve %.4f s (of it, relations merged and paired %.4f s), linear algebra %.4f s, "
        "square root %.4f s (wall)\n",
        modarith_testing::median(sieve), modarith_testing::median(relations),
        modarith_testing::median(matrix), modarith_testing::median(root));
    std::printf("  siqs, %2u threads: %9.4f s (wall)\n", cores, modarith_testing::median(all));
    std::printf("  factor, 1 thread: %8.4f s (process time; of it rho, p - 1 and curves %.4f s)\n",
                modarith_testing::median(whole), modarith_testing::median(before));
    if (gp.empty()) {
      std::printf("  gp             : not run (gp missing or failed)\n");
    } else {
      const double theirs = modarith_testing::median(gp);
      std::printf("  gp, 1 core     : %9.4f s (gettime; %.3f s when the target was set)\n", theirs,
                  size.gp_here);
      std::printf("  ratio          : %9.3f (siqs 1 thread / gp; target at most 0.5)\n",
                  ours / theirs);
      std::printf("  factor / gp    : %9.3f\n", modarith_testing::median(whole) / theirs);
    }
    if (failed) std::printf("  FAILED: %zu runs found no factor\n", failed);
    std::printf("\n");
    std::fflush(stdout);
  }
  if (getloadavg(load, 3) >= 0) std::printf("load average %.1f at the end\n", load[0]);
}
