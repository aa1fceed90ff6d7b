// Filtering and structured Gaussian elimination before the sparse solve; see
// sparse_modq_detail.hpp.
#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <queue>
#include <utility>

#include "sparse_modq_detail.hpp"

namespace arithmp::sparse {

namespace {

bool by_column(const SparseEntry& a, const SparseEntry& b) {
  return a.column < b.column;
}

// The coefficient of column c in a row sorted by column; 0 when absent.
std::int64_t coefficient_of(const SparseRow& row, std::uint32_t c) {
  const auto it = std::lower_bound(row.begin(), row.end(), SparseEntry{c, 0}, by_column);
  return it != row.end() && it->column == c ? it->coefficient : 0;
}

// Rows alive and the weight of each column, for the singleton and clique passes.
class Filter {
 public:
  Filter(const std::vector<SparseRow>& rows, std::size_t columns)
      : rows_(rows), alive_(rows.size(), 1), weight_(columns, 0), start_(columns + 1, 0) {
    for (const SparseRow& r : rows)
      for (const SparseEntry& e : r) ++weight_[e.column];
    for (std::size_t c = 0; c < columns; ++c) start_[c + 1] = start_[c] + weight_[c];
    row_of_.resize(start_[columns]);
    std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (const SparseEntry& e : rows[i])
        row_of_[next[e.column]++] = static_cast<std::uint32_t>(i);
    alive_rows_ = rows.size();
    for (std::uint32_t w : weight_) used_ += w > 0;
  }

  void remove(std::size_t i) {
    alive_[i] = 0;
    --alive_rows_;
    for (const SparseEntry& e : rows_[i])
      if (--weight_[e.column] == 0) --used_;
  }

  // Singleton columns with their rows, until none is left (each removal may make another).
  void singletons() {
    std::vector<std::uint32_t> stack;
    for (std::size_t c = 0; c < weight_.size(); ++c)
      if (weight_[c] == 1) stack.push_back(static_cast<std::uint32_t>(c));
    while (!stack.empty()) {
      const std::uint32_t c = stack.back();
      stack.pop_back();
      if (weight_[c] != 1) continue;
      for (std::size_t k = start_[c]; k < start_[c + 1]; ++k) {
        const std::uint32_t i = row_of_[k];
        if (!alive_[i]) continue;
        remove(i);
        for (const SparseEntry& e : rows_[i])
          if (weight_[e.column] == 1) stack.push_back(e.column);
        break;
      }
    }
  }

  std::ptrdiff_t excess() const {
    return static_cast<std::ptrdiff_t>(alive_rows_) - static_cast<std::ptrdiff_t>(used_);
  }

  // The `count` largest clusters of rows linked by columns of weight 2 (most rows first, then
  // most entries, then the earliest row), removed. Each costs at most 1 of excess. False when
  // no row is left.
  bool cliques(std::size_t count) {
    std::vector<std::uint32_t> parent(rows_.size());
    std::iota(parent.begin(), parent.end(), 0u);
    const auto find = [&](std::uint32_t i) {
      while (parent[i] != i) i = parent[i] = parent[parent[i]];
      return i;
    };
    for (std::size_t c = 0; c < weight_.size(); ++c) {
      if (weight_[c] != 2) continue;
      std::uint32_t ends[2], n = 0;
      for (std::size_t k = start_[c]; k < start_[c + 1] && n < 2; ++k)
        if (alive_[row_of_[k]]) ends[n++] = row_of_[k];
      const std::uint32_t a = find(ends[0]), b = find(ends[1]);
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
    struct Cluster {
      std::size_t rows = 0, weight = 0;
    };
    std::vector<Cluster> cluster(rows_.size());
    std::vector<std::uint32_t> roots;
    for (std::uint32_t i = 0; i < rows_.size(); ++i) {
      if (!alive_[i]) continue;
      const std::uint32_t r = find(i);
      if (cluster[r].rows == 0) roots.push_back(r);
      ++cluster[r].rows;
      cluster[r].weight += rows_[i].size();
    }
    if (roots.empty()) return false;
    count = std::min(count, roots.size());
    std::partial_sort(roots.begin(), roots.begin() + static_cast<std::ptrdiff_t>(count),
                      roots.end(), [&](std::uint32_t a, std::uint32_t b) {
                        if (cluster[a].rows != cluster[b].rows)
                          return cluster[a].rows > cluster[b].rows;
                        if (cluster[a].weight != cluster[b].weight)
                          return cluster[a].weight > cluster[b].weight;
                        return a < b;
                      });
    std::vector<std::uint8_t> doomed(rows_.size(), 0);
    for (std::size_t k = 0; k < count; ++k) doomed[roots[k]] = 1;
    for (std::uint32_t i = 0; i < rows_.size(); ++i)
      if (alive_[i] && doomed[find(i)]) remove(i);
    return true;
  }

  std::vector<std::uint32_t> kept() const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < rows_.size(); ++i)
      if (alive_[i]) out.push_back(i);
    return out;
  }

 private:
  const std::vector<SparseRow>& rows_;
  std::vector<std::uint8_t> alive_;
  std::vector<std::uint32_t> weight_;
  std::vector<std::size_t> start_;     // rows of column c: row_of_[start_[c] .. start_[c+1])
  std::vector<std::uint32_t> row_of_;  // every row that ever held the column, dead or alive
  std::size_t alive_rows_ = 0, used_ = 0;
};

}  // namespace

std::vector<std::uint32_t> filter_rows(const std::vector<SparseRow>& rows, std::size_t columns,
                                       std::size_t excess) {
  // A repeated relation says nothing new but would count as excess.
  std::vector<SparseRow> sorted(rows);
  for (SparseRow& r : sorted) std::sort(r.begin(), r.end(), by_column);
  std::vector<std::uint32_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0u);
  const auto less = [&](std::uint32_t a, std::uint32_t b) {
    const SparseRow &x = sorted[a], &y = sorted[b];
    if (x.size() != y.size()) return x.size() < y.size();
    for (std::size_t k = 0; k < x.size(); ++k) {
      if (x[k].column != y[k].column) return x[k].column < y[k].column;
      if (x[k].coefficient != y[k].coefficient) return x[k].coefficient < y[k].coefficient;
    }
    return a < b;
  };
  std::sort(order.begin(), order.end(), less);
  const auto same = [&](std::uint32_t a, std::uint32_t b) {
    return std::equal(sorted[a].begin(), sorted[a].end(), sorted[b].begin(), sorted[b].end(),
                      [](const SparseEntry& x, const SparseEntry& y) {
                        return x.column == y.column && x.coefficient == y.coefficient;
                      });
  };
  std::vector<std::uint32_t> origin;
  for (std::size_t k = 0; k < order.size(); ++k)
    if (k == 0 || !same(order[k - 1], order[k])) origin.push_back(order[k]);
  std::sort(origin.begin(), origin.end());
  std::vector<SparseRow> unique;
  unique.reserve(origin.size());
  for (std::uint32_t i : origin) unique.push_back(std::move(sorted[i]));

  Filter f(unique, columns);
  f.singletons();
  while (f.excess() > static_cast<std::ptrdiff_t>(excess)) {
    if (!f.cliques(static_cast<std::size_t>(f.excess()) - excess)) break;
    f.singletons();
  }
  std::vector<std::uint32_t> kept = f.kept();
  for (std::uint32_t& i : kept) i = origin[i];
  return kept;
}

namespace {

// Coefficients of merged rows stay below this, so that a row's products fit the solver's
// accumulators however long it grows.
constexpr std::int64_t kCoefficientBound = std::int64_t{1} << 24;
// Columns heavier than this are never eliminated: their merges would fill too much.
constexpr std::uint32_t kMaxPivotWeight = 48;

// The cost of a sparse solve on n columns, m rows and w entries: n iterations, each two
// products with the matrix (cheap terms, small coefficients) and a few full products per row
// and column.
double solve_cost(std::size_t n, std::size_t m, std::size_t w) {
  return static_cast<double>(n) *
         (6.0 * static_cast<double>(w) + 8.0 * static_cast<double>(m + 7 * n));
}

}  // namespace

Reduced reduce(std::vector<SparseRow> rows, std::size_t columns) {
  Reduced out;
  for (SparseRow& r : rows) std::sort(r.begin(), r.end(), by_column);
  std::vector<std::uint8_t> alive(rows.size(), 1), eliminated(columns, 0);
  std::vector<std::uint32_t> weight(columns, 0);
  std::vector<std::vector<std::uint32_t>> holders(columns);  // may hold stale rows
  std::size_t total = 0;
  for (std::uint32_t i = 0; i < rows.size(); ++i)
    for (const SparseEntry& e : rows[i]) {
      ++weight[e.column];
      holders[e.column].push_back(i);
      ++total;
    }
  using Item = std::pair<std::uint32_t, std::uint32_t>;  // (weight, column)
  std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
  std::size_t n = 0, m = rows.size();
  for (std::uint32_t c = 0; c < columns; ++c) {
    n += weight[c] > 0;
    if (weight[c] > 0 && weight[c] <= kMaxPivotWeight) queue.push({weight[c], c});
  }
  double best = solve_cost(n, m, total);
  std::vector<std::uint32_t> live;
  std::vector<SparseRow> merged;
  SparseRow buffer;
  while (!queue.empty()) {
    const auto [w, c] = queue.top();
    queue.pop();
    if (eliminated[c] || weight[c] != w) continue;
    live.clear();
    for (std::uint32_t i : holders[c])
      if (alive[i] && coefficient_of(rows[i], c) != 0) live.push_back(i);
    std::sort(live.begin(), live.end());
    live.erase(std::unique(live.begin(), live.end()), live.end());
    holders[c] = live;
    // The lightest row (the earliest among equals) is the pivot.
    const std::uint32_t p = *std::min_element(live.begin(), live.end(), [&](auto a, auto b) {
      return rows[a].size() != rows[b].size() ? rows[a].size() < rows[b].size() : a < b;
    });
    const std::int64_t a = coefficient_of(rows[p], c);
    merged.clear();
    bool fits = true;
    for (std::uint32_t i : live) {
      if (i == p) continue;
      // (a/g)·row_i − (b/g)·pivot: an integer combination without column c, the same kernel.
      const std::int64_t b = coefficient_of(rows[i], c);
      const std::int64_t g = std::gcd(a, b), s = a / g, t = b / g;
      buffer.clear();
      const SparseRow &x = rows[i], &y = rows[p];
      std::size_t u = 0, v = 0;
      while (fits && (u < x.size() || v < y.size())) {
        std::uint32_t col;
        std::int64_t value;
        if (v == y.size() || (u < x.size() && x[u].column < y[v].column)) {
          col = x[u].column, value = s * x[u++].coefficient;
        } else if (u == x.size() || y[v].column < x[u].column) {
          col = y[v].column, value = -t * y[v++].coefficient;
        } else {
          col = x[u].column, value = s * x[u++].coefficient - t * y[v++].coefficient;
        }
        if (value == 0) continue;
        if (std::llabs(value) >= kCoefficientBound) fits = false;
        buffer.push_back({col, static_cast<std::int32_t>(value)});
      }
      if (!fits) break;
      merged.push_back(buffer);
    }
    if (!fits) continue;  // c stays; its weight changes will bring it back if ever
    std::size_t added = 0, gone = 0;
    std::size_t k = 0;
    for (std::uint32_t i : live) {
      if (i == p) continue;
      for (const SparseEntry& e : rows[i]) --weight[e.column];
      gone += rows[i].size();
      rows[i] = std::move(merged[k++]);
      added += rows[i].size();
      for (const SparseEntry& e : rows[i]) {
        ++weight[e.column];
        holders[e.column].push_back(i);
      }
      if (rows[i].empty()) alive[i] = 0, --m;
    }
    for (const SparseEntry& e : rows[p]) --weight[e.column];
    gone += rows[p].size();
    alive[p] = 0, --m;
    eliminated[c] = 1, --n;
    out.pivot_column.push_back(c);
    out.pivot_row.push_back(std::move(rows[p]));
    total = total + added - gone;
    // Columns that lost all their entries drop out of the count (and of the solve).
    for (const SparseEntry& e : out.pivot_row.back()) {
      if (eliminated[e.column]) continue;
      if (weight[e.column] == 0)
        eliminated[e.column] = 2, --n;
      else if (weight[e.column] <= kMaxPivotWeight)
        queue.push({weight[e.column], e.column});
    }
    for (std::uint32_t i : live)
      if (i != p)
        for (const SparseEntry& e : rows[i])
          if (weight[e.column] <= kMaxPivotWeight) queue.push({weight[e.column], e.column});
    const double cost = solve_cost(n, m, total);
    if (cost < best) best = cost;
    if (cost > 1.05 * best) break;  // past the best: merges only fill from here on
  }
  // What remains, renumbered over the columns still in use.
  std::vector<std::uint32_t> index(columns, UINT32_MAX);
  for (std::uint32_t c = 0; c < columns; ++c)
    if (!eliminated[c] && weight[c] > 0) {
      index[c] = static_cast<std::uint32_t>(out.kept.size());
      out.kept.push_back(c);
    }
  for (std::uint32_t i = 0; i < rows.size(); ++i) {
    if (!alive[i]) continue;
    for (SparseEntry& e : rows[i]) e.column = index[e.column];
    out.rows.push_back(std::move(rows[i]));
  }
  return out;
}

void recover(const Reduced& reduced, std::vector<Int>& x, std::vector<std::uint8_t>& known,
             const Int& q) {
  Int s, inverse;
  for (std::size_t k = reduced.pivot_column.size(); k-- > 0;) {
    const std::uint32_t c = reduced.pivot_column[k];
    s = 0;
    bool fixed = true;
    std::int64_t a = 0;
    for (const SparseEntry& e : reduced.pivot_row[k]) {
      if (e.column == c) {
        a = e.coefficient;
        continue;
      }
      if (!known[e.column]) fixed = false;
      if (e.coefficient > 0)
        mpz_addmul_ui(s.get_mpz_t(), x[e.column].get_mpz_t(),
                      static_cast<unsigned long>(e.coefficient));
      else
        mpz_submul_ui(s.get_mpz_t(), x[e.column].get_mpz_t(),
                      static_cast<unsigned long>(-std::int64_t{e.coefficient}));
    }
    known[c] = fixed;
    // a·x_c + s ≡ 0.
    inverse = static_cast<long>(-a);
    mpz_invert(inverse.get_mpz_t(), inverse.get_mpz_t(), q.get_mpz_t());
    mpz_mul(s.get_mpz_t(), s.get_mpz_t(), inverse.get_mpz_t());
    mpz_mod(x[c].get_mpz_t(), s.get_mpz_t(), q.get_mpz_t());
  }
}

}  // namespace arithmp::sparse
