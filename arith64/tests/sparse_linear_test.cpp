#include "arith64/sparse_linear.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using arith64::mul_mod;
using arith64::SparseEquation;
using arith64::u128;
using arith64::u64;

u64 inverse_ref(u64 a, u64 q) {
  u64 result = 1, e = q - 2;
  for (; e != 0; e >>= 1, a = mul_mod(a, a, q)) {
    if (e & 1) result = mul_mod(result, a, q);
  }
  return result;
}

// The reduced row echelon form of the dense system, by plain Gauss–Jordan with 128-bit
// products: which unknowns every solution fixes, their values, and whether a solution exists.
struct Reference {
  std::vector<u64> value;
  std::vector<bool> determined;
  std::size_t rank = 0;
  bool consistent = true;
};

Reference dense_reference(const std::vector<SparseEquation>& equations, std::size_t columns,
                          u64 q) {
  std::vector<std::vector<u64>> a;
  for (const SparseEquation& e : equations) {
    std::vector<u64> row(columns + 1, 0);
    for (const auto& t : e.terms)
      row[t.column] = static_cast<u64>((u128{row[t.column]} + t.coefficient) % q);
    row[columns] = e.rhs;
    a.push_back(row);
  }
  std::vector<std::size_t> pivot_column;
  std::size_t r = 0;
  for (std::size_t c = 0; c < columns && r < a.size(); ++c) {
    std::size_t found = r;
    while (found < a.size() && a[found][c] == 0) ++found;
    if (found == a.size()) continue;
    std::swap(a[r], a[found]);
    const u64 inv = inverse_ref(a[r][c], q);
    for (u64& v : a[r]) v = mul_mod(v, inv, q);
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (i == r || a[i][c] == 0) continue;
      const u64 f = a[i][c];
      for (std::size_t k = 0; k <= columns; ++k)
        a[i][k] = static_cast<u64>((u128{a[i][k]} + q - mul_mod(f, a[r][k], q)) % q);
    }
    pivot_column.push_back(c);
    ++r;
  }
  Reference ref;
  ref.rank = r;
  for (std::size_t i = r; i < a.size(); ++i) ref.consistent = ref.consistent && a[i][columns] == 0;
  ref.value.assign(columns, 0);
  ref.determined.assign(columns, false);
  for (std::size_t i = 0; i < r; ++i) {
    bool alone = true;  // no free column in its row
    for (std::size_t k = 0; k < columns; ++k) {
      if (k != pivot_column[i] && a[i][k] != 0) alone = false;
    }
    ref.determined[pivot_column[i]] = alone;
    ref.value[pivot_column[i]] = a[i][columns];
  }
  return ref;
}

struct Shape {
  const char* name;
  u64 q;
  std::size_t columns;
  std::size_t rows;
  std::size_t dense_from;  // 0: the solver's choice
  std::size_t absent;      // the highest columns appear in no equation
  bool contradiction;      // one equation repeated with another right-hand side
};

// Equations shaped like relations: low columns (small primes) in most rows, high ones rare,
// exponents small, some written twice.
std::vector<SparseEquation> random_system(const Shape& s, std::mt19937_64& rng,
                                          std::vector<u64>& x) {
  x.resize(s.columns);
  for (u64& v : x) v = rng() % s.q;
  const std::size_t used = s.columns - s.absent;
  std::vector<SparseEquation> eqs;
  for (std::size_t i = 0; i < s.rows; ++i) {
    SparseEquation e;
    const std::size_t terms = 1 + rng() % 6;
    for (std::size_t t = 0; t < terms; ++t) {
      // Column c with probability falling off like 1/(c + 1).
      const double u = std::uniform_real_distribution<double>(0, 1)(rng);
      const auto c = static_cast<std::uint32_t>(
          std::min<double>(static_cast<double>(used) - 1, std::pow(used + 1.0, u) - 1));
      const u64 a = rng() % 4 == 0 ? s.q - 1 - rng() % 3 : 1 + rng() % 5;  // ±small
      e.terms.push_back({c, a % s.q});
    }
    u64 b = 0;
    for (const auto& t : e.terms)
      b = static_cast<u64>((u128{b} + mul_mod(t.coefficient, x[t.column], s.q)) % s.q);
    e.rhs = b;
    eqs.push_back(e);
  }
  if (s.contradiction) {
    SparseEquation e = eqs[rng() % eqs.size()];
    e.rhs = (e.rhs + 1) % s.q;
    eqs.push_back(e);
  }
  return eqs;
}

constexpr u64 kSmallPrime = 101;
constexpr u64 kLargePrime = 18446744073709551557u;  // 2^64 - 59

const Shape kShapes[] = {
    {"square_small_q", kSmallPrime, 12, 12, 0, 0, false},
    {"surplus_small_q", kSmallPrime, 30, 40, 0, 0, false},
    {"surplus_large_q", kLargePrime, 60, 70, 0, 0, false},
    {"tall_large_q", kLargePrime, 120, 180, 0, 0, false},
    {"all_sparse", kLargePrime, 50, 65, 1, 0, false},
    {"all_dense", kLargePrime, 50, 65, 50, 0, false},
    {"absent_columns", kLargePrime, 40, 60, 0, 5, false},
    {"too_few_equations", kLargePrime, 40, 25, 0, 0, false},
    {"one_column", kSmallPrime, 1, 3, 0, 0, false},
    {"contradiction", kLargePrime, 30, 45, 0, 0, true},
    {"contradiction_sparse", kLargePrime, 30, 45, 1, 0, true},
};

class SparseSolve : public ::testing::TestWithParam<Shape> {};

// Whatever path solves it, exactly the unknowns every solution agrees on are reported known, with
// that value, and a system of full column rank is solved entirely; a contradiction is noticed.
TEST_P(SparseSolve, AgreesWithDenseGaussJordan) {
  const Shape& s = GetParam();
  std::mt19937_64 rng(s.columns * 1000 + s.rows);
  for (int round = 0; round < 30; ++round) {
    std::vector<u64> x;
    const auto eqs = random_system(s, rng, x);
    const Reference ref = dense_reference(eqs, s.columns, s.q);
    const auto got = arith64::solve_mod_prime(eqs, s.columns, s.q, s.dense_from);
    ASSERT_EQ(got.stats.consistent, ref.consistent) << "round " << round;
    EXPECT_EQ(got.stats.rank, ref.rank) << "round " << round;
    if (!ref.consistent) continue;
    std::size_t known = 0;
    for (std::size_t c = 0; c < s.columns; ++c) {
      ASSERT_EQ(static_cast<bool>(got.known[c]), ref.determined[c])
          << "column " << c << " round " << round;
      if (!got.known[c]) continue;
      ++known;
      ASSERT_EQ(got.value[c], ref.value[c]) << "column " << c << " round " << round;
      ASSERT_EQ(got.value[c], x[c]);
    }
    if (ref.rank == s.columns) {
      EXPECT_EQ(known, s.columns) << "full rank, round " << round;
      EXPECT_EQ(got.stats.undetermined, 0u);
    }
    EXPECT_EQ(got.stats.undetermined, s.columns - known);
    EXPECT_EQ(got.stats.rows, eqs.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SparseSolve, ::testing::ValuesIn(kShapes),
                         [](const auto& shape) { return std::string(shape.param.name); });

// Repeated columns add up, and terms that cancel leave the column out.
TEST(SparseSolveTerms, RepeatedColumnsAddUp) {
  const u64 q = 101;
  // 2x0 + 3x0 + x1 = 5x0 + x1 ≡ 12, x1 + 100x1 + x0 = x0 ≡ 2, so x1 ≡ 2.
  const std::vector<SparseEquation> eqs = {
      {{{0, 2}, {0, 3}, {1, 1}}, 12},
      {{{1, 1}, {1, 100}, {0, 1}}, 2},
  };
  const auto got = arith64::solve_mod_prime(eqs, 2, q);
  ASSERT_TRUE(got.stats.consistent);
  ASSERT_TRUE(got.known[0] && got.known[1]);
  EXPECT_EQ(got.value[0], 2u);
  EXPECT_EQ(got.value[1], 2u);
}

// x0 + x1 ≡ 3 fixes neither, but x2 ≡ 2 and x3 ≡ 5 are fixed though their equations hold x0
// and x1 too: the lowest column left free must not hide them.
TEST(SparseSolveTerms, AFreeColumnHidesOnlyWhatItMoves) {
  const u64 q = kLargePrime;
  const std::vector<SparseEquation> eqs = {
      {{{1, 1}, {0, 1}}, 3},
      {{{3, 1}, {2, 1}, {1, 1}, {0, 1}}, 10},
      {{{3, 1}, {2, 2}, {1, 1}, {0, 1}}, 12},
  };
  for (std::size_t dense_from : {0, 1, 4}) {
    const auto got = arith64::solve_mod_prime(eqs, 4, q, dense_from);
    ASSERT_TRUE(got.stats.consistent);
    EXPECT_FALSE(got.known[0]);
    EXPECT_FALSE(got.known[1]);
    EXPECT_TRUE(got.known[2] && got.known[3]) << "dense from " << dense_from;
    EXPECT_EQ(got.value[2], 2u);
    EXPECT_EQ(got.value[3], 5u);
    EXPECT_EQ(got.stats.rank, 3u);
    EXPECT_EQ(got.stats.undetermined, 2u);
  }
}

// A column tied to a free one is not reported known, though a determined one beside it is.
TEST(SparseSolveTerms, FreeColumnLeavesItsPartnerUnknown) {
  const u64 q = kLargePrime;
  // x2 ≡ 7; x0 + x1 ≡ 3 fixes neither.
  const std::vector<SparseEquation> eqs = {{{{2, 1}}, 7}, {{{0, 1}, {1, 1}}, 3}};
  for (std::size_t dense_from : {0, 1, 3}) {
    const auto got = arith64::solve_mod_prime(eqs, 3, q, dense_from);
    EXPECT_TRUE(got.known[2]);
    EXPECT_EQ(got.value[2], 7u);
    EXPECT_FALSE(got.known[0]);
    EXPECT_FALSE(got.known[1]);
    EXPECT_EQ(got.stats.rank, 2u);
    EXPECT_EQ(got.stats.undetermined, 2u);
  }
}

}  // namespace
