// The kernel of a sparse matrix modulo a large prime, for the linear algebra of index calculus:
// filtering, structured Gaussian elimination, then a sparse solver (dense elimination when what
// remains is small).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "arithmp/integer.hpp"

namespace arithmp {

// One term a·x_column of a relation; index calculus has small exponents.
struct SparseEntry {
  std::uint32_t column;
  std::int32_t coefficient;  // non-zero; a column appears at most once in a row
};
using SparseRow = std::vector<SparseEntry>;

// What kernel_mod_prime() did, for the steps shown to the reader (sizes after each stage).
struct KernelStats {
  std::size_t rows = 0, columns = 0, weight = 0;  // given
  // After singletons and cliques.
  std::size_t filtered_rows = 0, filtered_columns = 0, filtered_weight = 0;
  // After structured elimination.
  std::size_t reduced_rows = 0, reduced_columns = 0, reduced_weight = 0;
  std::string solver;          // "Lanczos", "Wiedemann", "dense", …
  std::size_t iterations = 0;  // of the sparse solver
  double filter_seconds = 0, reduce_seconds = 0, solve_seconds = 0;
};

// Progress of the solver, for the explorer's line on standard error. Empty defaults.
struct KernelSteps {
  virtual ~KernelSteps() = default;
  virtual void on_stage(const KernelStats& /*so_far*/) {}  // after each stage
  // The sparse solver's iteration, of about `of` in all; a hundred times per run.
  virtual void on_progress(std::size_t /*iteration*/, std::size_t /*of*/) {}
};

struct KernelResult {
  bool found = false;               // a non-zero kernel vector was found
  std::vector<Int> value;           // x_j in 0 .. q-1, size `columns`
  std::vector<std::uint8_t> known;  // 1 where x_j is fixed by the kept relations (filtered-out
                                    // columns, e.g. singletons, are 0 and unknown)
  KernelStats stats;
};

// A non-zero x with Σ_j a_ij·x_j ≡ 0 (mod q) for every row i, for an odd prime q (64 to 256
// bits; smaller q work too), rows referring to columns below `columns`. The kernel of an index
// calculus matrix is one-dimensional once the relations are many enough: the caller scales the
// vector (x is defined up to a factor) and checks it. Deterministic for a given seed.
// Entries with a column out of range are ignored. found is false when only x = 0 solves the
// kept rows. With a kernel of more dimensions, known marks the columns the solve reached (not
// only those that every kernel vector fixes), and x is still a kernel vector of the kept rows.
// The sparse solver's products run on `threads` threads (0: every core); the result does not
// depend on their number.
KernelResult kernel_mod_prime(const std::vector<SparseRow>& rows, std::size_t columns, const Int& q,
                              std::uint64_t seed = 1, KernelSteps* steps = nullptr,
                              unsigned threads = 1);

}  // namespace arithmp
