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

// True when Σ_j a_ij·x_j ≡ 0 (mod q) for every row.
bool annihilates(const std::vector<SparseRow>& rows, const std::vector<Int>& x, const Int& q);

}  // namespace arithmp::sparse
