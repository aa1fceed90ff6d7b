// The kernel modulo a large prime on synthetic index-calculus matrices: each relation has −1 on
// two of the H + c columns, some 15 small exponents on base primes (the small primes most often)
// and often a large prime, with 20 % excess rows and a planted kernel vector. Prints the size
// after each stage and the time of each, medians of several runs, on one thread and on every
// core. Not a test: it measures, it does not judge. `sparse_modq_bench 5000 30000` runs those
// sizes alone, `--cores` on every core only, `--threads 4` on 4; `sparse_modq_bench crossover`
// times dense elimination beside Lanczos on small systems.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "arith64/split_mix.hpp"
#include "arithmp/sparse_modq.hpp"
#include "sparse_modq_detail.hpp"

namespace {

using arithmp::Int;

// 2^bits − c, prime (checked by gp's isprime).
Int prime_of(unsigned bits) {
  return (Int(1) << bits) - (bits == 80 ? 65 : bits == 100 ? 15 : 1);
}

// Columns: base primes, then H + c, then large primes. The planted logarithms are small integers,
// so that relations with small exponents can hold over Z: x_{c1} + x_{c2} = Σ e_p·x_p, the
// remainder put on a base prime of logarithm 1.
std::vector<arithmp::SparseRow> relations(arith64::SplitMix& rng, std::size_t columns) {
  const std::size_t base = columns * 35 / 100, sums = columns * 35 / 100,
                    large = columns - base - sums;
  std::vector<std::int64_t> x(columns);
  for (std::size_t j = 0; j < columns; ++j)
    x[j] = j < base ? (j % 4 == 0 ? 1 : 1 + static_cast<std::int64_t>(rng.below(3)))
                    : (j < base + sums ? 30 + static_cast<std::int64_t>(rng.below(30))
                                       : 1 + static_cast<std::int64_t>(rng.below(3)));
  std::vector<arithmp::SparseRow> rows;
  const double log_base = std::log(static_cast<double>(base));
  while (rows.size() < columns + columns / 5) {
    std::map<std::uint32_t, std::int64_t> row;
    const auto c1 = static_cast<std::uint32_t>(base + rng.below(sums));
    auto c2 = static_cast<std::uint32_t>(base + rng.below(sums));
    if (c2 == c1) continue;
    row[c1] = -1, row[c2] = -1;
    std::int64_t target = x[c1] + x[c2];
    if (rng.below(2)) {
      const auto l = static_cast<std::uint32_t>(base + sums + rng.below(large));
      row[l] += 1, target -= x[l];
    }
    const unsigned terms = 10 + static_cast<unsigned>(rng.below(10));
    for (unsigned t = 0; t < terms && target > 0; ++t) {
      // A prime's index about log-uniform: the small primes divide more often.
      const double u = static_cast<double>(rng.below(1u << 30)) / (1u << 30);
      const auto p = static_cast<std::uint32_t>(
          std::min<double>(static_cast<double>(base) - 1, std::exp(u * log_base) - 1));
      const std::int64_t e = 1 + static_cast<std::int64_t>(rng.below(2));
      if (e * x[p] > target) continue;
      row[p] += e, target -= e * x[p];
    }
    if (target > 0) row[4 * static_cast<std::uint32_t>(rng.below(base / 4))] += target;
    arithmp::SparseRow r;
    for (const auto& [j, a] : row)
      if (a != 0) r.push_back({j, static_cast<std::int32_t>(a)});
    rows.push_back(std::move(r));
  }
  return rows;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The stages and every tenth of the solver's run on standard error, timed: a long run shows its
// pace before it ends.
struct Progress : arithmp::KernelSteps {
  std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
  void on_stage(const arithmp::KernelStats& s) override {
    std::fprintf(stderr, "  [%.1f s] %zu x %zu, then %zu x %zu\n", seconds_since(t0),
                 s.filtered_rows, s.filtered_columns, s.reduced_rows, s.reduced_columns);
  }
  void on_progress(std::size_t i, std::size_t of) override {
    if (i % std::max<std::size_t>(1, of / 10) < std::max<std::size_t>(1, of / 100))
      std::fprintf(stderr, "  [%.1f s] iteration %zu of about %zu\n", seconds_since(t0), i, of);
  }
};

// Dense elimination beside Lanczos on the same small systems (after structured elimination, as
// the solver sees them), to place the point where the one overtakes the other.
void crossover() {
  arith64::SplitMix rng{42};
  const Int q = prime_of(100);
  for (std::size_t columns : {100, 200, 400, 800}) {
    const arithmp::sparse::Reduced r = arithmp::sparse::reduce(relations(rng, columns), columns);
    std::vector<double> dense, lanczos;
    for (int k = 0; k < 3; ++k) {
      auto t0 = std::chrono::steady_clock::now();
      arithmp::sparse::dense_kernel(r.rows, r.kept.size(), q, 1);
      dense.push_back(seconds_since(t0));
      t0 = std::chrono::steady_clock::now();
      arithmp::sparse::lanczos_kernel(r.rows, r.kept.size(), q, 1, 1, nullptr, nullptr);
      lanczos.push_back(seconds_since(t0));
    }
    std::printf("%zu columns reduced to %zu: dense %.4f s, Lanczos %.4f s\n", columns,
                r.kept.size(), median(dense), median(lanczos));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes = {5000, 30000, 200000};
  if (argc > 1 && std::string(argv[1]) == "crossover") {
    crossover();
    return 0;
  }
  std::vector<unsigned> thread_counts = {1, std::thread::hardware_concurrency()};
  std::vector<std::size_t> asked;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--cores")
      thread_counts = {std::thread::hardware_concurrency()};
    else if (std::string(argv[i]) == "--threads" && i + 1 < argc)
      thread_counts = {static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10))};
    else
      asked.push_back(std::strtoul(argv[i], nullptr, 10));
  }
  if (!asked.empty()) sizes = asked;
  std::printf("%u hardware threads\n", std::thread::hardware_concurrency());
  for (std::size_t columns : sizes) {
    arith64::SplitMix rng{columns};
    const unsigned bits = columns <= 10000 ? 80 : (columns <= 50000 ? 100 : 127);
    const Int q = prime_of(bits);
    const std::vector<arithmp::SparseRow> rows = relations(rng, columns);
    const int runs = columns <= 10000 ? 5 : (columns <= 50000 ? 3 : 1);
    for (unsigned threads : thread_counts) {
      std::vector<double> filter, reduce, solve, total, cpu;
      arithmp::KernelStats stats;
      bool ok = true;
      for (int r = 0; r < runs; ++r) {
        Progress progress;
        const std::clock_t c0 = std::clock();
        const auto t0 = std::chrono::steady_clock::now();
        const arithmp::KernelResult k =
            arithmp::kernel_mod_prime(rows, columns, q, 1 + r, &progress, threads);
        total.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC);
        ok = ok && k.found;
        stats = k.stats;
        filter.push_back(stats.filter_seconds);
        reduce.push_back(stats.reduce_seconds);
        solve.push_back(stats.solve_seconds);
      }
      std::printf(
          "%zu columns, q of %u bits: %zu x %zu (weight %zu) -> filtered %zu x %zu (%zu) -> "
          "reduced %zu x %zu (%zu); %s, %zu iterations%s\n",
          columns, bits, stats.rows, stats.columns, stats.weight, stats.filtered_rows,
          stats.filtered_columns, stats.filtered_weight, stats.reduced_rows, stats.reduced_columns,
          stats.reduced_weight, stats.solver.c_str(), stats.iterations, ok ? "" : " (NOT FOUND)");
      std::printf(
          "  %u thread(s), medians of %d: filter %.3f s, reduce %.3f s, solve %.3f s, total %.3f "
          "s (processor %.3f s)\n",
          threads, runs, median(filter), median(reduce), median(solve), median(total), median(cpu));
      std::fflush(stdout);
    }
  }
  return 0;
}
