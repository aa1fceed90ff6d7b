// The self-initialising quadratic sieve: parameters, factor base, the threads' A's merged in
// order, the matrix, the square roots.
#include "arithmp/siqs.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#if defined(__linux__)
#include <sched.h>
#endif

#include "arith64/integer.hpp"
#include "arith64/split_mix.hpp"
#include "arithmp/prime.hpp"
#include "siqs_matrix.hpp"
#include "siqs_relations.hpp"
#include "siqs_sieve.hpp"

namespace arithmp {

namespace {

using siqs::AValue;
using siqs::Base;
using siqs::Collected;
using siqs::Relation;
using siqs::u32;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sizes by bits of kn, interpolated between rows: primes in the base, sieve blocks (of 32 KiB)
// per polynomial, the large-prime bound as a multiple of the largest prime, the bits a candidate
// may miss beyond its large primes (the unsieved small primes, the rounding of logs), and the
// bound on a rest of two large primes as a power of the large-prime bound (0: one large prime;
// on from halfway to the first row with two).
struct Row {
  double bits, primes, blocks, large, slack, twice;
};
constexpr Row table[] = {
    {40, 40, 1, 40, 6, 0},         {64, 80, 1, 60, 6, 0},          {100, 150, 1, 80, 7, 0},
    {128, 420, 1, 100, 8, 0},      {150, 950, 1, 120, 10, 0},      {170, 1900, 2, 140, 12, 0},
    {190, 3200, 3, 160, 12, 0},    {200, 4000, 4, 100, 8, 1.6},    {215, 6200, 6, 100, 8, 1.65},
    {230, 9000, 8, 100, 8, 1.7},   {250, 12000, 10, 110, 8, 1.75}, {280, 24000, 12, 120, 8, 1.8},
    {310, 45000, 16, 130, 8, 1.8}, {350, 70000, 20, 140, 8, 1.8},  {400, 100000, 24, 150, 8, 1.8},
};

Row parameters_for(double bits) {
  if (bits <= table[0].bits) return table[0];
  for (std::size_t i = 1; i < std::size(table); ++i)
    if (bits <= table[i].bits) {
      const Row &lo = table[i - 1], &hi = table[i];
      const double f = (bits - lo.bits) / (hi.bits - lo.bits);
      auto mix = [f](double x, double y) { return x + f * (y - x); };
      return {bits,
              mix(lo.primes, hi.primes),
              mix(lo.blocks, hi.blocks),
              mix(lo.large, hi.large),
              mix(lo.slack, hi.slack),
              lo.twice > 0 ? mix(lo.twice, hi.twice)
              : f > 0.5    ? hi.twice
                           : 0};
    }
  return table[std::size(table) - 1];
}

std::vector<u32> primes_below(u32 limit) {
  std::vector<char> composite(limit, 0);
  std::vector<u32> out;
  for (u32 i = 2; i < limit; ++i) {
    if (composite[i]) continue;
    out.push_back(i);
    for (u64 j = u64{i} * i; j < limit; j += i) composite[j] = 1;
  }
  return out;
}

u64 pow_mod(u64 a, u64 e, u64 p) {
  u64 r = 1;
  for (a %= p; e != 0; e >>= 1, a = a * a % p)
    if (e & 1) r = r * a % p;
  return r;
}

// A square root of a quadratic residue a mod an odd prime p < 2^32 (Tonelli–Shanks).
u64 sqrt_mod(u64 a, u64 p) {
  a %= p;
  if (a == 0) return 0;
  if (p % 4 == 3) return pow_mod(a, (p + 1) / 4, p);
  u64 q = p - 1, s = 0;
  while (q % 2 == 0) q /= 2, ++s;
  u64 z = 2;
  while (pow_mod(z, (p - 1) / 2, p) != p - 1) ++z;
  u64 m = s, c = pow_mod(z, q, p), t = pow_mod(a, q, p), r = pow_mod(a, (q + 1) / 2, p);
  while (t != 1) {
    u64 i = 0, t2 = t;
    while (t2 != 1) t2 = t2 * t2 % p, ++i;
    u64 b = c;
    for (u64 j = 0; j + 1 < m - i; ++j) b = b * b % p;
    m = i, c = b * b % p, t = t * c % p, r = r * b % p;
  }
  return r;
}

// The Knuth–Schroeppel choice: the odd squarefree k < 100 whose kn has the most small primes
// as quadratic residues, for the size it adds.
unsigned multiplier(const Int& n, const std::vector<u32>& small) {
  static constexpr unsigned candidates[] = {1,  3,  5,  7,  11, 13, 15, 17, 19, 21, 23, 29, 31, 33,
                                            35, 37, 39, 41, 43, 47, 51, 53, 55, 57, 59, 61, 65, 67,
                                            69, 71, 73, 77, 79, 83, 85, 87, 89, 91, 93, 95, 97};
  unsigned best = 1;
  double best_score = -1e9;
  // n mod each small prime, its squares and the weights of its logs once, not once per k.
  std::vector<u64> residues(small.size());
  std::vector<double> shared(small.size()), residue(small.size());
  std::vector<std::vector<char>> square(small.size());
  for (std::size_t i = 0; i < small.size(); ++i) {
    residues[i] = mpz_fdiv_ui(n.get_mpz_t(), small[i]);
    square[i].resize(small[i]);
    // x^2 from (x - 1)^2 + 2x - 1, below 3p before its reduction: no division.
    for (u64 x = 1, sq = 0; 2 * x < small[i]; ++x) {
      sq += 2 * x - 1;
      while (sq >= small[i]) sq -= small[i];
      square[i][sq] = 1;
    }
    shared[i] = std::log(double(small[i])) / small[i];
    residue[i] = 2 * std::log(double(small[i])) / (small[i] - 1);
  }
  const u64 n8 = mpz_fdiv_ui(n.get_mpz_t(), 8);
  for (unsigned k : candidates) {
    const u64 kn8 = (n8 * k) % 8;
    double score = -0.5 * std::log(double(k));
    score += kn8 == 1 ? 2 * std::log(2.0) : kn8 == 5 ? std::log(2.0) : 0.5 * std::log(2.0);
    for (std::size_t i = 0; i < small.size(); ++i) {
      const u32 p = small[i];
      if (p == 2) continue;
      if (k % p == 0) {
        score += shared[i];
        continue;
      }
      const u64 r = (residues[i] * k) % p;
      if (r != 0 && square[i][r]) score += residue[i];
    }
    if (score > best_score) best_score = score, best = k;
  }
  return best;
}

// The cores this process may run on (its affinity mask), 1 at least.
unsigned usable_cores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

// Whether n is a perfect power, given the primes up to its bit length: a k-th power is a p-th
// power for each prime p dividing k.
bool perfect_power(const Int& n, const std::vector<u32>& primes) {
  Int r;
  for (u32 k : primes) {
    if (k > bit_length(n)) break;
    if (mpz_root(r.get_mpz_t(), n.get_mpz_t(), k) != 0) return true;
  }
  return false;
}

// The run's A's, in a fixed sequence from the seed: s - 1 primes at random near the ideal size,
// the last the one that brings the product nearest the target. Repeats are skipped.
class AGenerator {
 public:
  AGenerator(const Base& base, const Int& target, unsigned s, u64 seed)
      : base_(base), target_(target), s_(s), rng_{seed * 0x9E3779B97F4A7C15ULL + 12345} {
    const double ideal =
        std::pow(2.0, static_cast<double>(mpz_sizeinbase(target.get_mpz_t(), 2)) / s);
    lo_ = base.first_sieved;
    while (lo_ < base.primes.size() && !base.sieved[lo_]) ++lo_;
    std::size_t mid = lo_;
    while (mid + 1 < base.primes.size() && base.primes[mid] < ideal) ++mid;
    const std::size_t span = std::max<std::size_t>(30, 2 * s);
    lo_ = std::max(lo_, mid > span ? mid - span : 0);
    hi_ = std::min(base.primes.size(), lo_ + 2 * span + 1);
    // Too few primes there for s - 1 distinct ones (a tiny base): the whole base, or no A at all.
    auto sieved_in = [&] {
      return std::count(base.sieved.begin() + static_cast<std::ptrdiff_t>(lo_),
                        base.sieved.begin() + static_cast<std::ptrdiff_t>(hi_), 1);
    };
    if (sieved_in() < static_cast<std::ptrdiff_t>(s) + 1)
      lo_ = base.first_sieved, hi_ = base.primes.size();
    usable_ = lo_ < hi_ && sieved_in() >= static_cast<std::ptrdiff_t>(s) + 1;
  }
  // The next A, or false when the base cannot give a new one.
  bool next(AValue& out) {
    if (!usable_) return false;
    for (int attempt = 0; attempt < 1000; ++attempt) {
      std::vector<u32> f;
      Int a = 1;
      while (f.size() + 1 < s_) {
        const u32 i = static_cast<u32>(lo_ + rng_.below(hi_ - lo_));
        if (std::find(f.begin(), f.end(), i) != f.end() || !base_.sieved[i]) continue;
        f.push_back(i);
        a *= base_.primes[i];
      }
      const Int want = target_ / a;
      if (!want.fits_ulong_p()) continue;
      const u64 w = want.get_ui();
      // The sieved prime nearest w, not already taken.
      auto it = std::lower_bound(base_.primes.begin(), base_.primes.end(), w);
      std::size_t j = static_cast<std::size_t>(it - base_.primes.begin());
      if (j >= base_.primes.size()) j = base_.primes.size() - 1;
      bool found = false;
      for (std::size_t d = 0; d < 16 && !found; ++d)
        for (std::size_t cand : {j + d, j - d - 1})
          if (cand < base_.primes.size() && cand >= base_.first_sieved && base_.sieved[cand] &&
              std::find(f.begin(), f.end(), cand) == f.end() && base_.primes[cand] > 2) {
            f.push_back(static_cast<u32>(cand));
            found = true;
            break;
          }
      if (!found) continue;
      std::sort(f.begin(), f.end());
      if (!seen_.insert(f).second) continue;
      out = siqs::make_a(base_, count_++, std::move(f));
      return true;
    }
    return false;
  }

 private:
  const Base& base_;
  Int target_;
  unsigned s_;
  arith64::SplitMix rng_;
  std::size_t lo_ = 0, hi_ = 0;
  bool usable_ = false;
  std::set<std::vector<u32>> seen_;
  u64 count_ = 0;
};

// The square root of one dependency: X = ∏ x, Y = √∏ (x^2 - kn) from the exponents; a proper
// factor of n from gcd(X - Y, n), or 0.
Int try_dependency(const Base& base, const Collected& c, const std::vector<std::size_t>& ids) {
  std::vector<u64> exponent(base.primes.size() + 1);
  std::map<u64, u64> large;
  Int x = 1;
  for (std::size_t id : ids) {
    const Relation& r = c.relations[id];
    x = x * r.x % base.n;
    for (u32 col : r.columns) ++exponent[col];
    if (r.large != 1) ++large[r.large];
    if (r.large2 != 1) ++large[r.large2];
  }
  Int y = 1, t;
  for (std::size_t col = 1; col < exponent.size(); ++col) {
    if (exponent[col] % 2 != 0) return 0;
    if (exponent[col] == 0) continue;
    mpz_powm_ui(t.get_mpz_t(), Int(base.primes[col - 1]).get_mpz_t(), exponent[col] / 2,
                base.n.get_mpz_t());
    y = y * t % base.n;
  }
  if (exponent[0] % 2 != 0) return 0;
  for (auto [p, e] : large) {
    if (e % 2 != 0) return 0;
    mpz_powm_ui(t.get_mpz_t(), Int(p).get_mpz_t(), e / 2, base.n.get_mpz_t());
    y = y * t % base.n;
  }
  if (x < 0) x += base.n;
  if ((x * x - y * y) % base.n != 0) return 0;  // a wrong relation: never trust it
  Int g = gcd(Int(x - y), base.n);
  if (g > 1 && g < base.n) return g;
  return 0;
}

}  // namespace

std::optional<Int> siqs_factor(const Int& n, const SiqsOptions& options, SiqsSteps* steps) {
  SiqsSteps quiet;
  SiqsSteps& report = steps ? *steps : quiet;
  const std::size_t nbits = bit_length(n);
  if (n < 0 || nbits < siqs_min_bits || nbits > siqs_max_bits || mpz_even_p(n.get_mpz_t()))
    return std::nullopt;
  const std::vector<u32> small = primes_below(1000);
  for (u32 p : small)
    if (mpz_divisible_ui_p(n.get_mpz_t(), p)) return std::nullopt;
  if (perfect_power(n, small) || is_probable_prime(n)) return std::nullopt;

  Base base;
  base.n = n;
  base.multiplier = multiplier(n, std::vector<u32>(small.begin(), small.begin() + 60));
  base.kn = n * static_cast<unsigned long>(base.multiplier);
  const double bits = static_cast<double>(bit_length(base.kn));
  const Row row = parameters_for(bits);
  const std::size_t wanted = static_cast<std::size_t>(row.primes);

  // The base: 2, the primes of k, and the odd primes where kn is a nonzero square.
  // The k-th prime is near k ln k and about half the primes are in the base: a first bound with
  // room to spare, raised if short.
  for (u32 limit = std::max<u32>(4096, static_cast<u32>(3 * wanted * std::log(2.0 * wanted + 2)));;
       limit *= 4) {
    base.primes.clear(), base.roots.clear(), base.sieved.clear();
    for (u32 p : primes_below(limit)) {
      if (base.primes.size() >= wanted) break;
      const u64 r = mpz_fdiv_ui(base.kn.get_mpz_t(), p);
      if (p == 2 || base.multiplier % p == 0) {
        base.primes.push_back(p), base.roots.push_back(0), base.sieved.push_back(0);
        continue;
      }
      if (r == 0) return Int(p);  // p divides kn, not k: it divides n
      if (arith64::jacobi(r, p) != 1) continue;
      base.primes.push_back(p);
      base.roots.push_back(static_cast<u32>(sqrt_mod(r, p)));
      base.sieved.push_back(1);
    }
    if (base.primes.size() >= wanted) break;
  }
  const u64 largest = base.primes.back();

  base.block = 32768, base.block_shift = 15;
  // M from the table, smaller for small n so that A stays a product of primes of the base.
  const Int root2kn = sqrt(Int(2 * base.kn));
  u64 m = static_cast<u64>(row.blocks * base.block / 2);
  {
    const u64 p_low = base.primes[base.primes.size() / 4];
    const Int cap = root2kn / (Int(p_low) * p_low);
    if (cap < m) m = std::max<u64>(1024, cap.get_ui());
    m = (m + 63) / 64 * 64;
  }
  base.half_width = m;
  base.length = 2 * m;
  const Int target = root2kn / static_cast<unsigned long>(m);
  const double target_bits = std::log2(target.get_d());
  // s primes of A, each below 2000 and well inside the base.
  const double per_prime =
      std::log2(std::min<double>(2000, base.primes[base.primes.size() * 2 / 3]));
  const unsigned s = std::max(2u, static_cast<unsigned>(std::ceil(target_bits / per_prime)));

  // From 200 bits on the primes below 100 cost more passes than their logs are worth: the rows'
  // slack takes them.
  const u64 small_limit = bits > 195 ? 100 : 30;
  base.first_sieved = 0;
  while (base.first_sieved < base.primes.size() && base.primes[base.first_sieved] < small_limit)
    ++base.first_sieved;
  // An interval within the L2 cache takes its large primes straight in, found again by division;
  // buckets pay only beyond.
  base.whole = options.large_sieve == 1 || (options.large_sieve == 0 && base.length <= 10 * 32768);
  // Straight in, the primes above an eighth of a block hit too seldom to pay for a pass per block.
  const u64 large_from = base.whole ? base.block / 8 : base.block / 4;
  base.first_large = base.primes.size();
  for (std::size_t i = 0; i < base.primes.size(); ++i)
    if (base.primes[i] > large_from) {
      base.first_large = i;
      break;
    }
  base.large_bound = std::min<u64>(static_cast<u64>(row.large * largest), largest * largest - 1);
  // log2 |q(x)| <= log2(M sqrt(kn / 2)); a candidate may miss the large prime and the slack.
  const double q_bits = std::log2(double(m)) + bits / 2 - 0.5;
  double rest_bits = std::log2(double(base.large_bound));
  const double twice = options.large_primes == 1   ? 0
                       : options.large_primes == 2 ? (row.twice > 0 ? row.twice : 1.7)
                                                   : row.twice;
  if (twice > 0) {
    rest_bits = std::min(62.0, rest_bits * twice);
    base.double_bound = static_cast<u64>(std::exp2(rest_bits));
  }
  const double threshold = std::max(0.0, q_bits - rest_bits - row.slack);
  const double scale = std::min(1.0, 110.0 / q_bits);
  base.logs.resize(base.primes.size());
  for (std::size_t i = 0; i < base.primes.size(); ++i)
    base.logs[i] =
        static_cast<std::uint8_t>(std::lround(std::log2(double(base.primes[i])) * scale));
  base.init = static_cast<std::uint8_t>(128 - std::lround(threshold * scale));

  // More threads than the cores this process may run on only take turns.
  const unsigned threads = std::min(std::clamp(options.threads, 1u, 256u), usable_cores());
  // 32 rows beyond the columns give 32 dependencies at least: enough, as each splits n with
  // probability 1/2 or more.
  std::size_t needed = base.primes.size() + 1 + 32;
  SiqsParameters shown;
  shown.multiplier = static_cast<unsigned>(base.multiplier);
  shown.bits = static_cast<std::size_t>(bits);
  shown.factor_base = base.primes.size();
  shown.largest_prime = largest;
  shown.sieve_half_width = m;
  shown.block_bytes = base.block;
  shown.a_primes = s;
  shown.small_prime_limit = small_limit;
  shown.large_prime_bound = base.large_bound;
  shown.double_large_bound = base.double_bound;
  shown.threshold_bits = threshold;
  shown.relations_needed = needed;
  shown.threads = threads;
  report.parameters(shown);

  AGenerator generator(base, target, s, options.seed);
  std::mutex lock;
  std::condition_variable wake;
  std::map<u64, std::pair<std::vector<Relation>, u64>> finished;  // by A index
  std::vector<AValue> handed;                                     // every A generated, by index
  std::vector<u64> again;  // A's abandoned by an earlier round, handed out first
  bool exhausted = false;
  unsigned running = 0;
  std::condition_variable ahead;  // wakes the threads waiting for allowed to grow
  u64 allowed = UINT64_MAX;       // A's that may be handed out, from the pace of the prefix
  std::atomic<bool> abort{false};
  Collected collected;
  u64 prefix = 0;

  // The next A to sieve, under the lock: first those an earlier round left, then new ones; false
  // when the base gives no more.
  auto next_a = [&](AValue& a) {
    if (!again.empty()) {
      a = handed[again.back()];
      again.pop_back();
      return true;
    }
    if (exhausted || !generator.next(a)) return exhausted = true, false;
    handed.push_back(a);
    return true;
  };
  // Merges the finished A's that continue the prefix, under the lock, until enough.
  double relation_seconds = 0;
  auto enough = [&] { return collected.full.size() + collected.cycles.size() >= needed; };
  auto merge = [&] {
    for (auto it = finished.find(prefix); it != finished.end() && !enough();
         it = finished.find(prefix)) {
      const auto add_start = Clock::now();
      collected.add(std::move(it->second.first), it->second.second);
      relation_seconds += since(add_start);
      finished.erase(it);
      ++prefix;
    }
  };
  auto polynomials = [](const AValue& a) { return u64{1} << (a.factors.size() - 1); };

  auto worker = [&] {
    siqs::Sieve sieve(base);
    for (;;) {
      AValue a;
      {
        // No A far past those the prefix shows to be needed: a thread held up (by the machine's
        // other work) would otherwise keep the prefix back while the others sieve A's never used.
        std::unique_lock<std::mutex> guard(lock);
        ahead.wait(guard, [&] {
          return abort.load() || exhausted || !again.empty() || handed.size() < allowed;
        });
        if (abort.load() || !next_a(a)) {
          --running;
          wake.notify_all();
          return;
        }
      }
      std::vector<Relation> found;
      const bool whole = sieve.run(a, found, abort);
      std::lock_guard<std::mutex> guard(lock);
      if (!whole) {
        --running;
        wake.notify_all();
        return;
      }
      finished.emplace(a.index, std::make_pair(std::move(found), polynomials(a)));
      wake.notify_all();
    }
  };

  // One thread sieves on the caller's, with no pool; its sieve is kept between rounds.
  std::optional<siqs::Sieve> own;
  const std::atomic<bool>& halt = options.stop ? *options.stop : abort;
  double sieve_seconds = 0;
  // A round tries 16 dependencies (of the 32 or more there are), each splitting n with probability
  // 1/2 or more: a second round is rare, a sixth means a fault, not bad luck.
  constexpr int rounds = 6;
  for (int round = 0; round < rounds; ++round) {
    const auto round_start = Clock::now();
    abort = false;
    auto last_report = Clock::now();
    bool stopped = false;
    if (threads == 1) {
      if (!own) own.emplace(base);
      AValue a;
      while (!enough() && !(stopped = options.stop && options.stop->load()) && next_a(a)) {
        std::vector<Relation> found;
        if (!own->run(a, found, halt)) continue;  // stopped: seen at the top
        finished.emplace(a.index, std::make_pair(std::move(found), polynomials(a)));
        merge();
        if (since(last_report) >= 0.25) {
          report.progress(collected.full.size(), collected.cycles.size(), needed);
          last_report = Clock::now();
        }
      }
    } else {
      // One worker first; the others join only when the work outlasts a short delay, and no more
      // of them than the A's it seems to need, so that a small run pays for no threads it
      // cannot use.
      std::vector<std::thread> pool;
      std::unique_lock<std::mutex> guard(lock);
      auto spawn = [&](unsigned count) {
        for (unsigned t = 0; t < count; ++t, ++running) pool.emplace_back(worker);
      };
      allowed = UINT64_MAX;
      spawn(1);
      const u64 first = prefix;
      const std::size_t had = collected.full.size() + collected.cycles.size();
      bool ramped = false;
      for (;;) {
        wake.wait_for(guard, std::chrono::milliseconds(ramped ? 20 : 1));
        merge();
        // The A's the relations so far say are needed (cycles only make it fewer), and one more
        // per thread.
        if (const std::size_t got = collected.full.size() + collected.cycles.size() - had;
            prefix > first && got > 0 && !enough()) {
          const u64 more = ((prefix - first) * (needed - had - got) + got - 1) / got;
          const u64 bound = prefix + more + threads;
          if (bound != allowed) {
            allowed = bound;
            ahead.notify_all();
          }
        }
        stopped = options.stop && options.stop->load();
        if (enough() || stopped ||
            (exhausted && running == 0 && finished.find(prefix) == finished.end()))
          break;
        if (!ramped && since(round_start) >= 0.002) {
          // The A's left at the pace so far, two a thread at least (cycles only speed it up).
          u64 more = threads - 1;
          const std::size_t got = collected.full.size() + collected.cycles.size() - had;
          if (prefix > first && got > 0)
            more = std::min<u64>(more, ((prefix - first) * (needed - had - got) / got + 1) / 2);
          spawn(static_cast<unsigned>(more));
          ramped = true;
        }
        if (since(last_report) >= 0.25) {
          guard.unlock();
          report.progress(collected.full.size(), collected.cycles.size(), needed);
          guard.lock();
          last_report = Clock::now();
        }
      }
      abort = true;
      ahead.notify_all();
      guard.unlock();
      for (auto& t : pool) t.join();
    }
    sieve_seconds += since(round_start);
    if (stopped || !enough()) return std::nullopt;
    report.progress(collected.full.size(), collected.cycles.size(), needed);
    // The next round's work: the A's after the prefix that no thread finished.
    again.clear();
    for (u64 i = handed.size(); i-- > prefix;)
      if (finished.find(i) == finished.end()) again.push_back(i);
    SiqsSieveCounts counts;
    counts.polynomials = collected.polynomials;
    counts.a_values = collected.a_values;
    counts.full = collected.full.size();
    counts.partial = collected.partial;
    counts.double_partial = collected.double_partial;
    counts.cycles = collected.cycles.size();
    for (const auto& cycle : collected.cycles) counts.long_cycles += cycle.size() > 2;
    counts.seconds = sieve_seconds;
    counts.relation_seconds = relation_seconds;
    report.sieved(counts);

    // The matrix: a row per full relation and per cycle, its odd exponents.
    const auto matrix_start = Clock::now();
    std::vector<std::vector<std::size_t>> members;
    std::vector<siqs::Gf2Row> rows;
    std::vector<char> odd(base.primes.size() + 1);
    auto add_row = [&](std::vector<std::size_t> ids) {
      // The columns of all its relations, each flipped once per time it occurs: those left odd,
      // in the order first seen.
      siqs::Gf2Row r;
      for (std::size_t id : ids)
        for (u32 col : collected.relations[id].columns) odd[col] ^= 1;
      for (std::size_t id : ids)
        for (u32 col : collected.relations[id].columns)
          if (odd[col]) r.push_back(col), odd[col] = 0;
      rows.push_back(std::move(r));
      members.push_back(std::move(ids));
    };
    for (std::size_t id : collected.full) add_row({id});
    for (const auto& cycle : collected.cycles) add_row(cycle);
    siqs::Gf2Stats stats;
    const auto deps =
        siqs::gf2_dependencies(rows, base.primes.size() + 1, 16, &stats, options.stop);
    if (options.stop && options.stop->load()) return std::nullopt;
    report.matrix({rows.size(), base.primes.size() + 1, stats.reduced_rows, stats.reduced_columns,
                   deps.size(), since(matrix_start)});

    const auto root_start = Clock::now();
    std::size_t tried = 0;
    for (const auto& dep : deps) {
      if (options.stop && options.stop->load()) return std::nullopt;
      ++tried;
      std::vector<std::size_t> ids;
      for (u32 r : dep) ids.insert(ids.end(), members[r].begin(), members[r].end());
      const Int g = try_dependency(base, collected, ids);
      if (g != 0 && n % g == 0) {
        report.square_root(tried, true, since(root_start));
        return g;
      }
    }
    report.square_root(tried, false, since(root_start));
    if (round + 1 == rounds) break;
    needed += needed / 10 + 16;
    report.more_relations(needed);
  }
  return std::nullopt;
}

}  // namespace arithmp
