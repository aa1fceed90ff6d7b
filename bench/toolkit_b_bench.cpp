// sqrt and root 3 beside PARI/GP on the same questions, each side in one process over one batch:
// 10^5 queries modulo random N < 2^63, and 10^5 modulo random primes below 2^63, A a k-th power
// half of the time. The explorer lists every root; gp answers with one. For a prime, by
// sqrt(Mod(a,p)) and sqrtn(Mod(a,p),3) after issquare or ispower; for any N, gp factors N, takes
// one root modulo each prime power by ispower(Mod(a,q),k,&r) and joins them by chinese (gp 2.15's
// issquare(Mod(a,N)) answers 0 for some squares modulo a composite N, so it is not used there).
// Each side runs --runs times, interleaved; the medians and their ratio are printed, and the
// answers compared: « aucune » exactly when gp finds none, gp's root among ours.
//
//   toolkit_b_bench --modarith PATH [--queries N] [--runs N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "arith64/montgomery.hpp"
#include "arith64/prime.hpp"
#include "gp_script.hpp"
#include "median.hpp"
#include "process.hpp"
#include "timed_run.hpp"

namespace {

using arith64::u64;
using modarith_bench::Timed;
using modarith_bench::timed_gp;
using modarith_bench::timed_run;
using modarith_testing::median;

struct Batch {
  std::string queries, script;
};

// count queries x^k ≡ a (mod n), n < 2^63 (a prime when primes), a = y^k half of the time.
Batch make_batch(unsigned k, bool primes, int count, u64 seed) {
  std::mt19937_64 rng(seed);
  Batch b;
  b.script =
      "default(colors,\"no\");\n"
      "g(a,n,k)=my(f=factor(n),r=Mod(0,1),s);for(i=1,#f~,my(q=f[i,1]^f[i,2]);"
      "if(!ispower(Mod(a,q),k,&s),return(\"aucune\"));r=chinese(r,s));lift(r);\n";
  for (int i = 0; i < count; ++i) {
    u64 n = 0;
    while (n < 3 || (primes && !arith64::is_prime(n))) n = rng() >> 1;
    u64 a = rng() % n;
    if (i % 2 == 0) a = arith64::pow_mod(a, k, n);
    const std::string as = std::to_string(a), ns = std::to_string(n);
    b.queries += (k == 2 ? "" : std::to_string(k) + ' ') + as + ' ' + ns + '\n';
    const std::string mod = "Mod(" + as + "," + ns + ")";
    if (primes && k == 2)
      b.script += "print(if(issquare(" + mod + "),lift(sqrt(" + mod + ")),\"aucune\"));\n";
    else if (primes)
      b.script += "print(if(ispower(" + mod + "," + std::to_string(k) + "),lift(sqrtn(" + mod +
                  "," + std::to_string(k) + ")),\"aucune\"));\n";
    else
      b.script += "print(g(" + as + "," + ns + "," + std::to_string(k) + "));\n";
  }
  return b;
}

// Answers that differ: « aucune » on one side only, or gp's root missing from ours. A query
// with more than 10^5 roots is refused by ours (an « erreur » line) and counted in refused.
std::size_t disagreements(const std::vector<std::string>& mine,
                          const std::vector<std::string>& theirs, std::size_t& refused) {
  if (mine.size() != theirs.size()) return std::max(mine.size(), theirs.size());
  std::size_t bad = 0;
  refused = 0;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (mine[i].starts_with("erreur")) {
      refused += mine[i].find("racines") != std::string::npos;
      bad += theirs[i] == "aucune" || mine[i].find("racines") == std::string::npos;
      continue;
    }
    if ((mine[i] == "aucune") != (theirs[i] == "aucune")) {
      ++bad;
      continue;
    }
    if (mine[i] == "aucune") continue;
    std::istringstream roots(mine[i]);
    bool found = false;
    for (std::string r; roots >> r && !found;) found = r == theirs[i];
    bad += !found;
  }
  return bad;
}

void compare(const std::string& modarith, const char* what, const char* command, unsigned k,
             bool primes, int count, int runs) {
  const Batch b = make_batch(k, primes, count, 20261225 + k * 2 + primes);
  std::vector<double> ours, gp;
  std::size_t bad = 0, refused = 0;
  for (int r = 0; r < runs; ++r) {
    // Status 2 after a line refused for its number of roots.
    const Timed mine = timed_run({modarith, command, "--batch"}, b.queries, 2);
    const Timed theirs = timed_gp(b.script);
    ours.push_back(mine.seconds);
    gp.push_back(theirs.seconds);
    if (r == 0) bad = disagreements(mine.lines, theirs.lines, refused);
  }
  const double m = median(ours), g = median(gp);
  std::printf("%-40s modarith %7.3f s   gp %7.3f s   ratio %.3f (target <= 0.333)%s\n", what, m, g,
              m / g, bad == 0 ? "" : "   ANSWERS DIFFER");
  if (bad != 0) std::printf("  %zu answers differ\n", bad);
  if (refused != 0) std::printf("  %zu queries refused, more than 10^5 roots\n", refused);
}

}  // namespace

int main(int argc, char** argv) {
  std::string modarith;
  int count = 100000, runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--modarith")
      modarith = value;
    else if (key == "--queries")
      count = std::atoi(value.c_str());
    else if (key == "--runs")
      runs = std::atoi(value.c_str());
  }
  if (modarith.empty()) {
    std::fprintf(stderr, "usage: %s --modarith PATH [--queries N] [--runs N]\n", argv[0]);
    return 2;
  }
  if (!modarith_testing::gp_available()) {
    std::fprintf(stderr, "%s\n", modarith_testing::gp_missing);
    return 2;
  }
  std::printf("modarith --batch (every root) beside one gp process (one root), medians of %d\n",
              runs);
  char what[64];
  std::snprintf(what, sizeof what, "sqrt, %d, random N < 2^63", count);
  compare(modarith, what, "sqrt", 2, false, count, runs);
  std::snprintf(what, sizeof what, "root 3, %d, random N < 2^63", count);
  compare(modarith, what, "root", 3, false, count, runs);
  std::snprintf(what, sizeof what, "sqrt, %d, prime N < 2^63", count);
  compare(modarith, what, "sqrt", 2, true, count, runs);
  std::snprintf(what, sizeof what, "root 3, %d, prime N < 2^63", count);
  compare(modarith, what, "root", 3, true, count, runs);
  return 0;
}
