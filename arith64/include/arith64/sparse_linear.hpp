// Sparse linear systems modulo a large prime: the linear algebra of index calculus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "arith64/montgomery.hpp"

namespace arith64 {

// One term a·x_column of an equation; a is a residue modulo q.
struct SparseTerm {
  std::uint32_t column;
  u64 coefficient;
};

// Σ terms ≡ rhs (mod q). A column may appear more than once (the coefficients add up).
struct SparseEquation {
  std::vector<SparseTerm> terms;
  u64 rhs = 0;
};

// How the elimination went, for the steps shown to the reader.
struct EliminationStats {
  std::size_t rows = 0;           // equations given
  std::size_t columns = 0;        // unknowns
  std::size_t weight = 0;         // non-zero coefficients given
  std::size_t sparse_pivots = 0;  // unknowns eliminated on sparse rows (lightest columns first)
  std::size_t fill = 0;           // coefficients those eliminations created
  std::size_t dense_rows = 0;     // what remained, solved by dense elimination
  std::size_t dense_columns = 0;
  std::size_t rank = 0;             // pivots found in all
  std::size_t undetermined = 0;     // unknowns the system does not fix (columns - rank or more)
  std::size_t surplus_checked = 0;  // equations left over, each checked to reduce to 0 ≡ 0
  bool consistent = true;           // false when one of them did not
};

struct LinearSolution {
  std::vector<u64> value;           // x_j in 0 .. q-1; 0 where not known
  std::vector<std::uint8_t> known;  // 1 where the system fixes x_j (every solution agrees)
  EliminationStats stats;
};

// Solves Σ_j a_ij·x_j ≡ b_i (mod q) for an odd prime q < 2^64 and coefficients and right-hand
// sides in 0 .. q-1, every column below `columns`. Structured elimination: the unknowns with the
// highest indices are taken as the lightest (as in index calculus, where a large prime appears in
// few relations) and eliminated one by one on sparse rows, each pivot on the shortest row; once
// the rows left are dense, the rest by dense Gaussian elimination; then back-substitution.
// known[j] is 1 exactly when every solution has the same x_j (x_j is then value[j]): the free
// columns' null-space vectors are all 0 there.
// When the equations contradict each other, stats.consistent is false and the values are
// meaningless. An even or composite q, or a column out of range, is outside the domain.
// dense_from: 0 chooses when to go dense; otherwise the dense phase takes the columns below it.
LinearSolution solve_mod_prime(const std::vector<SparseEquation>& equations, std::size_t columns,
                               u64 q, std::size_t dense_from = 0);

}  // namespace arith64
