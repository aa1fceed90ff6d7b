// Primitive roots and discrete logarithms: `modarith <command> --batch` beside one gp process
// on the same questions, both timed in the same run; prints both times and their ratio, and
// checks that the answers agree.
//
//   roots_bench --modarith <path> [--roots 10000] [--logs 20] [--smooth 2000] [--repeat 3]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "arith64/factor.hpp"
#include "arith64/prime.hpp"
#include "gp_script.hpp"
#include "process.hpp"

namespace {

using arith64::u64;

std::mt19937_64 rng(20260101);

u64 random_bits(int bits) {
  return (rng() >> (64 - bits)) | (u64{1} << (bits - 1));
}

u64 random_prime(int bits) {
  for (;;) {
    const u64 x = random_bits(bits) | 1;
    if (arith64::is_prime(x)) return x;
  }
}

struct Run {
  double seconds = 0;
  std::vector<std::string> lines;
};

// Runs `modarith <command> --batch` with input on standard input; the time of the whole process.
Run run(const std::string& modarith, const std::string& command, const std::string& input) {
  modarith_testing::RunOptions options;
  options.args = {command, "--batch"};
  options.input = input;
  options.timeout = std::chrono::seconds(0);
  const modarith_testing::RunResult r = modarith_testing::run_program(modarith, options);
  if (r.exit_code != 0)
    std::fprintf(stderr, "roots_bench: « %s %s --batch » a échoué\n", modarith.c_str(),
                 command.c_str());
  return {r.seconds, modarith_testing::lines_of(r.out)};
}

// The script in one gp process; the time of the whole process.
Run run_gp(const std::string& script) {
  modarith_testing::GpRun gp = modarith_testing::run_gp_one_thread(script);
  if (!gp.ok) std::fprintf(stderr, "roots_bench: « gp » a échoué\n");
  return {gp.seconds, std::move(gp.lines)};
}

// The runs alternate between the two systems; each keeps its fastest, the least disturbed by
// whatever else the machine is doing.
int repeats = 3;

std::pair<Run, Run> best_of(const std::string& modarith, const std::string& command,
                            const std::string& ours_input, const std::string& gp_input) {
  Run ours, gp;
  for (int i = 0; i < repeats; ++i) {
    Run a = run(modarith, command, ours_input);
    Run b = run_gp(gp_input);
    if (i == 0 || a.seconds < ours.seconds) ours = std::move(a);
    if (i == 0 || b.seconds < gp.seconds) gp = std::move(b);
  }
  return {ours, gp};
}

// Compares the two lists of answers and prints the times.
void report(const char* what, std::size_t count, const Run& ours, const Run& gp, double gp_start,
            double target) {
  std::size_t differ = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string a = i < ours.lines.size() ? ours.lines[i] : "?";
    const std::string b = i < gp.lines.size() ? gp.lines[i] : "?";
    if (a != b) {
      if (differ < 5)
        std::printf("  différence %zu : modarith %s, gp %s\n", i, a.c_str(), b.c_str());
      ++differ;
    }
  }
  const double gp_work = gp.seconds - gp_start;
  std::printf("%s (%zu)\n", what, count);
  std::printf("  modarith --batch : %8.3f s  (%.2f µs chacun)\n", ours.seconds,
              ours.seconds / static_cast<double>(count) * 1e6);
  std::printf("  gp               : %8.3f s  (dont %.3f s de démarrage)\n", gp.seconds, gp_start);
  std::printf("  rapport modarith / gp : %.3f (hors démarrage de gp : %.3f), objectif ≤ %.3f\n",
              ours.seconds / gp.seconds, ours.seconds / gp_work, target);
  std::printf("  réponses différentes : %zu\n\n", differ);
}

}  // namespace

int main(int argc, char** argv) {
  std::string modarith;
  std::size_t roots = 10000, logs = 20, smooth = 2000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--modarith") modarith = argv[i + 1];
    if (option == "--roots") roots = std::strtoull(argv[i + 1], nullptr, 10);
    if (option == "--logs") logs = std::strtoull(argv[i + 1], nullptr, 10);
    if (option == "--smooth") smooth = std::strtoull(argv[i + 1], nullptr, 10);
    if (option == "--repeat") repeats = std::atoi(argv[i + 1]) > 0 ? std::atoi(argv[i + 1]) : 1;
  }
  if (modarith.empty()) {
    std::fprintf(stderr,
                 "usage : roots_bench --modarith <chemin> [--roots N] [--logs N] [--smooth N] "
                 "[--repeat N]\n");
    return 2;
  }
  if (!modarith_testing::gp_available()) {
    std::fprintf(stderr, "roots_bench : %s\n", modarith_testing::gp_missing);
    return 2;
  }
  double gp_start = 1e9;
  for (int i = 0; i < 5; ++i) gp_start = std::min(gp_start, run_gp("print(1);\n").seconds);

  // The smallest primitive root of random 62-bit primes.
  {
    std::ostringstream in, script;
    for (std::size_t i = 0; i < roots; ++i) {
      const u64 p = random_prime(62);
      in << p << '\n';
      script << "print(lift(znprimroot(" << p << ")));\n";
    }
    const auto [ours, gp] = best_of(modarith, "primroot", in.str(), script.str());
    report("plus petite racine primitive de premiers de 62 bits", roots, ours, gp, gp_start, 0.2);
  }

  // Logarithms modulo 60-bit primes p = 2·q·r + 1 with q a prime near 2^40.
  auto logs_bench = [&](const char* what, std::size_t count, auto make_prime, double target) {
    std::ostringstream in, script;
    for (std::size_t i = 0; i < count; ++i) {
      const u64 p = make_prime();
      const u64 g = 2 + rng() % (p - 3);
      const u64 h = 2 + rng() % (p - 3);
      in << g << ' ' << h << ' ' << p << '\n';
      script << "my(x=znlog(Mod(" << h << "," << p << "),Mod(" << g << "," << p
             << ")));print(if(x==[],\"aucune\",x));\n";
    }
    const auto [ours, gp] = best_of(modarith, "dlog", in.str(), script.str());
    report(what, count, ours, gp, gp_start, target);
  };
  logs_bench(
      "logarithmes modulo des premiers de 60 bits, p − 1 avec un facteur premier près de 2^40",
      logs,
      [] {
        for (;;) {
          u64 big = random_bits(40) | 1;
          while (!arith64::is_prime(big)) big += 2;
          const u64 r = random_bits(19);
          const u64 p = 2 * big * r + 1;
          if (p >> 59 == 1 && arith64::is_prime(p)) return p;
        }
      },
      0.2);
  logs_bench(
      "logarithmes modulo des premiers de 60 bits, p − 1 friable (facteurs < 2^16)", smooth,
      [] {
        for (;;) {
          u64 m = 2;
          while (m < (u64{1} << 59)) {
            const u64 f = 2 + rng() % 65534;
            if (m > ((u64{1} << 60) - 1) / f) break;
            m *= f;
          }
          if (m >> 59 == 1 && arith64::is_prime(m + 1)) return m + 1;
        }
      },
      1.0 / 3);
  return 0;
}
