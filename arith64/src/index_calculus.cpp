// Index calculus: relations from powers of gamma split into halves about √p (smooth.hpp), the
// base's logarithms by sparse elimination modulo q, the answer from one smooth delta·gamma^k;
// see arith64/index_calculus.hpp.
#include "arith64/index_calculus.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "arith64/integer.hpp"
#include "arith64/split_mix.hpp"
#include "smooth.hpp"

namespace arith64 {

namespace {

using detail::Exponent;
using detail::factor_over;
using detail::FactorBase;
using detail::half_gcd;
using detail::powers;

// A step of the walks: uniform enough in 1 .. n-1 for n >= 2, from split-mix, whose sequence is
// the same on every platform.
u64 nonzero_below(SplitMix& random, u64 n) {
  return 1 + random.next() % (n - 1);
}

using Failure = IndexCalculusSteps::Failure;

}  // namespace

u64 index_calculus_bound(u64 p) {
  // 2^((bits + 30)/8): near the fastest bound at each size from 32 to 64 bits, as measured by
  // index_calculus_bench --bounds (a factor of two either way costs 5 to 20 % more).
  const double bits = std::bit_width(p);
  return std::max<u64>(64, static_cast<u64>(std::exp2((bits + 30) / 8)));
}

std::optional<u64> index_calculus_log(u64 p, u64 q, u64 gamma, u64 delta,
                                      const IndexCalculusOptions& options,
                                      IndexCalculusSteps* steps) {
  if (p < 5 || p % 2 == 0 || q < 3 || q % 2 == 0 || (p - 1) % q != 0) return std::nullopt;
  const u64 cofactor = (p - 1) / q;
  if (cofactor % q == 0) return std::nullopt;
  const Montgomery mp(p);
  gamma %= p;
  delta %= p;
  if (gamma <= 1 || delta == 0) return std::nullopt;
  const u64 g = mp.to(gamma);
  const u64 d = mp.to(delta);
  if (mp.pow(g, q) != mp.one() || mp.pow(d, q) != mp.one()) return std::nullopt;
  if (steps) steps->on_start(p, q, gamma, delta, cofactor);

  const u64 bound = std::clamp<u64>(
      options.factor_bound != 0 ? options.factor_bound : index_calculus_bound(p), 8, 1u << 24);
  const FactorBase base(static_cast<std::uint32_t>(bound));
  const std::size_t size = base.size;
  if (steps) steps->on_factor_base(static_cast<unsigned>(std::bit_width(p)), bound, size);

  const u64 root = isqrt(p);
  SplitMix random{options.seed};
  const std::size_t first_target =
      size + static_cast<std::size_t>(std::ceil(options.extra * static_cast<double>(size))) + 8;
  // gamma^k for k = k0, k0 + s, k0 + 2s, ...: distinct as long as fewer than q are tried.
  const u64 most = std::min<u64>(q - 1, u64{1} << 40);
  std::vector<SparseEquation> relations;
  relations.reserve(first_target);
  // Large primes: a relation with one prime in (B, large] waits for another with the same prime;
  // their difference is a relation over the base.
  const u64 large = std::min<u64>(bound * options.large_prime_factor, bound * bound);
  std::unordered_map<std::uint32_t, SparseEquation> waiting;
  std::size_t partial = 0, combined = 0;
  std::vector<Exponent> fu, fv;
  u64 k = nonzero_below(random, q);
  const u64 s = nonzero_below(random, q);
  u64 z = mp.pow(g, k);
  const u64 gs = mp.pow(g, s);
  u64 candidates = 0;
  bool shown = false;
  std::size_t target = first_target;
  LinearSolution solution;
  // More relations while the system leaves too many logarithms of primes it holds undetermined
  // (a dependency among few relations): a few rounds, each a tenth of the base more.
  for (int round = 0;; ++round) {
    while (relations.size() < target && candidates < most) {
      ++candidates;
      u64 u, v;
      half_gcd(p, mp.from(z), root, u, v);
      fu.clear();
      fv.clear();
      const std::uint32_t lu = factor_over(static_cast<std::uint32_t>(u), base, large, fu);
      const std::uint32_t lv =
          lu == 0 ? 0 : factor_over(static_cast<std::uint32_t>(v), base, large, fv);
      if (lu != 0 && lv != 0 && (lu == 1 || lv == 1)) {
        // k ≡ Σ e·log l over u − Σ e·log l over v (+ log L when L divides u, − log L when v).
        SparseEquation e;
        e.rhs = k;
        for (const Exponent& x : fu) e.terms.push_back({x.index, x.e % q});
        for (const Exponent& x : fv) e.terms.push_back({x.index, sub_mod(0, x.e % q, q)});
        bool complete = lu == 1 && lv == 1;
        if (!complete) {
          ++partial;
          if (lu == 1) {  // L divides v: negate, so that L comes with +1
            for (SparseTerm& t : e.terms) t.coefficient = sub_mod(0, t.coefficient, q);
            e.rhs = sub_mod(0, e.rhs, q);
          }
          const auto [at, first] = waiting.try_emplace(lu == 1 ? lv : lu, e);
          if (!first) {
            for (const SparseTerm& t : at->second.terms)
              e.terms.push_back({t.column, sub_mod(0, t.coefficient, q)});
            e.rhs = sub_mod(e.rhs, at->second.rhs, q);
            complete = true;
            ++combined;
          }
        }
        if (complete) {
          relations.push_back(std::move(e));
          if (steps) {
            if (!shown && lu == 1 && lv == 1) {  // the first one over the base alone
              steps->on_first_relation(k, mp.from(z), u, v, powers(fu, base), powers(fv, base));
              shown = true;
            }
            steps->on_relation_progress(relations.size(), target, candidates);
          }
        }
      }
      z = mp.mul(z, gs);
      k = add_mod(k, s, q);
    }
    if (steps) steps->on_large_primes(large, partial, combined);
    if (steps) steps->on_relations(relations.size(), target, candidates);
    if (relations.size() < target) {
      if (steps) steps->on_give_up(Failure::too_few_relations);
      return std::nullopt;
    }

    solution = solve_mod_prime(relations, size, q);
    if (steps) steps->on_elimination(solution.stats);
    if (!solution.stats.consistent) {
      if (steps) steps->on_give_up(Failure::inconsistent_system);
      return std::nullopt;
    }
    std::vector<std::uint8_t> held(size, 0);
    for (const SparseEquation& e : relations) {
      for (const SparseTerm& t : e.terms) held[t.column] = 1;
    }
    // A lone rare prime sharing its one relation with another stays unknown, and costs nothing;
    // a small prime unknown, or many, would make the individual logarithm hard to find.
    std::size_t held_count = 0, hidden = 0;
    for (std::size_t i = 0; i < size; ++i) {
      held_count += held[i];
      if (held[i] && !solution.known[i]) hidden += i < 8 ? size : 1;
    }
    if (10 * hidden <= held_count || round == 3) break;
    target += std::max<std::size_t>(8, size / 10);
  }

  // A sample of the base's logarithms, checked on the q-parts by powers.
  const u64 gc = mp.pow(g, cofactor);
  std::vector<std::size_t> sample;
  for (std::size_t i = 0; i < size && sample.size() < 5; ++i) {
    if (solution.known[i]) sample.push_back(i);
  }
  for (int extra = 0; extra < 3; ++extra) {
    const std::size_t i = random.next() % size;
    if (solution.known[i] && std::find(sample.begin(), sample.end(), i) == sample.end())
      sample.push_back(i);
  }
  // The drawn ones in increasing order, after the smallest, for the reader.
  std::sort(sample.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(5, sample.size())),
            sample.end());
  for (std::size_t i : sample) {
    const u64 l = base.prime[i], log = solution.value[i];
    const bool holds = mp.pow(mp.to(l), cofactor) == mp.pow(gc, log);
    if (steps) steps->on_base_log_checked(l, log, holds);
    if (!holds) {
      if (steps) steps->on_give_up(Failure::wrong_base_log);
      return std::nullopt;
    }
  }

  // delta·gamma^k smooth, with every prime's logarithm known.
  u64 j = nonzero_below(random, q);
  const u64 t = nonzero_below(random, q);
  u64 w = mp.mul(d, mp.pow(g, j));
  const u64 gt = mp.pow(g, t);
  const auto logs_known = [&](const std::vector<Exponent>& f) {
    return std::all_of(f.begin(), f.end(),
                       [&](const Exponent& x) { return solution.known[x.index]; });
  };
  const u64 tries_most = std::min<u64>(most, 4 * candidates + 100000);
  for (u64 tries = 1; tries <= tries_most; ++tries) {
    u64 u, v;
    half_gcd(p, mp.from(w), root, u, v);
    fu.clear();
    fv.clear();
    if (factor_over(static_cast<std::uint32_t>(u), base, fu) &&
        factor_over(static_cast<std::uint32_t>(v), base, fv) && logs_known(fu) && logs_known(fv)) {
      u64 log = sub_mod(0, j, q);
      for (const Exponent& x : fu) log = add_mod(log, mul_mod(x.e, solution.value[x.index], q), q);
      for (const Exponent& x : fv) log = sub_mod(log, mul_mod(x.e, solution.value[x.index], q), q);
      if (steps)
        steps->on_individual_log(j, mp.from(w), u, v, powers(fu, base), powers(fv, base), tries,
                                 log);
      if (mp.pow(g, log) != d) {
        if (steps) steps->on_give_up(Failure::wrong_individual_log);
        return std::nullopt;
      }
      return log;
    }
    w = mp.mul(w, gt);
    j = add_mod(j, t, q);
  }
  if (steps) steps->on_give_up(Failure::no_smooth_value);
  return std::nullopt;
}

}  // namespace arith64
