// The sieve's linear algebra over GF(2), apart so that its tests can reach it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace arithmp::siqs {

// A row: the columns where it has a 1, each once, in any order.
using Gf2Row = std::vector<std::uint32_t>;

struct Gf2Stats {
  std::size_t reduced_rows = 0, reduced_columns = 0;  // what the dense elimination saw
};

// Up to max_dependencies sets of rows (indices into rows, increasing) whose sum is zero, each
// non-empty and all distinct: rows with a column of weight 1 removed, and beyond 2048 columns
// weight-2 and -3 columns merged away too (structured elimination), then a dense elimination on
// 64-bit words. Columns >= columns are ignored. Empty when the rows are independent, or when stop
// is set meanwhile.
std::vector<std::vector<std::uint32_t>> gf2_dependencies(const std::vector<Gf2Row>& rows,
                                                         std::size_t columns,
                                                         std::size_t max_dependencies,
                                                         Gf2Stats* stats = nullptr,
                                                         const std::atomic<bool>* stop = nullptr);

}  // namespace arithmp::siqs
