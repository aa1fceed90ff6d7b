// Structured elimination on sparse rows, the dense rest by Gaussian elimination, then
// back-substitution, all modulo the prime q; see arith64/sparse_linear.hpp.
#include "arith64/sparse_linear.hpp"

#include <algorithm>

namespace arith64 {

namespace {

using Row =
    std::vector<SparseTerm>;  // columns in decreasing order, coefficients in Montgomery form

struct Pivot {
  std::uint32_t column;
  Row row;  // leading coefficient 1, then columns below `column`
  u64 rhs;
};

// The inverse of the form x != 0 (Fermat: x^(q-2)).
u64 inverse(const Montgomery& m, u64 x) {
  return m.pow(x, m.modulus() - 2);
}

// Rows in decreasing column order, duplicates added up, zeros dropped.
Row normalised(const SparseEquation& e, const Montgomery& m) {
  Row row;
  row.reserve(e.terms.size());
  for (const SparseTerm& t : e.terms) row.push_back({t.column, m.to(t.coefficient)});
  std::sort(row.begin(), row.end(),
            [](const SparseTerm& a, const SparseTerm& b) { return a.column > b.column; });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (kept > 0 && row[kept - 1].column == row[i].column) {
      row[kept - 1].coefficient = m.add(row[kept - 1].coefficient, row[i].coefficient);
    } else {
      row[kept++] = row[i];
    }
  }
  row.resize(kept);
  std::erase_if(row, [](const SparseTerm& t) { return t.coefficient == 0; });
  return row;
}

}  // namespace

LinearSolution solve_mod_prime(const std::vector<SparseEquation>& equations, std::size_t columns,
                               u64 q, std::size_t dense_from) {
  const Montgomery m(q);
  LinearSolution solution;
  EliminationStats& stats = solution.stats;
  stats.rows = equations.size();
  stats.columns = columns;
  solution.value.assign(columns, 0);
  solution.known.assign(columns, 0);

  std::vector<Row> rows;
  std::vector<u64> rhs;
  rows.reserve(equations.size());
  for (const SparseEquation& e : equations) {
    rows.push_back(normalised(e, m));
    rhs.push_back(m.to(e.rhs));
    stats.weight += e.terms.size();
  }
  std::vector<std::vector<std::uint32_t>> rows_with(columns);
  for (std::uint32_t r = 0; r < rows.size(); ++r) {
    for (const SparseTerm& t : rows[r]) rows_with[t.column].push_back(r);
  }

  // Sparse phase: column j is eliminated once every higher column is, so a row holding j has it
  // as its leading term, and the pivot row only brings columns below j into the rows it reduces.
  std::vector<std::uint8_t> active(rows.size(), 1);
  std::vector<std::uint32_t> stamp(rows.size(), 0);
  std::vector<Pivot> pivots;
  std::vector<std::uint8_t> free_column(columns, 0);
  std::vector<std::uint32_t> candidates;
  Row merged;
  std::size_t j = columns;
  while (j > 0) {
    const std::size_t c = j - 1;
    candidates.clear();
    for (std::uint32_t r : rows_with[c]) {
      if (!active[r] || stamp[r] == c + 1 || rows[r].empty() || rows[r].front().column != c)
        continue;
      stamp[r] = static_cast<std::uint32_t>(c + 1);
      candidates.push_back(r);
    }
    if (candidates.empty()) {
      free_column[c] = 1;
      --j;
      continue;
    }
    std::uint32_t best = candidates.front();
    for (std::uint32_t r : candidates) {
      if (rows[r].size() < rows[best].size()) best = r;
    }
    // Dense from here: the rows left are so full that sparse rows only cost more.
    if (dense_from != 0 ? j <= dense_from : (j <= 48 || 6 * (rows[best].size() - 1) > j)) break;

    Pivot pivot{static_cast<std::uint32_t>(c), std::move(rows[best]), rhs[best]};
    active[best] = 0;
    const u64 inv = inverse(m, pivot.row.front().coefficient);
    for (SparseTerm& t : pivot.row) t.coefficient = m.mul(t.coefficient, inv);
    pivot.rhs = m.mul(pivot.rhs, inv);
    for (std::uint32_t r : candidates) {
      if (r == best) continue;
      const Row& a = rows[r];
      const u64 f = a.front().coefficient;
      merged.clear();
      std::size_t ia = 1, ip = 1;
      while (ia < a.size() || ip < pivot.row.size()) {
        if (ip == pivot.row.size() || (ia < a.size() && a[ia].column > pivot.row[ip].column)) {
          merged.push_back(a[ia++]);
        } else if (ia == a.size() || pivot.row[ip].column > a[ia].column) {
          const SparseTerm& t = pivot.row[ip++];
          merged.push_back({t.column, m.sub(0, m.mul(f, t.coefficient))});
          rows_with[t.column].push_back(r);
          ++stats.fill;
        } else {
          const u64 v = m.sub(a[ia].coefficient, m.mul(f, pivot.row[ip].coefficient));
          if (v != 0) merged.push_back({a[ia].column, v});
          ++ia;
          ++ip;
        }
      }
      rows[r].swap(merged);
      rhs[r] = m.sub(rhs[r], m.mul(f, pivot.rhs));
    }
    pivots.push_back(std::move(pivot));
    --j;
  }
  stats.sparse_pivots = pivots.size();

  // Dense phase on columns 0 .. j-1; the right-hand side is column j of each dense row.
  const std::size_t width = j;
  std::vector<std::vector<u64>> dense;
  for (std::uint32_t r = 0; r < rows.size(); ++r) {
    if (!active[r]) continue;
    if (rows[r].empty() && rhs[r] == 0) {  // reduced to 0 ≡ 0 already
      ++stats.surplus_checked;
      continue;
    }
    std::vector<u64> d(width + 1, 0);
    for (const SparseTerm& t : rows[r]) d[t.column] = t.coefficient;
    d[width] = rhs[r];
    dense.push_back(std::move(d));
    std::vector<SparseTerm>().swap(rows[r]);
  }
  stats.dense_rows = dense.size();
  stats.dense_columns = width;
  std::vector<std::pair<std::size_t, std::size_t>> dense_pivots;  // (column, row)
  std::size_t next = 0;                                           // rows before next are pivot rows
  for (std::size_t col = width; col-- > 0;) {
    std::size_t found = next;
    while (found < dense.size() && dense[found][col] == 0) ++found;
    if (found == dense.size()) {
      free_column[col] = 1;
      continue;
    }
    std::swap(dense[found], dense[next]);
    std::vector<u64>& p = dense[next];
    const u64 inv = inverse(m, p[col]);
    for (std::size_t k = 0; k < col; ++k) p[k] = m.mul(p[k], inv);
    p[col] = m.one();
    p[width] = m.mul(p[width], inv);
    for (std::size_t r = next + 1; r < dense.size(); ++r) {
      std::vector<u64>& a = dense[r];
      const u64 f = a[col];
      if (f == 0) continue;
      for (std::size_t k = 0; k < col; ++k) {
        if (p[k] != 0) a[k] = m.sub(a[k], m.mul(f, p[k]));
      }
      a[col] = 0;
      a[width] = m.sub(a[width], m.mul(f, p[width]));
    }
    dense_pivots.emplace_back(col, next);
    ++next;
  }
  for (std::size_t r = next; r < dense.size(); ++r) {
    ++stats.surplus_checked;
    if (dense[r][width] != 0) stats.consistent = false;
  }
  stats.rank = pivots.size() + dense_pivots.size();

  // Back-substitution, lowest pivot column first (every other column of a pivot row is lower),
  // with x already holding the free columns' values; homogeneous: right-hand sides taken as 0.
  std::vector<std::uint8_t> in_pivot_row(columns, 0);
  const auto substitute = [&](std::vector<u64>& x, bool homogeneous) {
    for (std::size_t i = dense_pivots.size(); i-- > 0;) {
      const auto [col, r] = dense_pivots[i];
      const std::vector<u64>& p = dense[r];
      u64 v = homogeneous ? 0 : p[width];
      for (std::size_t k = 0; k < col; ++k) {
        if (p[k] == 0) continue;
        in_pivot_row[k] = 1;
        v = m.sub(v, m.mul(p[k], x[k]));
      }
      x[col] = v;
    }
    for (std::size_t i = pivots.size(); i-- > 0;) {
      const Pivot& p = pivots[i];
      u64 v = homogeneous ? 0 : p.rhs;
      for (std::size_t k = 1; k < p.row.size(); ++k) {
        in_pivot_row[p.row[k].column] = 1;
        v = m.sub(v, m.mul(p.row[k].coefficient, x[p.row[k].column]));
      }
      x[p.column] = v;
    }
  };
  // One solution, with every free column 0.
  std::vector<u64> x(columns, 0);  // Montgomery forms
  substitute(x, false);
  for (std::size_t c = 0; c < columns; ++c) solution.known[c] = !free_column[c];
  // The solutions differ by the null space, spanned by one vector per free column (that column
  // 1, the other free ones 0). A free column in no pivot row spans only itself; every other one
  // makes unknown each column where its vector is not 0.
  std::vector<u64> null(columns);
  for (std::size_t f = 0; f < columns; ++f) {
    if (!free_column[f] || !in_pivot_row[f]) continue;
    std::fill(null.begin(), null.end(), 0);
    null[f] = m.one();
    substitute(null, true);
    for (std::size_t c = 0; c < columns; ++c) {
      if (null[c] != 0) solution.known[c] = 0;
    }
  }
  for (std::size_t c = 0; c < columns; ++c) {
    solution.value[c] = solution.known[c] ? m.from(x[c]) : 0;
    stats.undetermined += !solution.known[c];
  }
  return solution;
}

}  // namespace arith64
