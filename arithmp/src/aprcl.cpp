// APR-CL in the Cohen–Lenstra form: for each prime q with q − 1 | t and each p^k exactly
// dividing q − 1, the Jacobi sum of a character of order p^k mod q raised to a power of n in
// (Z/nZ)[ζ] must be a root of unity; the l_p conditions then show that every prime factor of n is
// n^i mod s for some i < t, s = e(t) > √n, and the last step divides n by those.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "arith64/prime.hpp"
#include "arithmp/prime.hpp"

namespace arithmp {
namespace {

using Clock = std::chrono::steady_clock;

// The t worth having, each the cheapest for some size of n (cost: the pairs' exponentiations and
// the last step's t − 1 products), increasing e(t).
constexpr u64 table_t[] = {
    60,     120,    180,    240,    504,     360,     420,     720,     840,     1440,   1260,
    1680,   2520,   3960,   5040,   9240,    13860,   10080,   16380,   21840,   18480,  27720,
    32760,  55440,  65520,  120120, 98280,   180180,  110880,  240240,  131040,  166320, 360360,
    480480, 471240, 720720, 942480, 1081080, 1441440, 1884960, 1801800, 2162160, 2827440};

// The primes q with q − 1 | t and s = e(t), for t even.
struct Plan {
  u64 t = 0;
  std::vector<u64> q;  // odd, increasing
  Int s;
  double cost = 0;  // per bit of n, in products of two numbers below n
};

std::vector<u64> divisors(u64 t) {
  std::vector<u64> d{1};
  for (u64 p = 2; t > 1; ++p) {
    if (p * p > t) p = t;
    unsigned e = 0;
    while (t % p == 0) t /= p, ++e;
    const std::size_t size = d.size();
    for (u64 pe = p, i = 0; i < e; ++i, pe *= p)
      for (std::size_t j = 0; j < size; ++j) d.push_back(d[j] * pe);
  }
  std::sort(d.begin(), d.end());
  return d;
}

// The p^k exactly dividing m, with p.
struct PrimePower {
  u64 p, pk;
  unsigned k;
};
std::vector<PrimePower> prime_powers(u64 m) {
  std::vector<PrimePower> v;
  for (u64 p = 2; m > 1; ++p) {
    if (p * p > m) p = m;
    if (m % p) continue;
    PrimePower pp{p, 1, 0};
    while (m % p == 0) m /= p, pp.pk *= p, ++pp.k;
    v.push_back(pp);
  }
  return v;
}

// One squaring in Z[ζ_(p^k)], in products: the triangle and a reduction per coefficient.
double squaring_cost(const PrimePower& pp) {
  const double d = static_cast<double>(pp.pk / pp.p * (pp.p - 1));
  return d <= 1 ? 2 : d * (d + 1) / 2 + 3 * d;
}

Plan make_plan(u64 t) {
  Plan plan;
  plan.t = t;
  plan.s = 2;
  for (u64 d : divisors(t)) {
    const u64 q = d + 1;
    if (!arith64::is_prime(q)) continue;
    u64 v = 1, x = t;
    while (x % q == 0) x /= q, ++v;
    Int qv;
    mpz_ui_pow_ui(qv.get_mpz_t(), q, v);
    plan.s *= qv;
    if (q == 2) continue;
    plan.q.push_back(q);
    for (const PrimePower& pp : prime_powers(q - 1)) plan.cost += squaring_cost(pp);
  }
  return plan;
}

// The plans of the table, made once.
const std::vector<Plan>& plans() {
  static const std::vector<Plan> all = [] {
    std::vector<Plan> v;
    for (u64 t : table_t) v.push_back(make_plan(t));
    return v;
  }();
  return all;
}

// (Z/nZ)[x]/Φ_(p^k)(x), x standing for ζ = ζ_(p^k): elements as their d = φ(p^k) coefficients
// in [0, n). Products are summed unreduced mod x^(p^k) − 1, then reduced by Φ, then each
// coefficient mod n once.
class Ring {
 public:
  using Elem = std::vector<Int>;

  Ring(const Int& n, const PrimePower& pp)
      : n_(n), p_(pp.p), pk_(pp.pk), m_(pp.pk / pp.p), d_(m_ * (pp.p - 1)), acc_(pk_) {}

  u64 degree() const { return d_; }
  u64 order() const { return pk_; }

  Elem one() const {
    Elem e(d_);
    e[0] = 1;
    return e;
  }

  // c a sum of powers of ζ with small integer coefficients: c[i] the one of ζ^i, 0 <= i < p^k.
  Elem from_small(std::vector<std::int64_t> c) const {
    for (u64 e = pk_; e-- > d_;) {
      const u64 u = e - d_;
      for (u64 i = 0; i + 1 < p_; ++i) c[u + i * m_] -= c[e];
    }
    Elem r(d_);
    for (u64 i = 0; i < d_; ++i) {
      mpz_set_si(r[i].get_mpz_t(), static_cast<long>(c[i]));
      mpz_fdiv_r(r[i].get_mpz_t(), r[i].get_mpz_t(), n_.get_mpz_t());
    }
    return r;
  }

  // out = a·b; out may be a or b.
  void mul(const Elem& a, const Elem& b, Elem& out) {
    clear();
    for (u64 i = 0; i < d_; ++i) {
      if (a[i] == 0) continue;
      for (u64 j = 0, k = i; j < d_; ++j, k = k + 1 == pk_ ? 0 : k + 1)
        mpz_addmul(acc_[k].get_mpz_t(), a[i].get_mpz_t(), b[j].get_mpz_t());
    }
    reduce(out);
  }

  // out = a²; out may be a.
  void sqr(const Elem& a, Elem& out) {
    clear();
    for (u64 i = 0; i < d_; ++i)
      for (u64 j = i + 1, k = 2 * i + 1; j < d_; ++j, ++k)
        mpz_addmul(acc_[k % pk_].get_mpz_t(), a[i].get_mpz_t(), a[j].get_mpz_t());
    for (Int& x : acc_) mpz_mul_2exp(x.get_mpz_t(), x.get_mpz_t(), 1);
    for (u64 i = 0; i < d_; ++i)
      mpz_addmul(acc_[2 * i % pk_].get_mpz_t(), a[i].get_mpz_t(), a[i].get_mpz_t());
    reduce(out);
  }

  // a^e for e >= 0, by a sliding window over e's bits.
  Elem pow(const Elem& a, const Int& e) {
    const std::size_t bits = bit_length(e);
    if (bits == 0) return one();
    const unsigned w = bits > 160 ? 5 : bits > 48 ? 4 : bits > 12 ? 3 : 1;
    std::vector<Elem> odd(std::size_t{1} << (w - 1));  // a, a^3, a^5, …
    odd[0] = a;
    if (odd.size() > 1) {
      Elem a2(d_);
      sqr(a, a2);
      for (std::size_t i = 1; i < odd.size(); ++i) mul(odd[i - 1], a2, odd[i]);
    }
    Elem r;
    bool started = false;
    mpz_srcptr x = e.get_mpz_t();
    for (std::size_t i = bits; i > 0;) {
      if (!mpz_tstbit(x, i - 1)) {
        sqr(r, r);
        --i;
        continue;
      }
      // The longest window ending on a set bit.
      std::size_t low = i > w ? i - w : 0;
      while (!mpz_tstbit(x, low)) ++low;
      unsigned value = 0;
      for (std::size_t b = i; b-- > low;) value = 2 * value + (mpz_tstbit(x, b) ? 1 : 0);
      if (started) {
        for (std::size_t b = low; b < i; ++b) sqr(r, r);
        mul(r, odd[value / 2], r);
      } else {
        r = odd[value / 2];
        started = true;
      }
      i = low;
    }
    return r;
  }

  // h with a = ζ^h, 0 <= h < p^k, or −1 when a is no power of ζ.
  long root_of_unity(const Elem& a) const {
    std::vector<u64> nonzero;
    for (u64 i = 0; i < d_; ++i)
      if (a[i] != 0) nonzero.push_back(i);
    const Int minus_one = n_ - 1;
    if (nonzero.size() == 1 && a[nonzero[0]] == 1) return static_cast<long>(nonzero[0]);
    // ζ^(d + u) = −(ζ^u + ζ^(u + m) + … + ζ^(u + (p − 2)m)), u < m.
    if (nonzero.size() != p_ - 1 || nonzero[0] >= m_) return -1;
    for (u64 i = 0; i + 1 < p_; ++i)
      if (nonzero[i] != nonzero[0] + i * m_ || a[nonzero[i]] != minus_one) return -1;
    return static_cast<long>(d_ + nonzero[0]);
  }

 private:
  void clear() {
    for (Int& x : acc_) mpz_set_ui(x.get_mpz_t(), 0);
  }

  // acc_ (mod x^(p^k) − 1) mod Φ and n, into out: x^u·(1 + x^m + … + x^((p − 1)m)) = 0 takes
  // the coefficient of x^(u + (p − 1)m) off each of its class.
  void reduce(Elem& out) {
    for (u64 u = 0; u < m_; ++u) {
      mpz_srcptr top = acc_[d_ + u].get_mpz_t();
      for (u64 i = 0; i + 1 < p_; ++i)
        mpz_sub(acc_[u + i * m_].get_mpz_t(), acc_[u + i * m_].get_mpz_t(), top);
    }
    out.resize(d_);
    for (u64 i = 0; i < d_; ++i)
      mpz_fdiv_r(out[i].get_mpz_t(), acc_[i].get_mpz_t(), n_.get_mpz_t());
  }

  const Int& n_;
  u64 p_, pk_, m_, d_;
  std::vector<Int> acc_;
};

u64 power_mod(u64 a, u64 e, u64 m) {
  u64 r = 1 % m;
  a %= m;
  for (; e; e >>= 1, a = static_cast<u64>(static_cast<u128>(a) * a % m))
    if (e & 1) r = static_cast<u64>(static_cast<u128>(r) * a % m);
  return r;
}

// The discrete logarithms mod prime q: f(x) with 1 − g^x = g^f(x), for 1 <= x <= q − 2, g the
// least primitive root.
std::vector<std::uint32_t> jacobi_table(u64 q) {
  const std::vector<PrimePower> pp = prime_powers(q - 1);
  u64 g = 2;
  for (;; ++g) {
    bool primitive = true;
    for (const PrimePower& x : pp)
      if (power_mod(g, (q - 1) / x.p, q) == 1) primitive = false;
    if (primitive) break;
  }
  // q < 2^32: the table's t are far below.
  std::vector<std::uint32_t> log(q), power(q - 1);
  for (u64 i = 0, x = 1; i < q - 1; ++i, x = x * g % q) {
    power[i] = static_cast<std::uint32_t>(x);
    log[x] = static_cast<std::uint32_t>(i);
  }
  std::vector<std::uint32_t> f(q - 1);
  for (u64 x = 1; x + 1 < q; ++x) f[x] = log[(q + 1 - power[x]) % q];
  return f;
}

using Small = std::vector<std::int64_t>;

// Σ ζ^(a·x + f(x)) over 1 <= x <= q − 2, ζ of order r: a Jacobi sum of characters mod q.
Small jacobi_sum(const std::vector<std::uint32_t>& f, u64 a, u64 r) {
  Small c(r);
  for (u64 x = 1; x < f.size(); ++x) ++c[(a * x + f[x]) % r];
  return c;
}

// The product in Z[x]/(x^r − 1), r the length of a and b.
Small times(const Small& a, const Small& b) {
  const std::size_t r = a.size();
  Small c(r);
  for (std::size_t i = 0; i < r; ++i)
    for (std::size_t j = 0; j < r; ++j) c[(i + j) % r] += a[i] * b[j];
  return c;
}

// σ_y: ζ → ζ^y, y prime to the order.
Small conjugate(const Small& a, u64 y) {
  const u64 r = a.size();
  Small c(r);
  for (u64 i = 0; i < r; ++i) c[i * y % r] += a[i];
  return c;
}

u64 inverse_mod(u64 a, u64 m) {
  for (u64 y = 1; y < m; ++y)
    if (a * y % m == 1) return y;
  return 0;
}

class Run {
 public:
  Run(const Int& n, Clock::time_point deadline, bool timed)
      : n_(n), deadline_(deadline), timed_(timed) {}

  bool over() const { return timed_ && Clock::now() >= deadline_; }

  // The test of the pair (p, q), p^k exactly dividing q − 1: false when it shows n composite;
  // l_p set when it settles L_p.
  bool pair(const PrimePower& pp, u64 q, const std::vector<std::uint32_t>& f, bool& l) {
    ++tests_;
    if (pp.p == 2 && pp.k == 1) {
      // (−q)^((n − 1)/2) must be ±1.
      Int s = n_ - q, e = (n_ - 1) / 2;
      mpz_powm(s.get_mpz_t(), s.get_mpz_t(), e.get_mpz_t(), n_.get_mpz_t());
      if (s == 1) return true;
      if (s != n_ - 1) return false;
      if (mpz_fdiv_ui(n_.get_mpz_t(), 4) == 1) l = true;
      return true;
    }
    Ring ring(n_, pp);
    const u64 pk = pp.pk;
    const Small j = jacobi_sum(f, 1, pk);
    const u64 r = mpz_fdiv_ui(n_.get_mpz_t(), pk);
    const Int quotient = n_ / pk;
    Ring::Elem s;
    if (pp.p == 2 && pp.k == 2) {
      // s1 = q·j², S = s1^⌊n/4⌋, times j² when n ≡ 3 mod 4.
      Small j2 = times(j, j);
      Ring::Elem jj = ring.from_small(j2);
      for (std::int64_t& c : j2) c *= static_cast<std::int64_t>(q);
      s = ring.pow(ring.from_small(j2), quotient);
      if (r == 3) ring.mul(s, jj, s);
    } else {
      // s1 = j^Θ, Θ = Σ x·σ_x⁻¹ over the x of E; S = s1^⌊n/p^k⌋ · j^α, α = Σ ⌊r·x/p^k⌋·σ_x⁻¹.
      // For p = 2, E is the x ≡ 1, 3 mod 8, and j the product j(2, q)·Σ ζ^(2x + f(x)).
      const bool two = pp.p == 2;
      const Small jac = two ? times(j, jacobi_sum(f, 2, pk)) : j;
      std::vector<u64> e, theta, alpha;
      for (u64 x = 1; x < pk; ++x) {
        if (two ? (x % 8 != 1 && x % 8 != 3) : x % pp.p == 0) continue;
        e.push_back(x);
        theta.push_back(x);
        alpha.push_back(r * x / pk);
      }
      std::vector<Ring::Elem> conj;
      for (u64 x : e) conj.push_back(ring.from_small(conjugate(jac, inverse_mod(x, pk))));
      s = ring.pow(product(ring, conj, theta), quotient);
      ring.mul(s, product(ring, conj, alpha), s);
      if (two && r % 8 != 1 && r % 8 != 3) {
        // j2 = (Σ ζ8^(3x + f(x)))², ζ8 = ζ^(p^k/8).
        const Small j8 = jacobi_sum(f, 3, 8);
        Small sq = times(j8, j8), big(pk);
        for (u64 i = 0; i < 8; ++i) big[i * (pk / 8)] = sq[i];
        ring.mul(s, ring.from_small(big), s);
      }
    }
    const long h = ring.root_of_unity(s);
    if (h < 0) return false;
    if (pp.p == 2) {
      if (h % 2 == 1) {
        Int x = q, e = (n_ - 1) / 2;
        mpz_powm(x.get_mpz_t(), x.get_mpz_t(), e.get_mpz_t(), n_.get_mpz_t());
        if (x == n_ - 1) l = true;
      }
    } else if (static_cast<u64>(h) % pp.p != 0) {
      l = true;
    }
    return true;
  }

  unsigned tests() const { return tests_; }

 private:
  // Π conj[i]^exps[i], the exponents small: their bits from the top, one squaring for all.
  static Ring::Elem product(Ring& ring, const std::vector<Ring::Elem>& conj,
                            const std::vector<u64>& exps) {
    const u64 top = *std::max_element(exps.begin(), exps.end());
    Ring::Elem acc = ring.one();
    for (int b = 63; b >= 0; --b) {
      if ((top >> b) == 0) continue;
      ring.sqr(acc, acc);
      for (std::size_t i = 0; i < conj.size(); ++i)
        if ((exps[i] >> b) & 1) ring.mul(acc, conj[i], acc);
    }
    return acc;
  }

  const Int& n_;
  Clock::time_point deadline_;
  bool timed_;
  unsigned tests_ = 0;
};

}  // namespace

AprclResult aprcl_test(const Int& n, u64 t, double seconds) {
  AprclResult result;
  if (n < 2) {
    result.status = Primality::composite;
    return result;
  }
  const bool timed = seconds > 0;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(timed ? seconds : 0.0));
  Plan own;
  const Plan* plan = nullptr;
  const std::size_t bits = bit_length(n);
  if (t == 0) {
    // The cheapest plan of the table that reaches n.
    double best = 0;
    for (const Plan& p : plans()) {
      if (p.s * p.s <= n) continue;
      const double cost = p.cost * static_cast<double>(bits) + 3.0 * static_cast<double>(p.t);
      if (!plan || cost < best) plan = &p, best = cost;
    }
    if (!plan) return result;
  } else {
    if (t % 2 || t > table_t[std::size(table_t) - 1]) return result;
    own = make_plan(t);
    plan = &own;
    if (plan->s * plan->s <= n) return result;
  }
  AprclSummary& summary = result.summary;
  summary.t = plan->t;
  summary.s = plan->s;
  summary.primes = plan->q;
  // n sharing a prime with s·t: prime only when it is that prime.
  {
    Int g;
    const Int st = plan->s * plan->t;
    mpz_gcd(g.get_mpz_t(), n.get_mpz_t(), st.get_mpz_t());
    if (g != 1) {
      result.status = g == n && fits_u64(n) && arith64::is_prime(to_u64(n)) ? Primality::proved
                                                                            : Primality::composite;
      return result;
    }
  }
  // l_p for each prime p of t: settled at once for odd p when n^(p−1) ≢ 1 mod p².
  struct Condition {
    u64 p;
    bool l;
  };
  std::vector<Condition> conditions;
  for (const PrimePower& pp : prime_powers(plan->t)) {
    bool l = false;
    if (pp.p > 2) {
      const u64 p2 = pp.p * pp.p;
      l = power_mod(mpz_fdiv_ui(n.get_mpz_t(), p2), pp.p - 1, p2) != 1;
    }
    conditions.push_back({pp.p, l});
  }
  auto condition = [&](u64 p) -> bool& {
    for (Condition& c : conditions)
      if (c.p == p) return c.l;
    return conditions.front().l;  // not reached: every p of q − 1 divides t
  };
  Run run(n, deadline, timed);
  for (u64 q : plan->q) {
    if (run.over()) return result;
    const std::vector<std::uint32_t> f = jacobi_table(q);
    for (const PrimePower& pp : prime_powers(q - 1))
      if (!run.pair(pp, q, f, condition(pp.p))) {
        result.status = Primality::composite;
        return result;
      }
  }
  // An l_p still open: more primes q ≡ 1 mod p, outside s, until one settles it.
  for (Condition& c : conditions) {
    u64 tried = 0;
    for (u64 q = 3; !c.l; q += 2) {
      if (run.over() || ++tried > 4000) return result;
      if ((q - 1) % c.p || !arith64::is_prime(q) || mpz_fdiv_ui(plan->s.get_mpz_t(), q) == 0)
        continue;
      if (mpz_fdiv_ui(n.get_mpz_t(), q) == 0) {
        result.status = n == q ? Primality::proved : Primality::composite;
        return result;
      }
      PrimePower pp{c.p, 1, 0};
      for (u64 m = q - 1; m % c.p == 0; m /= c.p) pp.pk *= c.p, ++pp.k;
      if (pp.pk > 64) continue;
      if (!run.pair(pp, q, jacobi_table(q), c.l)) {
        result.status = Primality::composite;
        return result;
      }
      summary.extra_primes.push_back(q);
    }
  }
  summary.jacobi_tests = run.tests();
  // Every prime factor of n is n^i mod s for some 0 <= i < t; one below √n would be one of those.
  const Int& s = plan->s;
  Int root, r = 1, step;
  mpz_sqrt(root.get_mpz_t(), n.get_mpz_t());
  mpz_fdiv_r(step.get_mpz_t(), n.get_mpz_t(), s.get_mpz_t());
  for (u64 i = 1; i < plan->t; ++i) {
    if (i % 1024 == 0 && run.over()) return result;
    mpz_mul(r.get_mpz_t(), r.get_mpz_t(), step.get_mpz_t());
    mpz_fdiv_r(r.get_mpz_t(), r.get_mpz_t(), s.get_mpz_t());
    if (r != 1 && r <= root && mpz_divisible_p(n.get_mpz_t(), r.get_mpz_t())) {
      result.status = Primality::composite;
      return result;
    }
  }
  result.status = Primality::proved;
  return result;
}

}  // namespace arithmp
