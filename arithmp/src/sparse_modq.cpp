// The kernel of a sparse matrix modulo a prime; see arithmp/sparse_modq.hpp.
#include "arithmp/sparse_modq.hpp"

#include <chrono>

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

KernelResult kernel_mod_prime(const std::vector<SparseRow>& rows, std::size_t columns, const Int& q,
                              std::uint64_t seed, KernelSteps* steps) {
  KernelResult result;
  KernelStats& stats = result.stats;
  stats.rows = rows.size(), stats.columns = columns, stats.weight = weight_of(rows);
  result.value.assign(columns, Int(0));
  result.known.assign(columns, 0);

  // Columns that no row refers to are left out: any value would do for them, so they are
  // unknown, and a kernel vector made of them alone would say nothing.
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::uint32_t> index(columns, UINT32_MAX), column_of;
  std::vector<SparseRow> kept;
  kept.reserve(rows.size());
  for (const SparseRow& r : rows) {
    SparseRow k;
    for (const SparseEntry& e : r) {
      if (e.column >= columns || e.coefficient % q == 0) continue;
      if (index[e.column] == UINT32_MAX) {
        index[e.column] = static_cast<std::uint32_t>(column_of.size());
        column_of.push_back(e.column);
      }
      k.push_back({index[e.column], e.coefficient});
    }
    if (!k.empty()) kept.push_back(std::move(k));
  }
  stats.filtered_rows = stats.reduced_rows = kept.size();
  stats.filtered_columns = stats.reduced_columns = column_of.size();
  stats.filtered_weight = stats.reduced_weight = weight_of(kept);
  stats.filter_seconds = since(t0);
  if (steps) steps->on_stage(stats), steps->on_stage(stats);

  const auto t1 = std::chrono::steady_clock::now();
  stats.solver = "dense";
  std::optional<std::vector<Int>> x = sparse::dense_kernel(kept, column_of.size(), q, seed);
  stats.solve_seconds = since(t1);
  if (x && sparse::annihilates(kept, *x, q)) {
    for (std::size_t j = 0; j < column_of.size(); ++j) {
      result.value[column_of[j]] = (*x)[j];
      result.known[column_of[j]] = 1;
    }
    result.found = true;
  }
  if (steps) steps->on_stage(stats);
  return result;
}

}  // namespace arithmp
