// The search for a certificate: APR-CL unless trial division factors n ± 1 far enough at once;
// beyond APR-CL's reach, n − 1 and n + 1 factored side by side, on two threads (trial
// division, then curves of GMP-ECM with growing B1, one p − 1, and the sieve for the cofactors it
// can take) until the primes found are enough for one test: Pocklington–Lehmer or its
// Brillhart–Lehmer–Selfridge refinement on n − 1, Morrison or its refinement on n + 1, or both
// sides together. Each prime used above 2^64 is proved in turn, within one deadline.
#include <ecm.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "arith64/factor.hpp"
#include "arithmp/prime.hpp"
#include "arithmp/siqs.hpp"
#include "prime_detail.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define MODARITH_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MODARITH_LSAN 1
#endif
#endif
#ifdef MODARITH_LSAN
// GMP-ECM 7.0.5 leaves each curve's coefficients allocated (ell_curve_init, never cleared): a
// leak of the library, not ours to free. GMP has no frame pointers, so the sanitizer's fast
// stacks stop at GMP's allocator: that is the frame to name. Our own numbers are mpz_class,
// freed by their destructors.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:ell_curve_init\nleak:__gmp_default_allocate\n";
}
#endif

namespace arithmp {
namespace {

using Clock = std::chrono::steady_clock;

// GMP-ECM asks this between its steps; its callback takes no argument.
thread_local Clock::time_point ecm_deadline;
int ecm_stop() {
  return Clock::now() >= ecm_deadline ? 1 : 0;
}

// The usual bounds for factors of 15, 20, … 40 digits, and the curves run at each.
struct Level {
  double b1;
  unsigned curves;
};
constexpr Level levels[] = {{2000, 25},    {11000, 90}, {50000, 300},
                            {250000, 700}, {1e6, 1800}, {3e6, 5100}};

struct Search {
  Clock::time_point deadline;
  bool over() const { return Clock::now() >= deadline; }
};

// Runs GMP-ECM as set in p (then cleared) on composite m up to b1, stopped at the deadline: a
// proper factor, or nothing.
std::optional<Int> run(ecm_params p, const Int& m, double b1, const Search& search) {
  ecm_deadline = search.deadline;
  p->stop_asap = ecm_stop;
  Int f;
  const int r = ecm_factor(f.get_mpz_t(), const_cast<mpz_ptr>(m.get_mpz_t()), b1, p);
  ecm_clear(p);
  if (r > 0 && f > 1 && f < m) return f;
  return std::nullopt;
}

// A proper factor of composite m by Pollard's p − 1 with B1 = 10^5 (GMP-ECM's stage 2), from a
// fixed start; nothing when none. One run costs two or three curves of the second level and finds
// the factors p with p − 1 smooth well beyond their reach.
std::optional<Int> p_minus_1(const Int& m, const Search& search) {
  ecm_params p;
  ecm_init(p);
  p->method = ECM_PM1;
  mpz_set_ui(p->x, 3);
  return run(p, m, 1e5, search);
}

// A proper factor of composite m from one curve (its σ fixed by the count, so runs repeat), or
// nothing.
std::optional<Int> ecm_curve(const Int& m, unsigned count, const Search& search) {
  double b1 = levels[std::size(levels) - 1].b1;
  for (unsigned seen = 0; const Level& l : levels) {
    seen += l.curves;
    if (count < seen) {
      b1 = l.b1;
      break;
    }
  }
  ecm_params p;
  ecm_init(p);
  p->param = ECM_PARAM_BATCH_32BITS_D;
  mpz_set_ui(p->sigma, 11 + count);
  return run(p, m, b1, search);
}

// A proper factor of m by the sieve, stopped at the deadline; nothing when it cannot.
std::optional<Int> sieve(const Int& m, const Search& search) {
  std::atomic<bool> stop = false;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::thread watch([&] {
    std::unique_lock lock(mutex);
    if (!done.wait_until(lock, search.deadline, [&] { return finished; })) stop = true;
  });
  SiqsOptions options;
  options.stop = &stop;
  std::optional<Int> f = siqs_factor(m, options);
  {
    std::lock_guard lock(mutex);
    finished = true;
  }
  done.notify_one();
  watch.join();
  if (f && *f > 1 && *f < m && m % *f == 0) return f;
  return std::nullopt;
}

// m = b^k with k > 1 as large as can be: b; m itself otherwise.
Int power_base(const Int& m) {
  if (!mpz_perfect_power_p(m.get_mpz_t())) return m;
  Int b;
  for (unsigned long k = bit_length(m); k >= 2; --k)
    if (mpz_root(b.get_mpz_t(), m.get_mpz_t(), k)) return b;
  return m;
}

enum class Verdict { proved, composite, unknown };

// One of n − 1 and n + 1, as far as it is factored.
class Side {
 public:
  Side(const Int& n, bool plus) : n_(n), m_(plus ? Int(n + 1) : Int(n - 1)), plus_(plus) {
    Int c = m_;
    take(2, c);
    const std::vector<unsigned>& primes = detail::odd_primes();
    // Four primes below 2^16 to a word: one remainder for each four.
    for (std::size_t i = 0; i < primes.size() && c > 1; i += 4) {
      const std::size_t end = std::min(i + 4, primes.size());
      u64 w = 1;
      for (std::size_t j = i; j < end; ++j) w *= primes[j];
      const u64 r = mpz_fdiv_ui(c.get_mpz_t(), w);
      for (std::size_t j = i; j < end; ++j)
        if (r % primes[j] == 0) take(primes[j], c);
    }
    piece(c);
    if (plus) d_ = detail::selfridge_d(n);
  }

  struct Prime {
    Int q;
    unsigned e;
  };

  bool cube_may_serve = true;  // n + 1: its cube-root test has not been found inconclusive

  const Int& m() const { return m_; }
  long d() const { return d_; }
  // The primes found, increasing.
  const std::vector<Prime>& primes() {
    std::sort(primes_.begin(), primes_.end(),
              [](const Prime& a, const Prime& b) { return a.q < b.q; });
    return primes_;
  }
  // A witness for q, or 0 when a test shows n composite.
  Int witness(const Int& q) const;
  // q, which its proof showed composite: back among the cofactors.
  void refuse(const Int& q) {
    std::erase_if(primes_, [&](const Prime& p) { return p.q == q; });
    refused_.push_back(q);
    composites_.push_back({q});
  }

  // Whether a cofactor is left to split.
  bool working() const { return !composites_.empty(); }

  // One step of factoring on each cofactor left; false when none is left.
  bool step(const Search& search) {
    if (composites_.empty()) return false;
    std::vector<Cofactor> now;
    now.swap(composites_);
    for (std::size_t i = 0; i < now.size(); ++i) {
      Cofactor& c = now[i];
      if (search.over()) {
        // Kept for a search that resumes with more time.
        composites_.insert(composites_.end(), now.begin() + static_cast<std::ptrdiff_t>(i),
                           now.end());
        break;
      }
      std::optional<Int> f;
      // The sieve for what it can take, once the smallest factors have had their curves.
      if (!c.sieved && c.curves >= levels[0].curves && bit_length(c.m) <= 135) {
        c.sieved = true;
        f = sieve(c.m, search);
      } else if (!c.p_minus_1 && c.curves >= levels[0].curves) {
        c.p_minus_1 = true;
        f = p_minus_1(c.m, search);
      } else {
        f = ecm_curve(c.m, c.curves++, search);
      }
      if (f) {
        piece(*f);
        piece(c.m / *f);
      } else {
        composites_.push_back(c);
      }
    }
    // Cofactors share primes that other pieces hold: take those out.
    for (Cofactor& c : composites_) strip(c.m);
    std::erase_if(composites_, [](const Cofactor& c) { return c.m == 1; });
    return true;
  }

 private:
  struct Cofactor {
    Int m;
    unsigned curves = 0;
    bool sieved = false;
    bool p_minus_1 = false;
  };

  // Removes every factor p from c, and records p with its exponent in m.
  void take(const Int& p, Int& c) {
    for (const Prime& known : primes_)
      if (known.q == p) return;
    Int rest = m_;
    const auto e = mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), p.get_mpz_t());
    primes_.push_back({p, static_cast<unsigned>(e)});
    mpz_remove(c.get_mpz_t(), c.get_mpz_t(), p.get_mpz_t());
  }

  // Divides out of c the primes known.
  void strip(Int& c) const {
    for (const Prime& p : primes_) mpz_remove(c.get_mpz_t(), c.get_mpz_t(), p.q.get_mpz_t());
  }

  // A divisor c of m: a prime, a cofactor to split, or 1.
  void piece(Int c) {
    strip(c);
    if (c == 1) return;
    if (fits_u64(c)) {
      for (const arith64::PrimePower& pp : arith64::factor(to_u64(c))) take(from_u64(pp.p), c);
      return;
    }
    for (const Cofactor& known : composites_)
      if (known.m == c) return;
    if (std::find(refused_.begin(), refused_.end(), c) == refused_.end() && is_probable_prime(c)) {
      const Int q = c;
      take(q, c);
      for (Cofactor& k : composites_) strip(k.m);
      std::erase_if(composites_, [](const Cofactor& k) { return k.m == 1; });
      return;
    }
    const Int b = power_base(c);
    if (b != c) return piece(b);
    composites_.push_back({c});
  }

  const Int& n_;
  Int m_;
  bool plus_;
  long d_ = 0;  // n + 1: Selfridge's D, 0 when it shows n composite
  std::vector<Prime> primes_;
  std::vector<Cofactor> composites_;
  std::vector<Int> refused_;  // probable primes whose proof showed them composite
};

Int Side::witness(const Int& q) const {
  const Int k = m_ / q;
  if (!plus_) {
    Int x, y;
    for (unsigned long a = 2; a < 10000; ++a) {
      const Int base = a;
      mpz_powm(x.get_mpz_t(), base.get_mpz_t(), k.get_mpz_t(), n_.get_mpz_t());
      mpz_powm(y.get_mpz_t(), x.get_mpz_t(), q.get_mpz_t(), n_.get_mpz_t());
      if (y != 1) return 0;  // Fermat fails
      if (x == 1) continue;
      Int g = x - 1;
      mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), n_.get_mpz_t());
      if (g != 1) return 0;
      return base;
    }
    return 0;
  }
  for (long p = 1; p < 20000; p += 2) {
    const long qq = (p * p - d_) / 4;
    if (qq == 0) continue;
    Int g = qq;
    mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), n_.get_mpz_t());
    if (g != 1) {
      if (g != n_) return 0;
      continue;
    }
    const detail::Lucas l = detail::lucas(k, p, qq, d_, n_);
    if (l.u == 0) continue;
    mpz_gcd(g.get_mpz_t(), l.u.get_mpz_t(), n_.get_mpz_t());
    if (g != 1) return 0;
    if (detail::lucas(m_, p, qq, d_, n_).u != 0) return 0;  // a prime divides U_(n+1)
    return p;
  }
  return 0;
}

// The product of the first k primes, with their exponents.
Int part(const std::vector<Side::Prime>& primes, std::size_t k) {
  Int f = 1, qe;
  for (std::size_t i = 0; i < k; ++i) {
    mpz_pow_ui(qe.get_mpz_t(), primes[i].q.get_mpz_t(), primes[i].e);
    f *= qe;
  }
  return f;
}

Int lcm(const Int& a, const Int& b) {
  Int l;
  mpz_lcm(l.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return l;
}

// The combined test leaves up to 2^(combined_shift + 1) candidate factors below √n to divide by:
// some 0.1 s at most, well spent when it saves a factor of 2^20 to find.
constexpr unsigned combined_shift = 20;

// Which test, on how many of the smallest primes of each side.
struct Plan {
  ProofTest test;
  std::size_t minus = 0, plus = 0;
  Int largest;  // the largest prime used: the one costliest to prove
};

// The plan whose largest prime is the smallest, or nothing when the primes found are too few.
std::optional<Plan> plan(const Int& n, Side& minus, Side& plus) {
  const std::vector<Side::Prime>&a = minus.primes(), &b = plus.primes();
  std::optional<Plan> best;
  auto offer = [&](Plan p) {
    if (!best || p.largest < best->largest) best = std::move(p);
  };
  std::size_t k = 0;
  Int f = 1;
  while (k < a.size() && f * f * f < n) f = part(a, ++k);
  if (f * f * f >= n)
    offer({f * f > n ? ProofTest::pocklington : ProofTest::bls, k, 0, a[k - 1].q});
  k = 0, f = 1;
  auto cube = [&] { return (f - 1) * (f - 1) * (f - 1) > n && plus.cube_may_serve; };
  while (k < b.size() && !cube() && (f - 1) * (f - 1) <= n) f = part(b, ++k);
  if ((f - 1) * (f - 1) > n)
    offer({ProofTest::morrison, 0, k, b[k - 1].q});
  else if (cube())
    offer({ProofTest::bls_plus, 0, k, b[k - 1].q});
  // Both sides, the smaller prime first, until lcm(F1, F2)² > n.
  std::size_t i = 0, j = 0;
  Int f1 = 1, f2 = 1;
  auto done = [&] {
    const Int l = lcm(f1, f2) << combined_shift;
    return f2 > 2 && l * l > n;
  };
  while (!done() && (i < a.size() || j < b.size())) {
    if (j == b.size() || (i < a.size() && a[i].q < b[j].q))
      f1 = part(a, ++i);
    else
      f2 = part(b, ++j);
  }
  if (done()) {
    // The primes below 2^64 left cost nothing to prove and cut the candidates.
    while (i < a.size() && fits_u64(a[i].q)) f1 = part(a, ++i);
    while (j < b.size() && fits_u64(b[j].q)) f2 = part(b, ++j);
    const Int& largest = i == 0   ? b[j - 1].q
                         : j == 0 ? a[i - 1].q
                                  : std::max(a[i - 1].q, b[j - 1].q);
    offer({ProofTest::combined, i, j, largest});
  }
  return best;
}

// The search of every number of the tree, kept so that a proof put aside resumes where it was.
struct Node {
  explicit Node(const Int& x) : n(x), minus(n, false), plus(n, true) {}
  Int n;
  Side minus, plus;
};
using Nodes = std::map<Int, std::unique_ptr<Node>>;

Verdict prove(Nodes& nodes, const Int& n, const Search& search, Certificate& out);

// The certificate of plan, its primes proved in turn within a third of the time left (the search
// of n goes on if one cannot be had in it), or all of it when n's search is alone, with nothing
// left to split.
Verdict build(Nodes& nodes, Node& node, const Plan& plan, const Search& search, bool alone,
              Certificate& out) {
  const Int& n = node.n;
  Side &minus = node.minus, &plus = node.plus;
  Certificate c;
  c.n = n;
  c.test = plan.test;
  const bool morrison = plan.test == ProofTest::morrison || plan.test == ProofTest::bls_plus;
  auto take = [](Side& side, std::size_t k, std::vector<CertifiedFactor>& into) {
    for (std::size_t i = 0; i < k; ++i)
      into.push_back({side.primes()[i].q, side.primes()[i].e, 0, {}});
  };
  take(morrison ? plus : minus, morrison ? plan.plus : plan.minus, c.factors);
  if (!morrison) take(plus, plan.plus, c.plus_factors);
  // The primes themselves, in increasing order: the largest, costliest, last.
  const Search share{alone ? search.deadline : Clock::now() + (search.deadline - Clock::now()) / 3};
  Side& first = morrison ? plus : minus;
  for (auto [side, list] : {std::pair{&first, &c.factors}, std::pair{&plus, &c.plus_factors}}) {
    for (CertifiedFactor& x : *list) {
      Certificate sub;
      const Verdict v = prove(nodes, x.q, share, sub);
      if (v == Verdict::unknown) return v;
      if (v == Verdict::composite) {
        side->refuse(x.q);  // a BPSW pseudoprime
        return Verdict::unknown;
      }
      x.proof.push_back(std::move(sub));
    }
  }
  const Int f1 = c.factored_part(), f2 = part(plus.primes(), plan.plus);
  if (plan.test == ProofTest::bls) {
    const Int r = minus.m() / f1;
    const Int c1 = r % f1, c2 = r / f1;
    const Int t = c1 * c1 - 4 * c2;
    if (t >= 0 && mpz_perfect_square_p(t.get_mpz_t())) return Verdict::composite;
  }
  if (plan.test == ProofTest::bls_plus) {
    // A composite n would be (aF ± 1)(bF ∓ 1), a + b the root of one of these.
    const Int r = plus.m() / f1;
    const Int c1 = r % f1, c2 = r / f1;
    const Int s1 = c1 * c1 + 4 * c2, s2 = (f1 - c1) * (f1 - c1) + 4 * (c2 + 1);
    if (mpz_perfect_square_p(s1.get_mpz_t()) || mpz_perfect_square_p(s2.get_mpz_t())) {
      plus.cube_may_serve = false;  // no conclusion: Morrison's bound is left
      return Verdict::unknown;
    }
  }
  if (plan.test == ProofTest::combined) {
    // The class 1 mod F1, −1 mod F2 that a factor of n below √n would have to be: r = F2·s − 1,
    // F2·s ≡ 2 mod F1.
    Int g, s;
    mpz_gcd(g.get_mpz_t(), f1.get_mpz_t(), f2.get_mpz_t());
    const Int m1 = f1 / g, two = 2 / g;
    const Int f2g = f2 / g;
    mpz_invert(s.get_mpz_t(), f2g.get_mpz_t(), m1.get_mpz_t());
    s = s * two % m1;
    Int r = f2 * s - 1;
    const Int l = lcm(f1, f2);
    mpz_fdiv_r(r.get_mpz_t(), r.get_mpz_t(), l.get_mpz_t());
    // Below √n, the candidates r + k·l and 1 + k·l: at most 2^(combined_shift + 1).
    const Int root = sqrt(n);
    for (Int x = r; x <= root; x += l)
      if (x > 1 && mpz_divisible_p(n.get_mpz_t(), x.get_mpz_t())) return Verdict::composite;
    for (Int x = l + 1; x <= root; x += l)
      if (mpz_divisible_p(n.get_mpz_t(), x.get_mpz_t())) return Verdict::composite;
  }
  if (plan.test != ProofTest::pocklington && plan.test != ProofTest::bls) c.discriminant = plus.d();
  for (auto [side, list] : {std::pair{&first, &c.factors}, std::pair{&plus, &c.plus_factors}}) {
    for (CertifiedFactor& x : *list) {
      x.witness = side->witness(x.q);
      if (x.witness == 0) return Verdict::composite;
    }
  }
  out = std::move(c);
  return Verdict::proved;
}

// n a BPSW probable prime.
Verdict prove(Nodes& nodes, const Int& n, const Search& search, Certificate& out) {
  if (fits_u64(n)) {
    out = Certificate{n, ProofTest::deterministic, 0, {}, {}, {}};
    return Verdict::proved;
  }
  std::unique_ptr<Node>& slot = nodes[n];
  if (!slot) slot = std::make_unique<Node>(n);
  Node& node = *slot;
  if (node.plus.d() == 0) return Verdict::composite;
  // n ± 1 factored by trial division into a plan whose primes are small against n: kept, as it
  // gives a certificate tree that checks fast. The combined test is not, as its divisions up to
  // √n cost more than APR-CL. Otherwise APR-CL, which needs no factoring, and the search of n ± 1
  // only beyond its reach.
  if (const std::optional<Plan> p = plan(n, node.minus, node.plus);
      !p || p->test == ProofTest::combined ||
      (!fits_u64(p->largest) && 2 * bit_length(p->largest) > bit_length(n))) {
    const double left = std::chrono::duration<double>(search.deadline - Clock::now()).count();
    if (left <= 0) return Verdict::unknown;
    AprclResult r = aprcl_test(n, 0, left);
    if (r.status == Primality::composite) return Verdict::composite;
    if (r.status == Primality::proved) {
      out = Certificate{n, ProofTest::aprcl, 0, {}, {}, std::move(r.summary)};
      return Verdict::proved;
    }
    if (r.summary.t != 0) return Verdict::unknown;  // out of time
  }
  for (int retries = 0;;) {
    // After a prime of the plan could not be proved in its share, as long for n's own search.
    Clock::time_point own = Clock::now();
    if (const std::optional<Plan> p = plan(n, node.minus, node.plus)) {
      // With nothing left to split, the plan's primes get all the time left.
      const bool alone = !node.minus.working() && !node.plus.working();
      const Clock::time_point start = Clock::now();
      const Verdict v = build(nodes, node, *p, search, alone, out);
      if (v != Verdict::unknown || search.over()) return v;
      own += Clock::now() - start;
      // Not out of time: a prime refused or a test left without conclusion changed the plans.
      if (alone && ++retries <= 4) continue;
    }
    do {
      if (search.over()) return Verdict::unknown;
      // The two sides on two threads: they share nothing, and the curves are most of the time.
      bool more = false, plus_more = false;
      if (node.minus.working() && node.plus.working()) {
        std::thread other([&] { more = node.minus.step(search); });
        plus_more = node.plus.step(search);
        other.join();
      } else {
        more = node.minus.step(search) || node.plus.step(search);
      }
      if (!more && !plus_more) return Verdict::unknown;
    } while (Clock::now() < own);
  }
}

}  // namespace

Int Certificate::factored_part() const {
  Int f = 1;
  for (const CertifiedFactor& c : factors) {
    Int qe;
    mpz_pow_ui(qe.get_mpz_t(), c.q.get_mpz_t(), c.e);
    f *= qe;
  }
  return f;
}

PrimalityProof prove_prime(const Int& n, const ProveOptions& options) {
  PrimalityProof r;
  if (!is_probable_prime(n)) return r;
  if (options.seconds <= 0 && !fits_u64(n)) {
    r.status = Primality::probable;
    return r;
  }
  const auto budget = std::chrono::duration<double>(std::max(options.seconds, 0.0));
  const Search search{Clock::now() + std::chrono::duration_cast<Clock::duration>(budget)};
  Nodes nodes;
  switch (prove(nodes, n, search, r.certificate)) {
    case Verdict::proved:
      r.status = Primality::proved;
      break;
    case Verdict::composite:
      r.status = Primality::composite;
      r.certificate = {};
      break;
    case Verdict::unknown:
      r.status = Primality::probable;
      r.certificate = {};
      break;
  }
  return r;
}

}  // namespace arithmp
