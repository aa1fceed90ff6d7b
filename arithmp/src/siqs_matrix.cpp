// Dependencies among the sieve's relations: for a small matrix Gauss–Jordan on its transpose, for
// a larger one structured elimination, then Gauss on 64-bit words.
#include "siqs_matrix.hpp"

#include <algorithm>
#include <bit>
#include <numeric>

namespace arithmp::siqs {

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

// The symmetric difference of two sorted lists.
std::vector<u32> sum(const std::vector<u32>& a, const std::vector<u32>& b) {
  std::vector<u32> out;
  out.reserve(a.size() + b.size());
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i] < b[j])
      out.push_back(a[i++]);
    else if (b[j] < a[i])
      out.push_back(b[j++]);
    else
      ++i, ++j;
  }
  out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
  out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(j), b.end());
  return out;
}

struct Row {
  std::vector<u32> columns;  // sorted
  std::vector<u32> origin;   // the input rows it sums, sorted
  bool alive = true;
};

// Merging stops making rows heavier than this: the dense part pays for every word anyway, but
// the sparse lists should stay short.
constexpr std::size_t merged_weight_cap = 96;

// Removes rows with a column of weight 1 and merges columns of weight 2 and 3 away, until
// neither applies.
void structured_elimination(std::vector<Row>& rows, std::size_t columns) {
  std::vector<u32> weight(columns);
  std::vector<std::vector<u32>> holders(columns);
  std::vector<char> touched(rows.size());
  for (bool changed = true; changed;) {
    changed = false;
    std::fill(weight.begin(), weight.end(), 0);
    for (auto& h : holders) h.clear();
    for (u32 r = 0; r < rows.size(); ++r) {
      if (!rows[r].alive) continue;
      for (u32 c : rows[r].columns) ++weight[c], holders[c].push_back(r);
    }
    for (std::size_t c = 0; c < columns; ++c)
      if (weight[c] == 1 && rows[holders[c][0]].alive)
        rows[holders[c][0]].alive = false, changed = true;
    if (changed) continue;
    std::fill(touched.begin(), touched.end(), 0);
    for (std::size_t c = 0; c < columns; ++c) {
      if (weight[c] != 2 && weight[c] != 3) continue;
      const auto& h = holders[c];
      if (std::any_of(h.begin(), h.end(), [&](u32 r) { return touched[r] != 0; })) continue;
      u32 pivot = *std::min_element(h.begin(), h.end(), [&](u32 a, u32 b) {
        return rows[a].columns.size() < rows[b].columns.size();
      });
      std::vector<std::vector<u32>> merged;
      bool fits = true;
      for (u32 r : h) {
        if (r == pivot) continue;
        merged.push_back(sum(rows[r].columns, rows[pivot].columns));
        fits = fits && merged.back().size() <= merged_weight_cap;
      }
      if (!fits) continue;
      std::size_t k = 0;
      for (u32 r : h) {
        touched[r] = 1;
        if (r == pivot) continue;
        rows[r].columns = std::move(merged[k++]);
        rows[r].origin = sum(rows[r].origin, rows[pivot].origin);
      }
      rows[pivot].alive = false;
      changed = true;
    }
  }
}

// to ^= from & mask, mask all ones or zero: no branch, since about half the rows take the sum.
void add_words(u64* __restrict to, const u64* __restrict from, u64 mask, std::size_t count) {
  for (std::size_t w = 0; w < count; ++w) to[w] ^= from[w] & mask;
}

// Up to this many columns the whole matrix, dense, costs less to eliminate than merging columns
// away first.
constexpr std::size_t dense_columns = 2048;

// The small case: rows with a column of weight 1 removed, then Gauss–Jordan on the transpose (a
// word row per column, a bit per relation). Each relation that is no column's pivot then gives a
// dependency at once: it and the pivots of the columns it has, so no history is kept.
std::vector<std::vector<u32>> dense_dependencies(const std::vector<Gf2Row>& input,
                                                 std::size_t columns, std::size_t max_dependencies,
                                                 Gf2Stats* stats, const std::atomic<bool>* stop) {
  std::vector<char> alive(input.size(), 1);
  std::vector<u32> weight(columns);
  for (bool changed = true; changed;) {
    changed = false;
    std::fill(weight.begin(), weight.end(), 0);
    for (u32 r = 0; r < input.size(); ++r)
      if (alive[r])
        for (u32 c : input[r]) weight[c] += c < columns;
    for (u32 r = 0; r < input.size(); ++r)
      if (alive[r] && std::any_of(input[r].begin(), input[r].end(),
                                  [&](u32 c) { return c < columns && weight[c] == 1; }))
        alive[r] = 0, changed = true;
  }
  std::vector<u32> kept, renumber(columns, UINT32_MAX);
  std::size_t width = 0;
  for (u32 r = 0; r < input.size(); ++r) {
    if (!alive[r]) continue;
    kept.push_back(r);
    for (u32 c : input[r])
      if (c < columns && renumber[c] == UINT32_MAX) renumber[c] = static_cast<u32>(width++);
  }
  if (stats) stats->reduced_rows = kept.size(), stats->reduced_columns = width;
  const std::size_t words = (kept.size() + 63) / 64;
  std::vector<u64> t(width * words);
  for (std::size_t k = 0; k < kept.size(); ++k)
    for (u32 c : input[kept[k]])
      if (c < columns) t[renumber[c] * words + k / 64] |= u64{1} << (k % 64);
  // Gauss–Jordan eight pivots at a time, each column's lowest relation its pivot: the group's 256
  // sums in a table, then every other column takes in one addition the sum its bits at the
  // group's pivots select, with no branch.
  constexpr std::size_t group = 8;
  const u64 all = ~u64{0};
  std::vector<char> pivot(kept.size()), grouped(width);
  std::vector<std::size_t> pivot_of(width, SIZE_MAX), members, at;
  std::vector<u64> table((std::size_t{1} << group) * words);
  auto has = [&](std::size_t row, std::size_t k) {
    return static_cast<std::size_t>(t[row * words + k / 64] >> (k % 64) & 1);
  };
  for (std::size_t i = 0; i < width;) {
    if (stop && stop->load(std::memory_order_relaxed)) return {};
    members.clear(), at.clear();
    for (; i < width && members.size() < group; ++i) {
      u64* const p = &t[i * words];
      for (std::size_t g = 0; g < members.size(); ++g)
        if (has(i, at[g])) add_words(p, &t[members[g] * words], all, words);
      std::size_t word = 0;
      while (word < words && p[word] == 0) ++word;
      if (word == words) continue;
      const std::size_t k = 64 * word + static_cast<std::size_t>(std::countr_zero(p[word]));
      for (std::size_t g = 0; g < members.size(); ++g)
        if (has(members[g], k)) add_words(&t[members[g] * words], p, all, words);
      pivot[k] = 1, pivot_of[i] = k, grouped[i] = 1;
      members.push_back(i), at.push_back(k);
    }
    for (std::size_t m = 1; m < (std::size_t{1} << members.size()); ++m) {
      const u64 *low = &table[(m & (m - 1)) * words],
                *row = &t[members[static_cast<std::size_t>(std::countr_zero(m))] * words];
      for (std::size_t w = 0; w < words; ++w) table[m * words + w] = low[w] ^ row[w];
    }
    for (std::size_t j = 0; j < width; ++j) {
      std::size_t m = 0;
      for (std::size_t g = 0; g < at.size(); ++g) m |= has(j, at[g]) << g;
      add_words(&t[j * words], &table[m * words], grouped[j] ? 0 : all, words);
    }
    for (std::size_t r : members) grouped[r] = 0;
  }
  std::vector<std::vector<u32>> dependencies;
  for (std::size_t f = 0; f < kept.size() && dependencies.size() < max_dependencies; ++f) {
    if (pivot[f]) continue;
    std::vector<u32> dependency{kept[f]};
    for (std::size_t i = 0; i < width; ++i)
      if (t[i * words + f / 64] >> (f % 64) & 1) dependency.push_back(kept[pivot_of[i]]);
    std::sort(dependency.begin(), dependency.end());
    dependencies.push_back(std::move(dependency));
  }
  return dependencies;
}

}  // namespace

std::vector<std::vector<u32>> gf2_dependencies(const std::vector<Gf2Row>& input,
                                               std::size_t columns, std::size_t max_dependencies,
                                               Gf2Stats* stats, const std::atomic<bool>* stop) {
  if (columns <= dense_columns)
    return dense_dependencies(input, columns, max_dependencies, stats, stop);
  std::vector<Row> rows(input.size());
  for (u32 r = 0; r < input.size(); ++r) {
    for (u32 c : input[r])
      if (c < columns) rows[r].columns.push_back(c);
    std::sort(rows[r].columns.begin(), rows[r].columns.end());
    rows[r].origin = {r};
  }
  structured_elimination(rows, columns);

  // The columns left, numbered afresh; then no more rows than a few beyond them, lightest kept.
  std::vector<u32> renumber(columns, UINT32_MAX);
  std::size_t width = 0;
  std::vector<u32> alive;
  for (u32 r = 0; r < rows.size(); ++r) {
    if (!rows[r].alive) continue;
    alive.push_back(r);
    for (u32 c : rows[r].columns)
      if (renumber[c] == UINT32_MAX) renumber[c] = static_cast<u32>(width++);
  }
  std::stable_sort(alive.begin(), alive.end(),
                   [&](u32 a, u32 b) { return rows[a].columns.size() < rows[b].columns.size(); });
  if (alive.size() > width + max_dependencies + 32) alive.resize(width + max_dependencies + 32);
  const std::size_t height = alive.size();
  if (stats) stats->reduced_rows = height, stats->reduced_columns = width;

  // Each dense row: its columns, then which of the reduced rows it sums.
  const std::size_t cw = (width + 63) / 64, hw = (height + 63) / 64, stride = cw + hw;
  std::vector<u64> dense(height * stride);
  for (std::size_t i = 0; i < height; ++i) {
    u64* row = &dense[i * stride];
    for (u32 c : rows[alive[i]].columns) row[renumber[c] / 64] |= u64{1} << (renumber[c] % 64);
    row[cw + i / 64] |= u64{1} << (i % 64);
  }
  // Row by row: each row's lowest column is its pivot, cleared from the rows below. A row's
  // history then only has bits of the rows up to it, so only those words are summed, and a row
  // left without columns is a dependency.
  std::vector<char> pivoted(height);
  for (std::size_t i = 0; i < height; ++i) {
    if (i % 64 == 0 && stop && stop->load(std::memory_order_relaxed)) return {};
    const u64* p = &dense[i * stride];
    std::size_t word = 0;
    while (word < cw && p[word] == 0) ++word;
    if (word == cw) continue;
    pivoted[i] = 1;
    const u64 bit = p[word] & (~p[word] + 1);
    const std::size_t end = cw + i / 64 + 1;
    for (std::size_t k = i + 1; k < height; ++k) {
      u64* row = &dense[k * stride];
      if (!(row[word] & bit)) continue;
      for (std::size_t w = word; w < end; ++w) row[w] ^= p[w];
    }
  }

  std::vector<std::vector<u32>> dependencies;
  std::vector<char> parity(input.size());
  for (std::size_t i = 0; i < height && dependencies.size() < max_dependencies; ++i) {
    if (pivoted[i]) continue;
    std::fill(parity.begin(), parity.end(), 0);
    const u64* history = &dense[i * stride + cw];
    for (std::size_t k = 0; k < height; ++k)
      if (history[k / 64] >> (k % 64) & 1)
        for (u32 r : rows[alive[k]].origin) parity[r] ^= 1;
    std::vector<u32> dependency;
    for (u32 r = 0; r < input.size(); ++r)
      if (parity[r]) dependency.push_back(r);
    if (!dependency.empty()) dependencies.push_back(std::move(dependency));
  }
  return dependencies;
}

}  // namespace arithmp::siqs
