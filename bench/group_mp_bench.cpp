// Orders and discrete logarithms beyond 2^64 beside gp's znorder and znlog, in one run: the
// order of 2 modulo the 2048-bit MODP prime of RFC 3526 and 20 logarithms modulo 256-bit primes
// whose p − 1 has only primes below 2^32, each side given the factorisation of p − 1. gp is
// timed by its own getabstime(), so its start-up is not counted. Not a test: it measures.
#include <gmpxx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "arithmp/dlog.hpp"
#include "arithmp/group.hpp"
#include "gp_script.hpp"
#include "median.hpp"
#include "modp_prime.hpp"
#include "smooth_dlog.hpp"

namespace {

using modarith_bench::gp_matrix;
using modarith_bench::Problem;
using modarith_bench::smooth_problem;

using arithmp::Factorization;
using arithmp::Int;
using arithmp::Primality;

constexpr int kRounds = 5;

double now_ms() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// gp's lines "answer ms"; the median over kRounds runs of the sum of the ms.
double gp_ms(const std::string& script, std::vector<std::string>& answers) {
  std::vector<double> totals;
  for (int r = 0; r < kRounds; ++r) {
    const modarith_testing::GpRun gp = modarith_testing::run_gp_one_thread(script);
    double total = 0;
    answers.clear();
    for (const std::string& line : gp.lines) {
      const std::size_t space = line.rfind(' ');
      answers.push_back(line.substr(0, space));
      total += std::stod(line.substr(space + 1));
    }
    totals.push_back(total);
  }
  return modarith_testing::median(totals);
}

void order_of_two() {
  const Int p = modarith_testing::modp_prime();
  const Int q = (p - 1) / 2;
  Factorization fn, fl;
  fn.primes.push_back({p, 1, Primality::probable});
  fl.primes.push_back({2, 1, Primality::proved});
  fl.primes.push_back({q, 1, Primality::probable});
  constexpr int kRepeats = 50;
  std::vector<double> ours;
  Int k;
  for (int r = 0; r < kRounds; ++r) {
    const double t = now_ms();
    for (int i = 0; i < kRepeats; ++i) k = arithmp::order(2, p, fn, fl);
    ours.push_back((now_ms() - t) / kRepeats);
  }
  const std::string script = "p=" + p.get_str() + ";o=[p-1," + gp_matrix(fl) +
                             "];t=getabstime();for(i=1," + std::to_string(kRepeats) +
                             ",k=znorder(Mod(2,p),o));print(k==(p-1)/2,\" \",(getabstime()-t)/" +
                             std::to_string(kRepeats) + ".);\n";
  std::vector<std::string> answers;
  const double gp = gp_ms(script, answers);
  const double mine = modarith_testing::median(ours);
  std::printf("order of 2 modulo the 2048-bit MODP prime (p - 1 = 2q given):\n");
  std::printf("  ours %.3f ms, gp %.3f ms, ours/gp %.2f  %s\n", mine, gp, mine / gp,
              k == q && !answers.empty() && answers[0] == "1" ? "right" : "WRONG");
}

void smooth_logarithms() {
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(2048);
  std::vector<Problem> problems;
  for (int i = 0; i < 20; ++i) problems.push_back(smooth_problem(rng));
  std::string script;
  for (const Problem& pr : problems)
    script += "t=getabstime();x=znlog(" + pr.h.get_str() + ",Mod(" + pr.g.get_str() + "," +
              pr.p.get_str() + "),[" + Int(pr.p - 1).get_str() + "," + gp_matrix(pr.fl) +
              "]);print(x,\" \",getabstime()-t);\n";
  std::vector<std::string> answers;
  const double gp = gp_ms(script, answers);
  std::vector<double> ours;
  bool right = answers.size() == problems.size();
  for (int r = 0; r < kRounds; ++r) {
    const double t = now_ms();
    for (std::size_t i = 0; i < problems.size(); ++i) {
      const Problem& pr = problems[i];
      Factorization fn;
      fn.primes.push_back({pr.p, 1, Primality::probable});
      const arithmp::DlogSolution s = arithmp::solve_dlog(pr.g, pr.h, pr.p, fn, pr.fl);
      right = right && s.x && i < answers.size() && s.x->get_str() == answers[i];
    }
    ours.push_back(now_ms() - t);
  }
  const double mine = modarith_testing::median(ours);
  std::printf("20 logarithms modulo 256-bit primes, p - 1 with primes below 2^32 (given):\n");
  std::printf("  ours %.1f ms, gp %.1f ms, ours/gp %.3f  %s\n", mine, gp, mine / gp,
              right ? "right" : "WRONG");
}

}  // namespace

int main() {
  if (!modarith_testing::gp_available()) {
    std::printf("%s\n", modarith_testing::gp_missing);
    return 1;
  }
  // The load beside the figures: other work on the machine slows both sides.
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    double load = 0;
    if (std::fscanf(f, "%lf", &load) == 1) std::printf("load average %.1f\n", load);
    std::fclose(f);
  }
  std::printf("medians of %d runs, one core each\n", kRounds);
  order_of_two();
  smooth_logarithms();
  return 0;
}
