// The factoring pipeline: trial division, perfect powers, rho, p − 1, curves, the sieve.
#include "arithmp/factor.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "arith64/factor.hpp"
#include "arith64/prime.hpp"
#include "arith64/split_mix.hpp"
#include "arithmp/split.hpp"

namespace arithmp {

namespace {

using Clock = std::chrono::steady_clock;

constexpr u64 kTrialBound = 1u << 16;

// How hard each method tries on a composite of a given size, before the sieve. The sieve's
// time grows about tenfold every 32 bits (tens of milliseconds at 128 bits, seconds at 200);
// rho, p − 1 and the curves are held to about a tenth of it, since a balanced semiprime gains
// nothing from them, while a factor of a dozen digits costs the curves far less than the sieve.
struct Effort {
  std::size_t bits;     // for composites of at most this many bits
  u64 rho;              // steps of the walk
  u64 pm1_b1, pm1_b2;   // bounds of p − 1
  unsigned ecm_levels;  // the first levels of the ladder run before the sieve
  unsigned ecm_share;   // percent of the last of those levels' curves
  // Without the sieve and without a time limit: the levels run before the part is left.
  unsigned levels_without_limit;
};

// Above the sieve's sizes a curve costs seconds and more: fewer of them, and none past 4096 bits
// unless a time limit asks for them.
constexpr Effort kEfforts[] = {
    {140, 1u << 10, 1000, 20000, 0, 0, 3},
    {170, 1u << 12, 3000, 100000, 1, 8, 3},
    {190, 1u << 13, 10000, 500000, 1, 50, 3},
    {220, 1u << 14, 30000, 1500000, 2, 8, 3},
    {260, 1u << 15, 50000, 2500000, 2, 100, 3},
    {300, 1u << 15, 100000, 5000000, 3, 30, 3},
    {1024, 1u << 16, 200000, 10000000, 3, 100, 3},
    {4096, 1u << 14, 50000, 1000000, 3, 100, 2},
    {~std::size_t{0}, 1u << 11, 5000, 100000, 3, 100, 0},
};

const Effort& effort_for(std::size_t bits) {
  for (const Effort& e : kEfforts)
    if (bits <= e.bits) return e;
  return kEfforts[std::size(kEfforts) - 1];
}

// The usual ladder of curves: B1 and the curves that find most factors of the next size up.
struct Level {
  u64 b1;
  u64 curves;
};
constexpr Level kLadder[] = {{2000, 25},      {11000, 90},     {50000, 300},     {250000, 700},
                             {1000000, 1800}, {3000000, 5100}, {11000000, 10600}};

u64 ecm_b2(u64 b1) {
  return 100 * b1;
}

// What is left to do on one part n^e of the number.
struct Item {
  Int m;
  unsigned e;
  bool tried = false;  // rho and p − 1 already ran on a multiple of m
  unsigned level = 0;  // the first level of curves not yet run on a multiple of m
};

class Pipeline {
 public:
  Pipeline(const FactorOptions& options, FactorSteps* steps)
      : options_(options), steps_(steps), rng_{options.seed * 0x9E3779B97F4A7C15ULL + 1} {}

  Factorization run(const Int& n);

 private:
  bool stopped() const {
    if (stop_.load(std::memory_order_relaxed)) return true;
    if (options_.stop && options_.stop->load(std::memory_order_relaxed)) return true;
    if (options_.time_limit > 0 && Clock::now() >= deadline_) return true;
    return false;
  }
  void add_prime(const Int& p, unsigned e) { primes_[p] += e; }
  void small(const Int& m, unsigned e);
  void work(Item item);
  void split(const Item& item, const Int& d, unsigned level, bool tried);
  Int run_curves(const Int& m, const Level& level, u64 count);
  void watch();
  // σ of the index-th curve of the run, in 2 … 2^32 − 1.
  u64 sigma(u64 index) const {
    arith64::SplitMix mix{options_.seed * 0xD1B54A32D192ED03ULL + index};
    return 2 + mix.below((u64{1} << 32) - 2);
  }

  const FactorOptions& options_;
  FactorSteps* steps_;
  arith64::SplitMix rng_;
  Clock::time_point deadline_;
  std::atomic<bool> stop_{false};
  u64 curves_ = 0;  // curves counted so far: the next σ is sigma(curves_)
  std::vector<Item> queue_;
  std::map<Int, unsigned> primes_;
  std::vector<std::pair<Item, Left>> left_;
  std::mutex watch_mutex_;
  std::condition_variable watch_changed_;
  bool finished_ = false;
};

void Pipeline::small(const Int& m, unsigned e) {
  const arith64::Factorization f = arith64::factor(to_u64(m));
  std::vector<PrimeFactor> found;
  for (const arith64::PrimePower& pp : f) {
    found.push_back({from_u64(pp.p), pp.e, Primality::proved});
    add_prime(found.back().p, pp.e * e);
  }
  if (steps_) steps_->on_small(m, found);
}

// m = d · (m / d): both parts queued, where the work on m stopped.
void Pipeline::split(const Item& item, const Int& d, unsigned level, bool tried) {
  const Int other = item.m / d;
  queue_.push_back({d, item.e, tried, level});
  queue_.push_back({other, item.e, tried, level});
}

// Runs count curves of one level on m, several at once on options_.threads threads, and
// returns the factor of the first curve in order that found one (0 for none); count becomes
// the curves up to that one. Each σ is drawn in curve order, so the answer and the count do not
// depend on the threads.
Int Pipeline::run_curves(const Int& m, const Level& level, u64 count) {
  const unsigned threads = std::max(1u, options_.threads);
  const u64 b2 = ecm_b2(level.b1);
  Attempt a;
  a.method = Method::ecm;
  a.m = m;
  a.b1 = level.b1;
  a.b2 = b2;
  const Clock::time_point start = Clock::now();
  std::vector<u64> sigmas(threads);
  std::vector<SplitResult> results(threads);
  for (u64 done = 0; done < count && a.d == 0 && !stopped();) {
    const unsigned batch = static_cast<unsigned>(std::min<u64>(threads, count - done));
    for (unsigned t = 0; t < batch; ++t) sigmas[t] = sigma(curves_ + t);
    auto curve = [&](unsigned t) { results[t] = ecm_curve(m, sigmas[t], level.b1, b2, &stop_); };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < batch; ++t) {
      try {
        pool.emplace_back(curve, t);
      } catch (const std::system_error&) {
        curve(t);  // no thread to be had: that curve here, in turn
      }
    }
    curve(0);
    for (std::thread& th : pool) th.join();
    // A stop makes every curve of the batch return early: none of them counts.
    if (stopped()) break;
    for (unsigned t = 0; t < batch; ++t) {
      if (results[t].d == 0) continue;
      a.d = results[t].d;
      a.stage = results[t].stage;
      a.sigma = sigmas[t];
      a.curves = done + t + 1;
      break;
    }
    curves_ += a.d != 0 ? a.curves - done : batch;
    done += batch;
    if (a.d == 0) a.curves = done;
  }
  a.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (steps_ && a.curves > 0) steps_->on_attempt(a);
  return a.d;
}

void Pipeline::work(Item item) {
  const Int& m = item.m;
  if (m == 1) return;
  if (fits_u64(m)) return small(m, item.e);
  if (is_probable_prime(m)) return add_prime(m, item.e);
  // m has no prime factor below 2^16, so a k-th root of it is above 2^16.
  const std::size_t bits = bit_length(m);
  for (u64 k : primes_up_to(static_cast<std::uint32_t>(bits / 16 + 1))) {
    if (k * 16 >= bits) break;
    Int root;
    if (mpz_root(root.get_mpz_t(), m.get_mpz_t(), static_cast<unsigned long>(k)) != 0) {
      if (steps_) steps_->on_perfect_power(m, root, static_cast<unsigned>(k));
      queue_.push_back({root, item.e * static_cast<unsigned>(k), item.tried, item.level});
      return;
    }
  }
  if (stopped()) return left_.push_back({item, Left::time_limit});

  const Effort& effort = effort_for(bits);
  if (!item.tried) {
    Clock::time_point start = Clock::now();
    const SplitResult rho = pollard_brent(m, effort.rho, rng_.next(), &stop_);
    Attempt a;
    a.method = Method::rho;
    a.m = m;
    a.d = rho.d;
    a.iterations = rho.iterations;
    a.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // A walk cut short by the limit is not reported: its length would depend on the clock.
    if (rho.d == 0 && stopped()) return left_.push_back({item, Left::time_limit});
    if (steps_) steps_->on_attempt(a);
    if (rho.d != 0) return split(item, rho.d, 0, false);

    start = Clock::now();
    const SplitResult pm1 = pollard_pm1(m, effort.pm1_b1, effort.pm1_b2, &stop_);
    a = Attempt{};
    a.method = Method::pm1;
    a.m = m;
    a.d = pm1.d;
    a.b1 = effort.pm1_b1;
    a.b2 = effort.pm1_b2;
    a.stage = pm1.stage;
    a.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (stopped()) return left_.push_back({item, Left::time_limit});
    if (steps_) steps_->on_attempt(a);
    if (pm1.d != 0) return split(item, pm1.d, 0, true);
  }

  // The curves' share before the sieve: whole levels, then a part of the next one.
  const bool sieve = mpz_sizeinbase(m.get_mpz_t(), 10) <= options_.siqs_max_digits &&
                     bits >= siqs_min_bits && bits <= siqs_max_bits;
  const unsigned full = sieve ? effort.ecm_levels : effort.levels_without_limit;
  for (unsigned level = item.level; level < full && level < std::size(kLadder); ++level) {
    u64 count = kLadder[level].curves;
    if (sieve && level + 1 == full) count = std::max<u64>(1, count * effort.ecm_share / 100);
    const Int d = run_curves(m, kLadder[level], count);
    if (d != 0) return split(item, d, level, true);
    if (stopped()) return left_.push_back({item, Left::time_limit});
  }
  unsigned next = std::max(item.level, full);

  if (sieve) {
    SiqsOptions so;
    so.threads = std::max(1u, options_.threads);
    so.seed = options_.seed;
    so.stop = &stop_;
    const Clock::time_point start = Clock::now();
    const std::optional<Int> d = siqs_factor(m, so, steps_ ? steps_->siqs_steps() : nullptr);
    Attempt a;
    a.method = Method::siqs;
    a.m = m;
    a.d = d && *d > 1 && *d < m && m % *d == 0 ? *d : Int(0);
    a.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (steps_) steps_->on_attempt(a);
    if (a.d != 0) return split(item, a.d, next, true);
    if (stopped()) return left_.push_back({item, Left::time_limit});
  }

  // No sieve for m, or it failed: more curves while the time limit allows.
  const unsigned last = options_.time_limit > 0 ? static_cast<unsigned>(std::size(kLadder))
                                                : effort.levels_without_limit;
  for (unsigned level = next; level < last; ++level) {
    const Int d = run_curves(m, kLadder[level], kLadder[level].curves);
    if (d != 0) return split(item, d, level, true);
    if (stopped()) return left_.push_back({item, Left::time_limit});
  }
  left_.push_back({item, Left::effort});
}

// Sets stop_ at the deadline, or when the caller's flag is set.
void Pipeline::watch() {
  std::unique_lock lock(watch_mutex_);
  while (!finished_) {
    if (stopped()) {
      stop_ = true;
      return;
    }
    watch_changed_.wait_for(lock, std::chrono::milliseconds(20));
  }
}

Factorization Pipeline::run(const Int& n) {
  Factorization f;
  if (n < 1) return f;
  deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(options_.time_limit));
  if (fits_u64(n)) {
    small(n, 1);
  } else {
    // Trial division, the cofactor below 2^64 handed to the 64-bit path at once.
    Int m = n;
    std::vector<PrimeFactor> found;
    for (std::uint32_t p : primes_up_to(kTrialBound)) {
      if (p >= kTrialBound || fits_u64(m)) break;
      if (!mpz_divisible_ui_p(m.get_mpz_t(), p)) continue;
      unsigned e = 0;
      while (mpz_divisible_ui_p(m.get_mpz_t(), p)) {
        mpz_divexact_ui(m.get_mpz_t(), m.get_mpz_t(), p);
        ++e;
      }
      found.push_back({Int(p), e, Primality::proved});
      add_prime(found.back().p, e);
    }
    if (steps_) steps_->on_trial_division(n, kTrialBound, found, m);
    queue_.push_back({m, 1});
    std::thread watcher;
    if (options_.time_limit > 0 || options_.stop) {
      try {
        watcher = std::thread([this] { watch(); });
      } catch (const std::system_error&) {
        // No watcher: the stages still look at the clock between runs.
      }
    }
    try {
      while (!queue_.empty()) {
        Item item = std::move(queue_.back());
        queue_.pop_back();
        work(std::move(item));
      }
    } catch (...) {
      {
        std::lock_guard lock(watch_mutex_);
        finished_ = true;
      }
      if (watcher.joinable()) watcher.join();
      throw;
    }
    {
      std::lock_guard lock(watch_mutex_);
      finished_ = true;
    }
    watch_changed_.notify_all();
    if (watcher.joinable()) watcher.join();
  }

  // The parts left, made prime to the primes and to each other by division and gcds.
  std::map<Int, std::pair<unsigned, Left>> composites;
  std::vector<std::pair<Int, std::pair<unsigned, Left>>> pending;
  for (auto& [item, why] : left_) pending.push_back({item.m, {item.e, why}});
  while (!pending.empty()) {
    auto [m, info] = pending.back();
    pending.pop_back();
    for (const auto& [p, e] : primes_)
      while (m % p == 0) m /= p, primes_[p] += info.first;
    if (m == 1) continue;
    if (fits_u64(m)) {
      small(m, info.first);
      continue;
    }
    if (is_probable_prime(m)) {
      add_prime(m, info.first);
      continue;
    }
    bool merged = false;
    for (auto it = composites.begin(); it != composites.end(); ++it) {
      const Int g = gcd(it->first, m);
      if (g == 1) continue;
      const Int c = it->first;
      const auto ci = it->second;
      composites.erase(it);
      if (g == m && g == c) {
        composites[c] = {ci.first + info.first, ci.second};
      } else {
        pending.push_back({g, {ci.first + info.first, ci.second}});
        if (c != g) pending.push_back({c / g, ci});
        if (m != g) pending.push_back({m / g, info});
      }
      merged = true;
      break;
    }
    if (!merged) composites[m] = info;
  }

  for (const auto& [p, e] : primes_) {
    PrimalityProof proof;
    if (fits_u64(p)) {
      proof.status = Primality::proved;
      proof.certificate.n = p;  // a leaf: the deterministic test below 2^64
    } else {
      proof = prove_prime(p, options_.prove);
    }
    if (proof.status == Primality::composite) {
      // BPSW passed and the proof found it composite: kept as a part not split.
      composites[p] = {e, Left::effort};
      continue;
    }
    f.primes.push_back({p, e, proof.status});
    if (steps_) steps_->on_prime(p, proof);
  }
  for (const auto& [m, info] : composites) {
    f.composites.push_back({m, info.first});
    if (steps_) steps_->on_composite(m, info.first, info.second);
  }
  if (product(f) != n) throw std::logic_error("arithmp::factor: the parts do not multiply to n");
  return f;
}

}  // namespace

Factorization factor(const Int& n, const FactorOptions& options, FactorSteps* steps) {
  Pipeline pipeline(options, steps);
  return pipeline.run(n);
}

Int product(const Factorization& f) {
  Int r = 1;
  Int t;
  for (const PrimeFactor& pp : f.primes) {
    mpz_pow_ui(t.get_mpz_t(), pp.p.get_mpz_t(), pp.e);
    r *= t;
  }
  for (const CompositeFactor& c : f.composites) {
    mpz_pow_ui(t.get_mpz_t(), c.m.get_mpz_t(), c.e);
    r *= t;
  }
  return r;
}

}  // namespace arithmp
