// Dependencies among the sieve's relations: structured elimination, then Gauss on 64-bit words.
#include "siqs_matrix.hpp"

#include <algorithm>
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

}  // namespace

std::vector<std::vector<u32>> gf2_dependencies(const std::vector<Gf2Row>& input,
                                               std::size_t columns, std::size_t max_dependencies,
                                               Gf2Stats* stats, const std::atomic<bool>* stop) {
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
