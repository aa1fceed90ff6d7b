// The 64-bit arithmetic beside PARI/GP on the same numbers, in one run: primality of random
// 63-bit primes, factorisation of products of a 31-bit and a 32-bit prime, and the orders of
// random units modulo random N < 2^63 (N factored, then the order from λ(N)). Each side is
// timed on its computation alone: gp's own clock inside one gp process, steady_clock here.
// Not a test: it measures, it does not judge.
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "arith64/factor.hpp"
#include "arith64/group.hpp"
#include "arith64/prime.hpp"
#include "gp_script.hpp"
#include "runner.hpp"
#include "shapes.hpp"

namespace {

using arith64::u64;

// The tests' fixed sequence (split-mix) and primes, so both sides see the same numbers from run
// to run.
using arith64_testing::Random;
using arith64_testing::random_prime;

using modarith_bench::seconds;

std::string gp_vector(const std::vector<u64>& v) {
  std::string s = "[";
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
  return s + "]";
}

// Runs body (which uses the vectors named in data) in one gp process and returns the
// milliseconds gp's clock measured around it; -1 when gp is missing or fails.
double gp_milliseconds(const std::vector<std::pair<std::string, std::vector<u64>>>& data,
                       const std::string& body) {
  std::string script;
  for (const auto& [name, values] : data) script += name + "=" + gp_vector(values) + ";\n";
  script += "t=getabstime();" + body + ";print(getabstime()-t);\n";
  const modarith_testing::GpRun gp = modarith_testing::run_gp_one_thread(script, 400'000'000);
  if (!gp.ok || gp.lines.empty()) return -1;
  return std::atof(gp.lines.front().c_str());
}

void report(const char* what, std::size_t count, double ours_s, double gp_ms, const char* unit,
            double scale, const char* target) {
  double ours = ours_s * scale / static_cast<double>(count);
  std::printf("%s (%zu)\n  arith64 : %10.3f %s each\n", what, count, ours, unit);
  if (gp_ms < 0) {
    std::printf("  gp      : not run (gp missing or failed)\n  target  : %s\n\n", target);
    return;
  }
  double theirs = gp_ms / 1000 * scale / static_cast<double>(count);
  std::printf("  gp      : %10.3f %s each\n  ratio   : %10.3f (arith64 / gp; target %s)\n\n",
              theirs, unit, ours / theirs, target);
}

}  // namespace

int main() {
  modarith_bench::pin_to_core(modarith_bench::default_core());
  Random rng{20261222};
  u64 sink = 0;

  std::vector<u64> primes(100'000);
  for (u64& p : primes) p = random_prime(rng, 63);
  double t = seconds([&] {
    for (u64 p : primes) sink += arith64::is_prime(p);
  });
  double gp = gp_milliseconds({{"v", primes}}, "c=0;for(i=1,#v,c+=isprime(v[i]))");
  report("primality of random 63-bit primes", primes.size(), t, gp, "us", 1e6,
         "at most 0.8 us each");

  std::vector<u64> products(10'000);
  for (u64& n : products) n = random_prime(rng, 31) * random_prime(rng, 32);
  t = seconds([&] {
    for (u64 n : products) sink += arith64::factor(n).size();
  });
  gp = gp_milliseconds({{"v", products}}, "for(i=1,#v,factor(v[i]))");
  report("factorisation of a 31-bit prime times a 32-bit prime", products.size(), t, gp, "us", 1e6,
         "at most 1/3 of gp");

  std::vector<u64> moduli(100'000), units(100'000);
  for (std::size_t i = 0; i < moduli.size(); ++i) {
    moduli[i] = 2 + rng.next() % ((u64{1} << 63) - 2);
    do units[i] = rng.next() % moduli[i];
    while (std::gcd(units[i], moduli[i]) != 1);
  }
  t = seconds([&] {
    for (std::size_t i = 0; i < moduli.size(); ++i)
      sink += arith64::order(units[i], moduli[i], arith64::factor(moduli[i]));
  });
  gp = gp_milliseconds({{"n", moduli}, {"a", units}}, "for(i=1,#n,znorder(Mod(a[i],n[i])))");
  report("order of a random unit modulo a random N < 2^63 (N and λ(N) factored each time)",
         moduli.size(), t, gp, "us", 1e6,
         "the explorer's batch at most 1/5 of gp, measured end to end there");

  return sink == 42 ? 1 : 0;  // keeps the work from being optimised away
}
