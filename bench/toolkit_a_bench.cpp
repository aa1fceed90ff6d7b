// inverse, crt and isprime beside PARI/GP on the same questions, each side in one process over
// one batch: 10^5 inverses and 10^5 systems of three congruences modulo random N < 2^63, 10^5
// primality verdicts of random N < 2^63, then 10^3 random 256-bit primes proved. Prints both
// times (the median of several runs) and their ratio; checks that the two sides agree.
//
//   toolkit_a_bench --modarith PATH [--queries N] [--primes N] [--prime-bits B] [--runs N]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gp_script.hpp"
#include "median.hpp"
#include "process.hpp"

namespace {

using modarith_testing::lines_of;
using modarith_testing::median;

// The lines mean something only when ok is true; compare tests it before it uses either the time
// or the answers.
struct Timed {
  double seconds = 0;
  std::vector<std::string> lines;
  bool ok = false;
};

// The whole batch goes in on standard input. Any exit status but 0 makes ok false, even when some
// answers were written.
Timed timed_modarith(const std::string& modarith, const char* command, const std::string& input) {
  modarith_testing::RunOptions options;
  options.args = {command, "--batch"};
  options.input = input;
  options.timeout = std::chrono::seconds(0);
  const modarith_testing::RunResult run = modarith_testing::run_program(modarith, options);
  return {run.seconds, lines_of(run.out), run.exit_code == 0};
}

Timed timed_gp(const std::string& script) {
  modarith_testing::GpRun gp = modarith_testing::run_gp_one_thread(script);
  return {gp.seconds, std::move(gp.lines), gp.ok};
}

// The two strings must put the same questions in the same order, for compare matches the answers
// by position and as exact text.
struct Questions {
  std::string queries;  // for modarith --batch
  std::string script;   // for gp, one print per query
};

// Both sides, runs times each, interleaved; the medians, their ratio, and whether they agree.
void compare(const char* what, const std::string& modarith, const char* command, const Questions& q,
             int runs, double target) {
  std::vector<double> ours, theirs;
  Timed mine, gp;
  for (int i = 0; i < runs; ++i) {
    mine = timed_modarith(modarith, command, q.queries);
    gp = timed_gp(q.script);
    // One failed run drops the whole comparison, so no median rests on fewer than runs measures.
    // When both sides fail, modarith is the one named.
    if (!mine.ok || !gp.ok) {
      std::printf("%-44s not measured: %s failed\n", what, mine.ok ? "gp" : "modarith");
      return;
    }
    ours.push_back(mine.seconds);
    theirs.push_back(gp.seconds);
  }
  // Each round overwrites mine and gp, so the answers compared here are those of the last one.
  // Unequal line counts make differ non-zero at once, even if the common lines all match.
  std::size_t differ =
      mine.lines.size() == gp.lines.size() ? 0 : std::max(mine.lines.size(), gp.lines.size());
  for (std::size_t i = 0; i < std::min(mine.lines.size(), gp.lines.size()); ++i)
    differ += mine.lines[i] != gp.lines[i];
  // The ratio is modarith's time over gp's: 2 s against 8 s gives 0.250, which meets a target of
  // 1/3.
  const double m = median(ours), g = median(theirs);
  std::printf("%-44s modarith %8.3f s   gp %8.3f s   ratio %.3f (target <= %.3f)%s\n", what, m, g,
              m / g, target, differ == 0 ? "" : "   ANSWERS DIFFER");
  if (differ != 0) std::printf("  %zu answers differ\n", differ);
}

// The shift leaves 63 random bits, hence n < 2^63; 0, 1 and 2 are drawn again, so n is at least 3
// and safe as a divisor.
std::uint64_t below_2_63(std::mt19937_64& rng) {
  std::uint64_t n = 0;
  while (n < 3) n = rng() >> 1;
  return n;
}

// The fixed seed gives the same batch at every run. a may be 0 or share a factor with n; gp then
// prints "aucune", the text modarith must give too.
Questions inverses(int count) {
  std::mt19937_64 rng(20261225);
  Questions q{"", "default(colors,\"no\");\n"};
  for (int i = 0; i < count; ++i) {
    const std::uint64_t n = below_2_63(rng), a = rng() % n;
    const std::string as = std::to_string(a), ns = std::to_string(n);
    q.queries += as + ' ' + ns + '\n';
    q.script += "print(if(gcd(" + as + "," + ns + ")==1,lift(Mod(" + as + "," + ns +
                ")^-1),\"aucune\"));\n";
  }
  return q;
}

// Three moduli of 21 bits, whose lcm stays below 2^63.
Questions systems(int count) {
  std::mt19937_64 rng(3 * 21);
  Questions q{"", "default(colors,\"no\");\n"};
  for (int i = 0; i < count; ++i) {
    std::string line, mods;
    for (int k = 0; k < 3; ++k) {
      // The shift leaves 20 bits, so n runs from 2 to 2^20 + 1 and the product of three stays
      // below 2^61. The moduli need not be coprime.
      const std::uint64_t n = 2 + (rng() >> 44) % ((1u << 21) - 2), a = rng() % n;
      const std::string as = std::to_string(a), ns = std::to_string(n);
      line += (k ? " " : "") + as + ' ' + ns;
      mods += (k ? ",Mod(" : "Mod(") + as + ',' + ns + ')';
    }
    q.queries += line + '\n';
    // chinese raises an error when the congruences conflict, as 0 mod 2 with 1 mod 4, and iferr
    // turns it into "aucune". Otherwise the residue and the lcm are printed: 1 mod 2, 2 mod 3 and
    // 3 mod 4 give "11 12".
    q.script +=
        "print(iferr(my(c=chinese([" + mods + "]));Str(lift(c),\" \",c.mod),E,\"aucune\"));\n";
  }
  return q;
}

Questions verdicts(int count) {
  std::mt19937_64 rng(63);
  Questions q{"", "default(colors,\"no\");\n"};
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(below_2_63(rng));
    q.queries += n + '\n';
    q.script += "print(if(isprime(" + n + "),\"premier\",\"composé\"));\n";
  }
  return q;
}

// Random primes of the given size, drawn by gp itself (nextprime of a random number).
Questions big_primes(int count, int bits) {
  // With B bits the search starts between 2^(B-1) and 2^B - 1, so the top bit is set: B = 3 starts
  // from 4 to 7 and finds 5 or 7.
  const std::string top = std::to_string(bits - 1);
  std::string draw = "default(colors,\"no\");setrand(256);\n";
  for (int i = 0; i < count; ++i)
    draw += "print(nextprime(2^" + top + "+random(2^" + top + ")));\n";
  // This drawing run is not part of the measured times; setrand fixes gp's generator, so the
  // primes repeat from run to run.
  const modarith_testing::GpRun gp = modarith_testing::run_gp_one_thread(draw);
  Questions q{"", "default(colors,\"no\");\n"};
  for (const std::string& p : gp.lines) {
    q.queries += p + '\n';
    q.script += "print(if(isprime(" + p + "),\"premier\",\"composé\"));\n";
  }
  return q;
}

}  // namespace

int main(int argc, char** argv) {
  std::string modarith;
  int queries = 100000, primes = 1000, runs = 5, bits = 256;
  // Options are read in pairs: an unknown key is skipped with its value, and a last key without a
  // value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--modarith")
      modarith = value;
    else if (key == "--queries")
      queries = std::atoi(value.c_str());
    else if (key == "--primes")
      primes = std::atoi(value.c_str());
    else if (key == "--runs")
      runs = std::atoi(value.c_str());
    else if (key == "--prime-bits")
      bits = std::atoi(value.c_str());
  }
  // At least one run is needed, since compare takes medians of the measured times.
  if (modarith.empty() || runs < 1 || bits < 3) {
    std::fprintf(stderr,
                 "usage: %s --modarith PATH [--queries N] [--primes N] [--prime-bits B] "
                 "[--runs N]\n",
                 argv[0]);
    return 2;
  }
  if (!modarith_testing::gp_available()) {
    std::fprintf(stderr, "%s\n", modarith_testing::gp_missing);
    return 2;
  }
  std::printf("modarith --batch beside one gp process, on the same questions (median of %d)\n",
              runs);
  char what[64];
  std::snprintf(what, sizeof what, "%d inverses, N < 2^63", queries);
  // The batch is built while the arguments are evaluated, before compare starts its first run.
  compare(what, modarith, "inverse", inverses(queries), runs, 1.0 / 3);
  std::snprintf(what, sizeof what, "%d systems of 3 congruences, lcm < 2^63", queries);
  compare(what, modarith, "crt", systems(queries), runs, 1.0 / 3);
  std::snprintf(what, sizeof what, "%d primality verdicts, N < 2^63", queries);
  compare(what, modarith, "isprime", verdicts(queries), runs, 1.0 / 3);
  std::snprintf(what, sizeof what, "%d random %d-bit primes proved", primes, bits);
  compare(what, modarith, "isprime", big_primes(primes, bits), runs, 1.0);
  return 0;
}
