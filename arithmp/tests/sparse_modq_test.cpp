#include "arithmp/sparse_modq.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "arith64/split_mix.hpp"
#include "sparse_modq_detail.hpp"

namespace arithmp {
namespace {

using arith64::SplitMix;

// 2^bits − c, prime (checked by gp's isprime): moduli far from a limb boundary (100, 200, 300
// bits) and next to one (64, 127, 128, 256), where carries run through every limb.
Int prime_of(unsigned bits) {
  static const std::map<unsigned, unsigned> c = {{64, 59},  {100, 15},  {127, 1},  {128, 159},
                                                 {200, 75}, {256, 189}, {300, 153}};
  return (Int(1) << bits) - c.at(bits);
}

// A system with a planted kernel vector x of small integers (so that rows with small
// coefficients can be orthogonal to it over Z, hence modulo any q): each row has `terms` random
// entries of ±1..3 and one correction on a column where x is 1. With many more rows than
// columns, x spans the kernel modulo a large prime.
struct Planted {
  std::vector<SparseRow> rows;
  std::vector<Int> x;
};

Planted planted(SplitMix& rng, std::size_t rows, std::size_t columns, unsigned terms) {
  Planted p;
  std::vector<std::int64_t> x(columns);
  for (std::size_t j = 0; j < columns; ++j) x[j] = j % 8 == 0 ? 1 : 1 + rng.below(9);
  for (std::size_t i = 0; i < rows; ++i) {
    std::map<std::uint32_t, std::int64_t> row;
    for (unsigned t = 0; t < terms; ++t) {
      const auto j = static_cast<std::uint32_t>(rng.below(columns));
      const std::int64_t a = static_cast<std::int64_t>(1 + rng.below(3)) * (rng.below(2) ? 1 : -1);
      row[j] += a;
    }
    std::int64_t s = 0;
    for (const auto& [j, a] : row) s += a * x[j];
    row[static_cast<std::uint32_t>(8 * rng.below((columns + 7) / 8))] -= s;
    SparseRow r;
    for (const auto& [j, a] : row)
      if (a != 0) r.push_back({j, static_cast<std::int32_t>(a)});
    std::reverse(r.begin(), r.end());  // columns in no particular order
    p.rows.push_back(std::move(r));
  }
  for (std::int64_t v : x) p.x.push_back(Int(static_cast<long>(v)));
  return p;
}

// Every row whose columns are all known sums to 0 modulo q (computed here apart from the
// library), and at least `rows` of them are.
::testing::AssertionResult solves(const std::vector<SparseRow>& rows, const KernelResult& r,
                                  const Int& q, std::size_t at_least) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!std::all_of(rows[i].begin(), rows[i].end(),
                     [&](const SparseEntry& e) { return r.known[e.column] != 0; }))
      continue;
    ++count;
    Int s = 0;
    for (const SparseEntry& e : rows[i]) s += Int(e.coefficient) * r.value[e.column];
    if (s % q != 0) return ::testing::AssertionFailure() << "row " << i << " gives " << s % q;
  }
  if (count < at_least)
    return ::testing::AssertionFailure() << count << " rows checked, " << at_least << "+ wanted";
  return ::testing::AssertionSuccess();
}

// The result is non-zero, in [0, q), and a multiple of planted on the known columns; at least
// `known` of them are known.
::testing::AssertionResult multiple_of(const KernelResult& r, const std::vector<Int>& planted,
                                       const Int& q, std::size_t known) {
  if (!r.found) return ::testing::AssertionFailure() << "not found";
  if (r.value.size() != planted.size() || r.known.size() != planted.size())
    return ::testing::AssertionFailure() << "wrong sizes";
  std::size_t count = 0, ref = planted.size();
  for (std::size_t j = 0; j < planted.size(); ++j) {
    if (r.value[j] < 0 || r.value[j] >= q) return ::testing::AssertionFailure() << "x_" << j;
    if (!r.known[j]) continue;
    ++count;
    if (ref == planted.size() && r.value[j] != 0) ref = j;
  }
  if (ref == planted.size()) return ::testing::AssertionFailure() << "zero vector";
  for (std::size_t j = 0; j < planted.size(); ++j)
    if (r.known[j] && (r.value[j] * planted[ref] - r.value[ref] * planted[j]) % q != 0)
      return ::testing::AssertionFailure() << "x_" << j << " is not in proportion";
  if (count < known)
    return ::testing::AssertionFailure() << count << " known, " << known << "+ wanted";
  return ::testing::AssertionSuccess();
}

TEST(SparseModQ, PlantedKernelModuloPrimesOfEachSize) {
  for (unsigned bits : {64u, 100u, 127u, 200u}) {
    SCOPED_TRACE(bits);
    SplitMix rng{bits};
    const Int q = prime_of(bits);
    const Planted p = planted(rng, 140, 120, 6);
    const KernelResult r = kernel_mod_prime(p.rows, 120, q, 7);
    EXPECT_TRUE(multiple_of(r, p.x, q, 1));
    EXPECT_TRUE(solves(p.rows, r, q, 100));
    EXPECT_EQ(r.stats.rows, 140u);
    EXPECT_EQ(r.stats.columns, 120u);
  }
}

TEST(SparseModQ, SameSeedSameVector) {
  SplitMix rng{5};
  const Int q = prime_of(100);
  const Planted p = planted(rng, 60, 50, 5);
  const KernelResult a = kernel_mod_prime(p.rows, 50, q, 3), b = kernel_mod_prime(p.rows, 50, q, 3);
  ASSERT_TRUE(a.found);
  EXPECT_EQ(a.value, b.value);
  EXPECT_EQ(a.known, b.known);
}

// Column n always beside column 0 with the same coefficient: the kernel gains e_0 − e_n, and any
// non-zero vector of it will do.
TEST(SparseModQ, RankDeficientStillGivesAKernelVector) {
  SplitMix rng{11};
  const Int q = prime_of(100);
  for (std::size_t n : {120u, 1200u}) {
    SCOPED_TRACE(n);
    Planted p = planted(rng, n + n / 5, n, 6);
    for (SparseRow& row : p.rows)
      for (std::size_t k = 0, size = row.size(); k < size; ++k)
        if (row[k].column == 0) row.push_back({static_cast<std::uint32_t>(n), row[k].coefficient});
    const KernelResult r = kernel_mod_prime(p.rows, n + 1, q, 1);
    ASSERT_TRUE(r.found);
    EXPECT_TRUE(solves(p.rows, r, q, n));
    EXPECT_TRUE(std::any_of(r.value.begin(), r.value.end(), [](const Int& v) { return v != 0; }));
  }
}

// x_0 + x_1 = 0, x_1 + 2·x_2 = 0, x_0 - x_2 = 0 and x_0 + x_2 = 0: only x = 0 (q odd).
TEST(SparseModQ, InvertibleSystemHasNoKernelVector) {
  const std::vector<SparseRow> rows = {
      {{0, 1}, {1, 1}}, {{1, 1}, {2, 2}}, {{0, 1}, {2, -1}}, {{2, 1}, {0, 1}}};
  for (const char* q : {"3", "1000000007", "1267650600228229401496703205653"}) {
    SCOPED_TRACE(q);
    const KernelResult r = kernel_mod_prime(rows, 3, Int(q));
    EXPECT_FALSE(r.found);
  }
}

// Columns 1 and 4 appear in no row: no value fixes them, and they do not make a kernel vector.
// Column 3's coefficient 7 vanishes modulo 7, and x_0 = x_2 = x_3 then.
TEST(SparseModQ, UnreferencedColumnsAreUnknown) {
  const std::vector<SparseRow> rows = {
      {{0, 1}, {2, -1}}, {{2, 2}, {3, -2}}, {{0, 3}, {3, -3}}, {{3, 7}, {0, 1}, {2, -1}}};
  const KernelResult r = kernel_mod_prime(rows, 5, Int(7));
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.known, (std::vector<std::uint8_t>{1, 0, 1, 1, 0}));
  EXPECT_NE(r.value[0], 0);
  EXPECT_EQ(r.value[0], r.value[2]);
  EXPECT_EQ(r.value[0], r.value[3]);
  EXPECT_EQ(r.value[1], 0);
  EXPECT_EQ(r.value[4], 0);
}

TEST(SparseModQ, NoRows) {
  const KernelResult r = kernel_mod_prime({}, 4, Int(101));
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.value.size(), 4u);
  EXPECT_EQ(r.known, std::vector<std::uint8_t>(4, 0));
}

// Rows minus the columns they use.
std::ptrdiff_t excess_of(const std::vector<SparseRow>& rows,
                         const std::vector<std::uint32_t>& kept) {
  std::set<std::uint32_t> used;
  for (std::uint32_t i : kept)
    for (const SparseEntry& e : rows[i]) used.insert(e.column);
  return static_cast<std::ptrdiff_t>(kept.size()) - static_cast<std::ptrdiff_t>(used.size());
}

// A core of 10 rows on columns 0..5, each column in at least 4 of them (excess 4); a chain of
// singletons hanging from it (rows 10..12: column 9 alone in row 12, then 8, then 7); a repeat
// of row 0; a path of rows linked by columns 20 and 21 of weight 2 (a clique: excess 1 more).
std::vector<SparseRow> crafted() {
  std::vector<SparseRow> rows;
  for (std::uint32_t i = 0; i < 10; ++i)
    rows.push_back({{i % 6, 1}, {(i + 1) % 6, i < 6 ? 2 : 3}, {(i + 3) % 6, -1}});
  rows.push_back({{0, 1}, {7, 1}});           // 10
  rows.push_back({{7, 1}, {8, -1}});          // 11
  rows.push_back({{8, 3}, {9, 1}});           // 12
  rows.push_back(rows[0]);                    // 13
  rows.push_back({{1, 1}, {20, 1}});          // 14
  rows.push_back({{20, -1}, {21, 1}});        // 15
  rows.push_back({{21, 2}, {2, 1}, {3, 1}});  // 16
  return rows;
}

TEST(SparseModQFilter, SingletonsRepeatsAndCliquesGo) {
  const std::vector<SparseRow> rows = crafted();
  std::vector<std::uint32_t> core(10);
  for (std::uint32_t i = 0; i < 10; ++i) core[i] = i;
  // Excess 5 with the clique: kept whole when 5 is allowed.
  std::vector<std::uint32_t> with_clique = core;
  with_clique.insert(with_clique.end(), {14, 15, 16});
  EXPECT_EQ(sparse::filter_rows(rows, 22, 5), with_clique);
  // Down to 4: the clique is the largest cluster and goes first.
  EXPECT_EQ(sparse::filter_rows(rows, 22, 4), core);
  // Further down, core rows go one by one (their singletons after them), to the excess asked.
  for (std::size_t excess : {3u, 1u, 0u}) {
    SCOPED_TRACE(excess);
    const std::vector<std::uint32_t> kept = sparse::filter_rows(rows, 22, excess);
    EXPECT_EQ(excess_of(rows, kept), static_cast<std::ptrdiff_t>(excess));
    EXPECT_TRUE(std::includes(core.begin(), core.end(), kept.begin(), kept.end()));
  }
}

// Fewer rows than columns: the excess is below the target already, and only singletons go.
TEST(SparseModQFilter, NoCliquesBelowTheExcess) {
  const std::vector<SparseRow> rows = {
      {{0, 1}, {1, 1}}, {{1, 1}, {2, 1}}, {{2, 1}, {0, 1}}, {{0, 1}, {3, 1}}};
  EXPECT_EQ(sparse::filter_rows(rows, 4, 0), (std::vector<std::uint32_t>{0, 1, 2}));
}

// Structured elimination, then dense elimination on what remains, then back substitution: the
// planted vector again, on every column.
TEST(SparseModQReduce, BackSubstitutionGivesThePlantedVector) {
  SplitMix rng{21};
  const Int q = prime_of(100);
  const Planted p = planted(rng, 400, 300, 5);
  std::set<std::uint32_t> used;
  for (const SparseRow& row : p.rows)
    for (const SparseEntry& e : row) used.insert(e.column);
  const sparse::Reduced r = sparse::reduce(p.rows, 300);
  EXPECT_LT(r.kept.size(), 200u);
  EXPECT_EQ(r.kept.size() + r.pivot_column.size(), used.size());
  for (const SparseRow& row : r.rows) {
    EXPECT_FALSE(row.empty());
    for (const SparseEntry& e : row) EXPECT_LT(e.column, r.kept.size());
  }
  const std::optional<std::vector<Int>> y = sparse::dense_kernel(r.rows, r.kept.size(), q, 1);
  ASSERT_TRUE(y);
  KernelResult k;
  k.found = true;
  k.value.assign(300, Int(0));
  k.known.assign(300, 0);
  for (std::size_t j = 0; j < r.kept.size(); ++j)
    k.value[r.kept[j]] = (*y)[j], k.known[r.kept[j]] = 1;
  sparse::recover(r, k.value, k.known, q);
  EXPECT_TRUE(multiple_of(k, p.x, q, used.size()));
}

// Lanczos against dense elimination on the same systems, for each size of residue (one limb
// to eight): both give the planted vector, and the threads change nothing.
TEST(SparseModQLanczos, AgreesWithDenseElimination) {
  for (unsigned bits : {64u, 100u, 127u, 128u, 200u, 256u, 300u}) {
    SCOPED_TRACE(bits);
    SplitMix rng{bits + 1000};
    const Int q = prime_of(bits);
    const Planted p = planted(rng, 330, 300, 8);
    std::size_t iterations = 0;
    const std::optional<std::vector<Int>> lanczos =
        sparse::lanczos_kernel(p.rows, 300, q, 5, 1, nullptr, &iterations);
    const std::optional<std::vector<Int>> dense = sparse::dense_kernel(p.rows, 300, q, 5);
    ASSERT_TRUE(lanczos);
    ASSERT_TRUE(dense);
    EXPECT_GE(iterations, 290u);
    EXPECT_LE(iterations, 300u);
    for (const std::optional<std::vector<Int>>& x : {lanczos, dense}) {
      KernelResult k;
      k.found = true, k.value = *x, k.known.assign(300, 1);
      EXPECT_TRUE(multiple_of(k, p.x, q, 300));
    }
    EXPECT_EQ(sparse::lanczos_kernel(p.rows, 300, q, 5, 4, nullptr, nullptr), lanczos);
  }
}

// Rows scaled by 1 .. 700 (the same kernel): coefficients of every size, 32-bit packed entries
// beside wide ones in one row.
TEST(SparseModQLanczos, CoefficientsOfEverySize) {
  SplitMix rng{7};
  const Int q = prime_of(127);
  Planted p = planted(rng, 330, 300, 8);
  for (std::size_t i = 0; i < p.rows.size(); ++i)
    for (SparseEntry& e : p.rows[i]) e.coefficient *= static_cast<std::int32_t>(1 + i * 37 % 700);
  const std::optional<std::vector<Int>> x =
      sparse::lanczos_kernel(p.rows, 300, q, 2, 2, nullptr, nullptr);
  ASSERT_TRUE(x);
  // A column in no row is free: only the others follow the planted vector.
  KernelResult k;
  k.found = true, k.value = *x, k.known.assign(300, 0);
  for (const SparseRow& row : p.rows)
    for (const SparseEntry& e : row) k.known[e.column] = 1;
  EXPECT_TRUE(multiple_of(k, p.x, q, 295));
}

// Through every stage on a system too large for dense elimination alone; one thread or three,
// the same vector.
TEST(SparseModQ, LargerSystemGoesThroughLanczos) {
  SplitMix rng{99};
  const Int q = prime_of(100);
  const Planted p = planted(rng, 2400, 2000, 14);
  const KernelResult r = kernel_mod_prime(p.rows, 2000, q, 1, nullptr, 3);
  EXPECT_EQ(r.stats.solver, "Lanczos");
  EXPECT_GT(r.stats.iterations, 0u);
  EXPECT_LE(r.stats.reduced_columns, r.stats.filtered_columns);
  EXPECT_TRUE(multiple_of(r, p.x, q, 1900));
  EXPECT_TRUE(solves(p.rows, r, q, 1900));
  EXPECT_EQ(kernel_mod_prime(p.rows, 2000, q, 1).value, r.value);
}

}  // namespace
}  // namespace arithmp
