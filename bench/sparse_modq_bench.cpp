// The kernel modulo a large prime on synthetic index-calculus matrices: each relation has −1 on
// two of the H + c columns, some 15 small exponents on base primes (the small primes most often)
// and often a large prime, with 20 % excess rows and a planted kernel vector. Prints the size
// after each stage and the time of each, medians of several runs, on one thread and on every
// core. Not a test: it measures, it does not judge. `sparse_modq_bench 5000 30000` runs those
// sizes alone.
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes = {5000, 30000, 200000};
  if (argc > 1) {
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  }
  std::printf("%u hardware threads\n", std::thread::hardware_concurrency());
  for (std::size_t columns : sizes) {
    arith64::SplitMix rng{columns};
    const unsigned bits = columns <= 10000 ? 80 : (columns <= 50000 ? 100 : 127);
    const Int q = random_prime(rng, bits);
    const std::vector<arithmp::SparseRow> rows = relations(rng, columns);
    const int runs = columns <= 10000 ? 5 : (columns <= 50000 ? 3 : 1);
    for (unsigned threads : {1u, std::thread::hardware_concurrency()}) {
      std::vector<double> filter, reduce, solve, total, cpu;
      arithmp::KernelStats stats;
      bool ok = true;
      for (int r = 0; r < runs; ++r) {
        const std::clock_t c0 = std::clock();
        const auto t0 = std::chrono::steady_clock::now();
        const arithmp::KernelResult k =
            arithmp::kernel_mod_prime(rows, columns, q, 1 + r, nullptr, threads);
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
