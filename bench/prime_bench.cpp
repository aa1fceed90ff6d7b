// Primality beyond 2^64 beside PARI/GP on the same numbers, in one run: BPSW on random 1024-bit
// odd numbers (gp's ispseudoprime), then proofs of random 256-bit primes and of random primes
// below 2^128 (gp's isprime), with the rate proved within the default second, then 1000 random
// primes of 127 and of 256 bits proved one after the other (and through `modarith isprime --batch
// -q` when --modarith PATH is given). Each side is timed on its computation alone: gp's own clock
// inside one gp process, steady_clock here. Not a test: it measures, it does not judge.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arithmp/prime.hpp"
#include "gp_script.hpp"
#include "median.hpp"
#include "runner.hpp"
#include "timed_run.hpp"

namespace {

using arithmp::Int;
using modarith_testing::median;

using modarith_bench::seconds;

std::string gp_vector(const std::vector<Int>& v) {
  std::string s = "[";
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + arithmp::decimal(v[i]);
  return s + "]";
}

// gp's lines after running body on v; empty when gp is missing or fails.
std::vector<std::string> gp_run(const std::vector<Int>& v, const std::string& body) {
  const modarith_testing::GpRun gp =
      modarith_testing::run_gp_one_thread("v=" + gp_vector(v) + ";\n" + body + "\n", 400'000'000);
  return gp.ok ? gp.lines : std::vector<std::string>{};
}

Int random_bits(gmp_randclass& rng, unsigned bits) {
  Int x = rng.get_z_bits(bits);
  mpz_setbit(x.get_mpz_t(), bits - 1);
  return x;
}

std::vector<Int> random_primes(gmp_randclass& rng, std::size_t count, unsigned lo, unsigned hi) {
  std::vector<Int> v;
  while (v.size() < count) {
    const unsigned bits = lo + static_cast<unsigned>(v.size() % (hi - lo + 1));
    const Int p = random_bits(rng, bits) | 1;
    if (arithmp::is_probable_prime(p)) v.push_back(p);
  }
  return v;
}

void bpsw(gmp_randclass& rng, int runs) {
  std::vector<Int> v(10'000);
  for (Int& n : v) n = random_bits(rng, 1024) | 1;
  std::vector<double> ours, theirs;
  std::size_t count = 0;
  std::string gp_count = "?";
  for (int r = 0; r < runs; ++r) {
    ours.push_back(seconds([&] {
      count = 0;
      for (const Int& n : v) count += arithmp::is_probable_prime(n);
    }));
    const std::vector<std::string> lines =
        gp_run(v,
               "t=getabstime();c=0;for(i=1,#v,c+=ispseudoprime(v[i]));print(getabstime()-t);"
               "print(c)");
    if (lines.size() == 2)
      theirs.push_back(std::atof(lines[0].c_str()) / 1000), gp_count = lines[1];
  }
  std::printf("BPSW of %zu random 1024-bit odd numbers (median of %d runs)\n", v.size(), runs);
  std::printf("  arithmp : %10.3f ms (%zu probable primes)\n", median(ours) * 1000, count);
  if (theirs.empty()) {
    std::printf("  gp      : not run (gp missing or failed)\n\n");
    return;
  }
  std::printf("  gp      : %10.3f ms (%s probable primes)\n", median(theirs) * 1000,
              gp_count.c_str());
  std::printf("  ratio   : %10.3f (arithmp / gp; target at most 1)\n\n",
              median(ours) / median(theirs));
}

void proofs(const char* what, const std::vector<Int>& primes) {
  std::vector<double> ours;
  std::size_t proved = 0, checked = 0;
  for (const Int& p : primes) {
    arithmp::PrimalityProof r;
    ours.push_back(seconds([&] { r = arithmp::prove_prime(p); }));
    if (r.status == arithmp::Primality::proved) {
      ++proved;
      checked += arithmp::check_certificate(p, r.certificate);
    }
  }
  std::printf("%s (%zu), prove_prime in its default second\n", what, primes.size());
  std::printf(
      "  arithmp : proved %zu (%.0f %%), certificates checked %zu; median %.3f ms, "
      "slowest %.3f ms\n",
      proved, 100.0 * static_cast<double>(proved) / static_cast<double>(primes.size()), checked,
      median(ours) * 1000, *std::max_element(ours.begin(), ours.end()) * 1000);
  // gp's clock counts whole milliseconds: one number's time is read over repeats.
  const std::vector<std::string> lines = gp_run(
      primes, "for(i=1,#v,t=getabstime();for(j=1,10,isprime(v[i]));print((getabstime()-t)/10.))");
  if (lines.size() != primes.size()) {
    std::printf("  gp      : not run (gp missing or failed)\n\n");
    return;
  }
  std::vector<double> theirs;
  for (const std::string& l : lines) theirs.push_back(std::atof(l.c_str()));
  std::printf("  gp      : isprime median %.3f ms, slowest %.3f ms\n", median(theirs),
              *std::max_element(theirs.begin(), theirs.end()));
  std::printf("  ratio   : %10.3f (medians, arithmp / gp)\n\n",
              median(ours) * 1000 / median(theirs));
}

// primes proved one after the other, runs times: prove_prime in its default second, then the
// program on the whole list when modarith is set, against gp's isprime over the list in one
// process. Totals are the medians of the runs.
void many(const char* what, const std::vector<Int>& primes, const std::string& modarith, int runs) {
  std::vector<double> totals, each, program, theirs;
  std::size_t proved = 0, in_time = 0, program_proved = 0;
  std::string input;
  for (const Int& p : primes) input += arithmp::decimal(p) + "\n";
  for (int r = 0; r < runs; ++r) {
    double total = 0;
    proved = in_time = 0;
    for (const Int& p : primes) {
      arithmp::PrimalityProof proof;
      const double t = seconds([&] { proof = arithmp::prove_prime(p); });
      total += t;
      if (r == 0) each.push_back(t);
      if (proof.status == arithmp::Primality::proved) ++proved, in_time += t <= 1.0;
    }
    totals.push_back(total);
    if (!modarith.empty()) {
      const modarith_bench::Timed run =
          modarith_bench::timed_run({modarith, "isprime", "--batch", "-q"}, input);
      program.push_back(run.seconds);
      program_proved =
          static_cast<std::size_t>(std::count(run.lines.begin(), run.lines.end(), "premier"));
    }
    const std::vector<std::string> lines =
        gp_run(primes, "t=getabstime();c=0;for(i=1,#v,c+=isprime(v[i]));print(getabstime()-t)");
    if (lines.size() == 1) theirs.push_back(std::atof(lines[0].c_str()) / 1000);
  }
  const double n = static_cast<double>(primes.size());
  std::printf("%zu %s, proved one after the other (median of %d runs)\n", primes.size(), what,
              runs);
  std::printf(
      "  arithmp : total %.3f s, median %.3f ms, slowest %.3f ms; proved %zu, within 1 s "
      "%.1f %%\n",
      median(totals), median(each) * 1000, *std::max_element(each.begin(), each.end()) * 1000,
      proved, 100.0 * static_cast<double>(in_time) / n);
  if (!program.empty())
    std::printf("  modarith isprime --batch -q : total %.3f s, \"premier\" %zu\n", median(program),
                program_proved);
  if (theirs.empty()) {
    std::printf("  gp      : not run (gp missing or failed)\n\n");
    return;
  }
  std::printf("  gp      : isprime total %.3f s\n", median(theirs));
  std::printf("  ratio   : %10.3f (totals, arithmp / gp; target at most 1)\n",
              median(totals) / median(theirs));
  if (!program.empty())
    std::printf("  ratio   : %10.3f (totals, modarith / gp)\n", median(program) / median(theirs));
  std::printf("\n");
}

// The machine's load, as /proc/loadavg gives it: the proofs run against a deadline.
void print_load(const char* when) {
  char text[128] = "?";
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(text, sizeof text, f)) text[0] = '\0';
    std::fclose(f);
  }
  std::printf("load average %s: %s\n", when, text);
}

}  // namespace

int main(int argc, char** argv) {
  modarith_bench::pin_to_core(modarith_bench::default_core());
  int runs = 5;
  std::string modarith;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--modarith" && i + 1 < argc)
      modarith = argv[++i];
    else
      runs = std::atoi(argv[i]);
  }
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(20261225);
  print_load("before");
  bpsw(rng, runs);
  proofs("random 256-bit primes", random_primes(rng, 100, 256, 256));
  proofs("random primes of 65 to 128 bits", random_primes(rng, 200, 65, 128));
  const int batch_runs = std::min(runs, 3);
  many("random 127-bit primes", random_primes(rng, 1000, 127, 127), modarith, batch_runs);
  many("random 256-bit primes", random_primes(rng, 1000, 256, 256), modarith, batch_runs);
  print_load("after");
  return 0;
}
