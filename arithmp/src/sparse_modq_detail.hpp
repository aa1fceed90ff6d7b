// The stages behind kernel_mod_prime(), apart so that the tests can check each one alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "arithmp/sparse_modq.hpp"

namespace arithmp::sparse {

// A non-zero kernel vector of rows (columns 0 .. columns-1, coefficients taken modulo q) by
// Gaussian elimination on dense rows, its free unknowns given random non-zero values from seed;
// none when only x = 0 solves them. Every column counts, even one that no row refers to.
std::optional<std::vector<Int>> dense_kernel(const std::vector<SparseRow>& rows,
                                             std::size_t columns, const Int& q, std::uint64_t seed);

// Lanczos's method on Aᵀ·D·A (D a random diagonal, so that its kernel is A's): a non-zero
// kernel vector of rows (columns 0 .. columns-1, coefficients below 2^31 in size, rows of at
// most 2^31 entries) modulo an odd prime q of at most 512 bits, residues on fixed-size limbs.
// None when q is larger, or when the run broke down (likely only for q below 2^40 or so) or
// ended on no kernel vector; *iterations counts its steps. The products with the matrix run on
// `threads` threads (at least 1), the result the same for any number.
std::optional<std::vector<Int>> lanczos_kernel(const std::vector<SparseRow>& rows,
                                               std::size_t columns, const Int& q,
                                               std::uint64_t seed, unsigned threads,
                                               KernelSteps* steps, std::size_t* iterations);

// The rows kept by filtering, as indices into rows, increasing: repeated rows dropped (the first
// kept), then singleton columns removed with their row until none is left, then clusters of rows
// linked by columns of weight 2 (cliques: the most rows first, then the heaviest) with the
// singletons they leave, until the rows outnumber the columns still used by at most `excess`.
// Each clique costs at most 1 of excess, so the excess never falls below `excess` (nor below
// what it was). Rows must refer to columns below `columns`.
std::vector<std::uint32_t> filter_rows(const std::vector<SparseRow>& rows, std::size_t columns,
                                       std::size_t excess);

// What structured Gaussian elimination leaves, and how to go back.
struct Reduced {
  std::vector<SparseRow> rows;              // over columns 0 .. kept.size()-1
  std::vector<std::uint32_t> kept;          // their columns in the input
  std::vector<std::uint32_t> pivot_column;  // eliminated, in order (input columns)
  std::vector<SparseRow> pivot_row;         // the row each was eliminated with (input columns)
};

// Structured Gaussian elimination on rows over `columns` columns: the lightest column is
// eliminated by its lightest row, merged into the others by integer combinations (coefficients
// kept below 2^24; a column whose merges would pass that stays), while the estimated cost of a
// sparse solve on what remains still falls; columns of weight above 48 stay. Rows that cancel
// out and columns left without entries are dropped. A row or column of the result is never
// empty. Coefficients must be non-zero modulo q for a q above 2^31, so that no merge is zero
// modulo q without being zero.
Reduced reduce(std::vector<SparseRow> rows, std::size_t columns);

// Back substitution: x_c for each eliminated column c from its row, the last eliminated first,
// once x holds the values of the kept columns (input numbering, values in 0 .. q-1). known[c] is
// set when every other column of its row is known; x_c is computed either way, so that x still
// solves every row.
void recover(const Reduced& reduced, std::vector<Int>& x, std::vector<std::uint8_t>& known,
             const Int& q);

// True when Σ_j a_ij·x_j ≡ 0 (mod q) for every row.
bool annihilates(const std::vector<SparseRow>& rows, const std::vector<Int>& x, const Int& q);

}  // namespace arithmp::sparse
