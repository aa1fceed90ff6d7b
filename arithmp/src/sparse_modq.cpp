// The kernel of a sparse matrix modulo a prime; see arithmp/sparse_modq.hpp.
#include "arithmp/sparse_modq.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "arith64/split_mix.hpp"
#include "sparse_modq_detail.hpp"

namespace arithmp {

namespace sparse {

namespace {

// A random residue in 1 .. q-1.
Int random_unit(arith64::SplitMix& rng, const Int& q) {
  for (;;) {
    Int x = 0;
    const std::size_t limbs = (bit_length(q) + 63) / 64 + 1;
    for (std::size_t i = 0; i < limbs; ++i) x = (x << 64) + from_u64(rng.next());
    x %= q;
    if (x != 0) return x;
  }
}

}  // namespace

std::optional<std::vector<Int>> dense_kernel(const std::vector<SparseRow>& rows,
                                             std::size_t columns, const Int& q,
                                             std::uint64_t seed) {
  // pivot[j]: the echelon row whose first non-zero entry, 1, is in column j; rows kept dense
  // from that column on.
  std::vector<std::vector<Int>> pivot(columns);
  std::vector<Int> row(columns);
  Int c;
  for (const SparseRow& r : rows) {
    for (Int& v : row) v = 0;
    for (const SparseEntry& e : r)
      if (e.column < columns) row[e.column] = e.coefficient;
    for (std::size_t j = 0; j < columns; ++j) {
      mpz_mod(row[j].get_mpz_t(), row[j].get_mpz_t(), q.get_mpz_t());
      if (row[j] == 0) continue;
      const std::vector<Int>& p = pivot[j];
      if (p.empty()) {
        // A new pivot: scaled so that it leads with 1, reduced, kept from column j on.
        mpz_invert(c.get_mpz_t(), row[j].get_mpz_t(), q.get_mpz_t());
        std::vector<Int> kept(columns - j);
        kept[0] = 1;
        for (std::size_t k = j + 1; k < columns; ++k) {
          if (row[k] == 0) continue;
          mpz_mul(kept[k - j].get_mpz_t(), row[k].get_mpz_t(), c.get_mpz_t());
          mpz_mod(kept[k - j].get_mpz_t(), kept[k - j].get_mpz_t(), q.get_mpz_t());
        }
        pivot[j] = std::move(kept);
        break;
      }
      // Entries grow unreduced until their own column comes: one reduction each.
      c = row[j];
      for (std::size_t k = j + 1; k < columns; ++k)
        if (p[k - j] != 0) mpz_submul(row[k].get_mpz_t(), c.get_mpz_t(), p[k - j].get_mpz_t());
    }
  }
  arith64::SplitMix rng{seed};
  std::vector<Int> x(columns);
  bool free = false;
  for (std::size_t j = columns; j-- > 0;) {
    const std::vector<Int>& p = pivot[j];
    if (p.empty()) {
      x[j] = random_unit(rng, q);
      free = true;
      continue;
    }
    c = 0;
    for (std::size_t k = j + 1; k < columns; ++k)
      if (p[k - j] != 0) mpz_addmul(c.get_mpz_t(), p[k - j].get_mpz_t(), x[k].get_mpz_t());
    mpz_neg(c.get_mpz_t(), c.get_mpz_t());
    mpz_mod(x[j].get_mpz_t(), c.get_mpz_t(), q.get_mpz_t());
  }
  if (!free) return std::nullopt;
  return x;
}

bool annihilates(const std::vector<SparseRow>& rows, const std::vector<Int>& x, const Int& q) {
  Int s;
  for (const SparseRow& r : rows) {
    s = 0;
    for (const SparseEntry& e : r) {
      if (e.column >= x.size()) return false;
      if (e.coefficient >= 0)
        mpz_addmul_ui(s.get_mpz_t(), x[e.column].get_mpz_t(),
                      static_cast<unsigned long>(e.coefficient));
      else
        mpz_submul_ui(s.get_mpz_t(), x[e.column].get_mpz_t(),
                      static_cast<unsigned long>(-static_cast<std::int64_t>(e.coefficient)));
    }
    if (mpz_divisible_p(s.get_mpz_t(), q.get_mpz_t()) == 0) return false;
  }
  return true;
}

}  // namespace sparse

namespace {

std::size_t weight_of(const std::vector<SparseRow>& rows) {
  std::size_t w = 0;
  for (const SparseRow& r : rows) w += r.size();
  return w;
}

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

namespace {

// Below this many columns dense elimination beats the sparse solver (about 25 on index-calculus
// matrices: `sparse_modq_bench crossover`).
constexpr std::size_t kDenseColumns = 32;
// The sparse solver wants a q far above the system's size (a breakdown has odds about n/q).
constexpr std::size_t kSparseBits = 40;

// Rows renumbered over the columns they use: what a solver sees.
struct Compact {
  std::vector<SparseRow> rows;
  std::vector<std::uint32_t> column_of;
};

Compact compact(std::vector<SparseRow> rows, std::size_t columns) {
  Compact c;
  std::vector<std::uint32_t> index(columns, UINT32_MAX);
  for (SparseRow& r : rows)
    for (SparseEntry& e : r) {
      if (index[e.column] == UINT32_MAX) {
        index[e.column] = static_cast<std::uint32_t>(c.column_of.size());
        c.column_of.push_back(e.column);
      }
      e.column = index[e.column];
    }
  c.rows = std::move(rows);
  return c;
}

}  // namespace

KernelResult kernel_mod_prime(const std::vector<SparseRow>& rows, std::size_t columns, const Int& q,
                              std::uint64_t seed, KernelSteps* steps, unsigned threads) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  KernelResult result;
  KernelStats& stats = result.stats;
  stats.rows = rows.size(), stats.columns = columns, stats.weight = weight_of(rows);
  result.value.assign(columns, Int(0));
  result.known.assign(columns, 0);

  // Entries out of range or zero modulo q (only a small q has int32 multiples) are dropped, and
  // the rows they empty.
  const auto t0 = std::chrono::steady_clock::now();
  const std::size_t bits = bit_length(q);
  const std::int64_t small = bits <= 32 ? static_cast<std::int64_t>(to_u64(q)) : 0;
  std::vector<SparseRow> given;
  given.reserve(rows.size());
  for (const SparseRow& r : rows) {
    SparseRow k;
    k.reserve(r.size());
    for (const SparseEntry& e : r) {
      if (e.column >= columns) continue;
      std::int64_t a = e.coefficient;
      if (small) {
        a %= small;
        if (a == 0) continue;
        if (a > small / 2) a -= small;
        if (a < -small / 2) a += small;
      }
      k.push_back({e.column, static_cast<std::int32_t>(a)});
    }
    if (!k.empty()) given.push_back(std::move(k));
  }
  std::size_t used = 0;
  {
    std::vector<std::uint8_t> seen(columns, 0);
    for (const SparseRow& r : given)
      for (const SparseEntry& e : r) used += !seen[e.column]++;
  }
  // Enough excess that the kernel stays one-dimensional, not so much that it weighs.
  const std::size_t excess = 32 + used / 100;
  std::vector<SparseRow> filtered;
  for (std::uint32_t i : sparse::filter_rows(given, columns, excess))
    filtered.push_back(std::move(given[i]));
  Compact c = compact(filtered, columns);
  stats.filtered_rows = c.rows.size();
  stats.filtered_columns = c.column_of.size();
  stats.filtered_weight = weight_of(c.rows);
  stats.filter_seconds = since(t0);
  if (steps) steps->on_stage(stats);

  // Structured elimination needs a q with no int32 multiples: merged coefficients stay honest.
  const auto t1 = std::chrono::steady_clock::now();
  sparse::Reduced reduced;
  if (bits > 32) {
    reduced = sparse::reduce(c.rows, c.column_of.size());
  } else {
    reduced.rows = c.rows;
    for (std::uint32_t j = 0; j < c.column_of.size(); ++j) reduced.kept.push_back(j);
  }
  stats.reduced_rows = reduced.rows.size();
  stats.reduced_columns = reduced.kept.size();
  stats.reduced_weight = weight_of(reduced.rows);
  stats.reduce_seconds = since(t1);
  if (steps) steps->on_stage(stats);

  const auto t2 = std::chrono::steady_clock::now();
  const std::size_t n = reduced.kept.size();
  std::optional<std::vector<Int>> x;
  if (n > kDenseColumns && bits >= kSparseBits && bits <= 512) {
    stats.solver = "Lanczos";
    // A thread per 50000 entries at most: below, waking it costs more than it brings.
    threads =
        static_cast<unsigned>(std::min<std::size_t>(threads, 1 + stats.reduced_weight / 50000));
    // Another seed for a rare breakdown.
    for (std::uint64_t attempt = 0; attempt < 3 && !x; ++attempt)
      x = sparse::lanczos_kernel(reduced.rows, n, q, seed + attempt * 0x9E3779B97F4A7C15ULL,
                                 threads, steps, &stats.iterations);
  }
  if (!x && n > 0) {
    stats.solver = "dense";
    x = sparse::dense_kernel(reduced.rows, n, q, seed);
  }
  if (x) {
    std::vector<Int> value(c.column_of.size(), Int(0));
    std::vector<std::uint8_t> known(c.column_of.size(), 0);
    for (std::size_t j = 0; j < n; ++j)
      value[reduced.kept[j]] = (*x)[j], known[reduced.kept[j]] = 1;
    sparse::recover(reduced, value, known, q);
    bool zero = true;
    for (const Int& v : value) zero = zero && v == 0;
    if (!zero && sparse::annihilates(c.rows, value, q)) {
      for (std::size_t j = 0; j < c.column_of.size(); ++j) {
        result.value[c.column_of[j]] = std::move(value[j]);
        result.known[c.column_of[j]] = known[j];
      }
      result.found = true;
    }
  }
  stats.solve_seconds = since(t2);
  if (steps) steps->on_stage(stats);
  return result;
}

}  // namespace arithmp
