#include "arithmp/sparse_modq.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "arith64/split_mix.hpp"
#include "sparse_modq_detail.hpp"

namespace arithmp {
namespace {

using arith64::SplitMix;

// A random prime of exactly bits bits (GMP's own test as the reference here).
Int random_prime(SplitMix& rng, unsigned bits) {
  for (;;) {
    Int x = 0;
    for (unsigned b = 0; b < bits; b += 64) x = (x << 64) + from_u64(rng.next());
    x >>= static_cast<unsigned>((bits + 63) / 64 * 64 - bits);
    mpz_setbit(x.get_mpz_t(), bits - 1);
    Int p;
    mpz_nextprime(p.get_mpz_t(), x.get_mpz_t());
    if (bit_length(p) == bits) return p;
  }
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
    const Int q = random_prime(rng, bits);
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
  const Int q = random_prime(rng, 100);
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
  const Int q = random_prime(rng, 100);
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

}  // namespace
}  // namespace arithmp
