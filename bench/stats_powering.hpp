// The estimate stats is measured against: the modular powerings it must make, timed alone in
// a tight loop. Shared by every benchmark that prints the estimate, so that they agree.
#pragma once

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "arith64/integer.hpp"
#include "arith64/ranges.hpp"
#include "lanes.hpp"

namespace modarith_bench {

// What the estimate counts, for the benchmarks' output.
inline constexpr const char* kPoweringCounts =
    "for each prime 7 < p < x with a non-residue among 2, 3, 5, 7 and each odd prime q of "
    "p − 1, 2, 3, 5 and 7 to (p − 1)/q (two chains at a time in the vector lanes); for the p "
    "that none of 2, 3, 5, 6, 7, 10 generates, each candidate h from 11 to the root that is not "
    "a perfect power nor 7-smooth: a Jacobi symbol, then h^((p − 1)/q) until one is 1";

using arith64::u64;

// The powerings stats makes for the primes 7 < p < x of which one of 2, 3, 5 and 7 is a
// non-residue (else no product of them generates): for each odd prime q of p − 1,
// 2, 3, 5 and 7 to the power (p − 1)/q, two chains at a time in the vector lanes, the chains of
// a pair of about the same length; then, for the primes none of 2, 3, 5, 6, 7, 10 generates,
// the candidates from 11 to the root that are neither perfect powers nor products of 2, 3, 5
// and 7 (those reuse the powers above): a Jacobi symbol, then h^((p − 1)/q) until one is 1.
// Only those loops are timed; the primes, the factors of p − 1 and the roots come from the
// sieve beforehand. Returns the seconds and the number of primes.
struct Powering {
  double seconds = 0;
  double search_seconds = 0;  // of which the candidates above 10
  u64 primes = 0;
  std::uint32_t check = 0;  // a value of every power, so that none is left out
};

inline bool seven_smooth(arith64::u64 h) {
  for (u64 r : {2, 3, 5, 7})
    while (h % r == 0) h /= r;
  return h == 1;
}

inline bool perfect_power(arith64::u64 h) {
  for (u64 b = 2; b * b <= h; ++b) {
    u64 v = b * b;
    while (v < h) v *= b;
    if (v == h) return true;
  }
  return false;
}

inline bool all_small_residues(arith64::u64 p) {
  for (u64 r : {2, 3, 5, 7})
    if (arith64::jacobi(r, p) != 1) return false;
  return true;
}

inline Powering powering_work(arith64::u64 x) {
  Powering w;
  if (x < 12 || x - 1 >= (u64{1} << 32)) return w;
  constexpr std::size_t block = 1 << 16;
  auto tables = std::make_shared<const arith64::SievingPrimes>(x - 1);
  arith64::PrimitiveRootSieve sieve(tables, block);
  struct Job {
    arith64::detail::Montgomery32 m;
    u64 e;
  };
  std::vector<Job> jobs;
  struct Search {
    u64 p, root;
    std::vector<u64> exponents;
  };
  std::vector<Search> searches;
  std::vector<bool> candidate;  // h tested by powers of its own
  std::uint32_t out[8];
  for (u64 lo = 1; lo < x; lo += block) {
    sieve.run(lo, static_cast<std::size_t>(std::min<u64>(block, x - lo)));
    jobs.clear();
    const auto& primes = sieve.primes();
    for (std::size_t k = 0; k < primes.size(); ++k) {
      const u64 p = primes[k];
      if (p <= 7) continue;
      ++w.primes;
      // With 2, 3, 5 and 7 all residues, no product of them generates: stats skips their powers.
      if (all_small_residues(p)) continue;
      const arith64::detail::Montgomery32 m(static_cast<std::uint32_t>(p));
      const std::vector<u64> f = sieve.factors_of_p_minus_1(k);
      for (std::size_t j = 1; j < f.size(); ++j) jobs.push_back({m, (p - 1) / f[j]});
    }
    std::sort(jobs.begin(), jobs.end(),
              [](const Job& a, const Job& b) { return std::bit_width(a.e) < std::bit_width(b.e); });
    const auto start = std::chrono::steady_clock::now();
    std::size_t j = 0;
    if (arith64::detail::avx2_lanes()) {
      for (; j + 1 < jobs.size(); j += 2) {
        arith64::detail::power4x2_avx2(jobs[j].m, jobs[j].e, out, jobs[j + 1].m, jobs[j + 1].e,
                                       out + 4);
        w.check += out[0] ^ out[7];
      }
    }
    for (; j < jobs.size(); ++j) {
      arith64::detail::power4(jobs[j].m, jobs[j].e, out);
      w.check += out[0] ^ out[3];
    }
    w.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Each search: p, its root, and the exponents (p − 1)/q for its odd q.
    searches.clear();
    for (std::size_t k = 0; k < primes.size(); ++k) {
      const u64 g = sieve.roots()[k];
      if (primes[k] <= 7 || g <= 10) continue;
      Search search{primes[k], g, {}};
      const std::vector<u64> f = sieve.factors_of_p_minus_1(k);
      for (std::size_t t = 1; t < f.size(); ++t) search.exponents.push_back((primes[k] - 1) / f[t]);
      searches.push_back(std::move(search));
      while (candidate.size() <= g) {
        const u64 h = candidate.size();
        candidate.push_back(h > 10 && !seven_smooth(h) && !perfect_power(h));
      }
    }
    const auto search_start = std::chrono::steady_clock::now();
    for (const Search& search : searches) {
      const arith64::detail::Montgomery32 m(static_cast<std::uint32_t>(search.p));
      for (u64 h = 11; h <= search.root; ++h) {
        if (!candidate[h] || arith64::jacobi(h, search.p) != -1) continue;
        const std::uint32_t x_form = m.to(static_cast<std::uint32_t>(h));
        for (u64 e : search.exponents) {
          const std::uint32_t y = m.pow(x_form, e);
          w.check += y;
          if (y == m.one()) break;
        }
      }
    }
    const double search =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - search_start).count();
    w.seconds += search;
    w.search_seconds += search;
  }
  return w;
}

}  // namespace modarith_bench
