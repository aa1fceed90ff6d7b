// Pohlig–Hellman at any size: the q-parts of g and h by a tree of powers, each digit solved in
// one factor of n (by the 64-bit routines when it fits) and checked in U(n), the residues joined
// by the Chinese remainder theorem; see arithmp/dlog.hpp.
#include "arithmp/dlog.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <utility>
#include <vector>

#include "arith64/index_calculus.hpp"
#include "arith64/prime.hpp"
#include "arith64/split_mix.hpp"
#include "group_detail.hpp"

namespace arithmp {

namespace {

using detail::power;

// Products modulo m with one scratch number, so that a walk allocates nothing.
class Residues {
 public:
  explicit Residues(const Int& m) : m_(m) {}
  void mul(Int& r, const Int& a, const Int& b) {
    mpz_mul(t_.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    mpz_tdiv_r(r.get_mpz_t(), t_.get_mpz_t(), m_.get_mpz_t());
  }
  void pow(Int& r, const Int& a, const Int& e) const {
    mpz_powm(r.get_mpz_t(), a.get_mpz_t(), e.get_mpz_t(), m_.get_mpz_t());
  }

 private:
  const Int& m_;
  Int t_;
};

// The low 64 bits of a residue: the key of the tables below.
u64 key(const Int& y) {
  return static_cast<u64>(mpz_getlimbn(y.get_mpz_t(), 0));
}

Int reduced(const Int& a, const Int& m) {
  Int r = a % m;
  if (r < 0) r += m;
  return r;
}

// The modulus a subproblem of prime order q is solved in: the first factor p^k of n where gamma
// is not 1, reduced to p when q != p (the kernel of U(p^k) -> U(p) is a p-group).
Int component(const Int& gamma, const Int& q, const Factorization& fn) {
  for (const PrimeFactor& pp : fn.primes) {
    const Int pk = power(pp.p, pp.e);
    if (reduced(gamma, pk) == 1) continue;
    return q == pp.p ? pk : pp.p;
  }
  return 0;
}

// One subproblem in a factor below 2^64, by the 64-bit path's choice of method.
std::optional<u64> small_log(u64 gamma, u64 delta, u64 q, u64 where, const DlogOptions& options,
                             arith64::DlogSteps* small, DlogMethod& method) {
  if (where != q && arith64::index_calculus_pays(where, q) && arith64::is_prime(where)) {
    arith64::IndexCalculusOptions ic;
    ic.seed = options.seed;
    method = DlogMethod::index_calculus;
    const std::optional<u64> d = arith64::index_calculus_log(
        where, q, gamma, delta, ic, small ? small->index_calculus_steps() : nullptr);
    if (d) return d;
  }
  if (q < arith64::kRhoThreshold || (where & 1) == 0) {
    method = DlogMethod::bsgs;
    return arith64::bsgs_log(gamma, delta, q, where, small);
  }
  method = DlogMethod::rho;
  return arith64::rho_log(gamma, delta, q, where, options.seed, small);
}

// gamma^d ≡ delta in U(p^k), k >= 2, gamma of order p: the subgroup of order p is
// {1 + p^(k-1)·t}, where (1 + p^(k-1)·a)^d ≡ 1 + p^(k-1)·a·d, so d = b/a (mod p). nullopt when
// delta is outside it.
std::optional<Int> p_adic_log(const Int& gamma, const Int& delta, const Int& p, const Int& pk) {
  const Int step = pk / p;
  const Int a = reduced(gamma, pk) - 1, b = reduced(delta, pk) - 1;
  if (!mpz_divisible_p(a.get_mpz_t(), step.get_mpz_t()) ||
      !mpz_divisible_p(b.get_mpz_t(), step.get_mpz_t()))
    return std::nullopt;
  Int inv;
  if (mpz_invert(inv.get_mpz_t(), Int(a / step).get_mpz_t(), p.get_mpz_t()) == 0)
    return std::nullopt;
  return reduced(b / step * inv, p);
}

constexpr unsigned kWalks = 16;
constexpr unsigned kMultipliers = 32;  // an adding walk with 32 steps is close to a random one
constexpr u64 kMix = 0x9E3779B97F4A7C15ULL;

u128 below(arith64::SplitMix& rng, u128 q) {
  const u128 x = (static_cast<u128>(rng.next()) << 64) | rng.next();
  return x % q;
}

Int to_int(u128 x) {
  return from_u128(x);
}

// Montgomery products on GMP's limbs for an odd modulus: the walks below multiply millions of
// times by numbers of a few limbs, where mpz's division costs more than the product.
class Montgomery {
 public:
  using Limb = mp_limb_t;
  explicit Montgomery(const Int& m) : n_(mpz_size(m.get_mpz_t())), m_(m), t_(2 * n_ + 1) {
    modulus_.assign(mpz_limbs_read(m.get_mpz_t()), mpz_limbs_read(m.get_mpz_t()) + n_);
    Limb inv = modulus_[0];  // Newton's iteration for m^-1 modulo 2^64
    for (int i = 0; i < 6; ++i) inv *= 2 - modulus_[0] * inv;
    minv_ = 0 - inv;
  }
  std::size_t size() const { return n_; }
  // x·R mod m into r (n limbs), x in 0 .. m-1.
  void to(Limb* r, const Int& x) const {
    Int y = x;
    mpz_mul_2exp(y.get_mpz_t(), y.get_mpz_t(), 64 * n_);
    mpz_mod(y.get_mpz_t(), y.get_mpz_t(), m_.get_mpz_t());
    export_limbs(r, y);
  }
  Int from(const Limb* a) {
    std::fill(t_.begin(), t_.end(), 0);
    std::copy(a, a + n_, t_.begin());
    std::vector<Limb> r(n_);
    redc(r.data());
    return import_limbs(r.data());
  }
  void mul(Limb* r, const Limb* a, const Limb* b) {
    mpn_mul_n(t_.data(), a, b, static_cast<mp_size_t>(n_));
    redc(r);
  }
  Int import_limbs(const Limb* a) const {
    Int x;
    mpz_import(x.get_mpz_t(), n_, -1, sizeof(Limb), 0, 0, a);
    return x;
  }

 private:
  void export_limbs(Limb* r, const Int& x) const {
    std::fill(r, r + n_, 0);
    std::size_t count = 0;
    mpz_export(r, &count, -1, sizeof(Limb), 0, 0, x.get_mpz_t());
  }
  // t_ (2n limbs) · R^-1 mod m into r.
  void redc(Limb* r) {
    const auto n = static_cast<mp_size_t>(n_);
    Limb carry = 0;
    for (mp_size_t i = 0; i < n; ++i) {
      const Limb u = t_[i] * minv_;
      const Limb c = mpn_addmul_1(t_.data() + i, modulus_.data(), n, u);
      carry += mpn_add_1(t_.data() + i + n, t_.data() + i + n, n - i, c);
    }
    if (carry != 0 || mpn_cmp(t_.data() + n, modulus_.data(), n) >= 0)
      mpn_sub_n(r, t_.data() + n, modulus_.data(), n);
    else
      std::copy(t_.data() + n, t_.data() + 2 * n, r);
  }

  std::size_t n_;
  const Int& m_;
  std::vector<Limb> modulus_;
  std::vector<Limb> t_;
  Limb minv_ = 0;
};

// A subproblem in a prime beyond 2^64 by index calculus; nullopt when it gives up.
std::optional<Int> index_calculus_mp(const Int& gamma, const Int& delta, const Int& q, const Int& p,
                                     const DlogOptions& options, DlogSteps* steps) {
  IndexCalculusMpOptions ic;
  ic.seed = options.seed;
  ic.threads = options.threads;
  return index_calculus_log(p, q, gamma, delta, ic,
                            steps ? steps->index_calculus_steps() : nullptr);
}

}  // namespace

bool index_calculus_pays(const Int& p, const Int& q) {
  const std::size_t bits = bit_length(p);
  if (bits <= 64 || bits > 128) return false;
  return 4 * bit_length(q) >= bits + 100;
}

std::optional<u64> bsgs_log(const Int& gamma, const Int& delta, u64 q, const Int& modulus,
                            DlogSteps* steps) {
  if (q < 2 || q >= kBsgsLimit || modulus < 3 || mpz_even_p(modulus.get_mpz_t()))
    return std::nullopt;
  const Int G = reduced(gamma, modulus), D = reduced(delta, modulus);
  Montgomery mt(modulus);
  const std::size_t n = mt.size();
  u64 b = static_cast<u64>(std::ceil(std::sqrt(static_cast<double>(q))));
  if (b * b < q) ++b;
  if (steps) steps->on_bsgs(q, b);
  std::vector<mp_limb_t> g(n), e(n), y(n), factor(n);
  mt.to(g.data(), G);
  mt.to(e.data(), 1);
  // An open-addressing table on the low limb (random enough to be its own hash): the slot from
  // its low bits, and in the entry its high 32 bits beside i, 8 bytes an entry so that the table
  // stays in the caches; building it costs no sort, a look-up one or two probes.
  std::size_t size = 2;
  while (size < 2 * b) size *= 2;
  constexpr u64 kEmpty = ~u64{0};  // i < b <= 2^20 never fills the low half
  std::vector<u64> table(size, kEmpty);
  const std::size_t mask = size - 1;
  // Each slot is fetched while the next product is computed: the table outgrows the caches.
  __builtin_prefetch(&table[e[0] & mask], 1);
  for (u64 i = 0; i < b; ++i) {
    const u64 key = e[0];
    mt.mul(e.data(), e.data(), g.data());
    __builtin_prefetch(&table[e[0] & mask], 1);
    std::size_t slot = key & mask;
    while (table[slot] != kEmpty) slot = (slot + 1) & mask;
    table[slot] = (key >> 32 << 32) | i;
  }
  // e = gamma^b; the giant factor is its inverse.
  Int inverse;
  if (mpz_invert(inverse.get_mpz_t(), mt.from(e.data()).get_mpz_t(), modulus.get_mpz_t()) == 0)
    return std::nullopt;
  mt.to(factor.data(), inverse);
  mt.to(y.data(), D);
  Int check, exponent;
  std::vector<mp_limb_t> next(n);
  __builtin_prefetch(&table[y[0] & mask]);
  for (u64 j = 0; j * b < q; ++j, y.swap(next)) {
    const u64 key = y[0];
    mt.mul(next.data(), y.data(), factor.data());
    __builtin_prefetch(&table[next[0] & mask]);
    for (std::size_t slot = key & mask; table[slot] != kEmpty; slot = (slot + 1) & mask) {
      if ((table[slot] ^ key) >> 32 != 0) continue;
      const u64 i = table[slot] & 0xFFFFFFFF;
      const u64 d = i + b * j;
      if (d >= q) continue;
      exponent = d;
      mpz_powm(check.get_mpz_t(), G.get_mpz_t(), exponent.get_mpz_t(), modulus.get_mpz_t());
      if (check != D) continue;  // 32 bits and the slot alone matched
      if (steps) steps->on_bsgs_match(i, j, b, d);
      return d;
    }
  }
  return std::nullopt;
}

std::optional<Int> rho_log(const Int& gamma, const Int& delta, const Int& q, const Int& modulus,
                           u64 seed, DlogSteps* steps) {
  if (q < 3 || q >= kRhoLimit || mpz_even_p(q.get_mpz_t()) || modulus < 3 ||
      mpz_even_p(modulus.get_mpz_t()))
    return std::nullopt;
  Residues ring(modulus);
  const Int G = reduced(gamma, modulus), D = reduced(delta, modulus);
  Int t;
  ring.pow(t, D, q);
  if (t != 1) return std::nullopt;
  if (D == 1) return Int(0);
  if (D == G) return Int(1);

  u128 q128 = static_cast<u64>(mpz_getlimbn(q.get_mpz_t(), 0));
  if (mpz_size(q.get_mpz_t()) > 1) q128 |= static_cast<u128>(mpz_getlimbn(q.get_mpz_t(), 1)) << 64;
  Montgomery mt(modulus);
  const std::size_t n = mt.size();
  arith64::SplitMix rng{seed * kMix ^ key(q)};
  std::vector<mp_limb_t> mult(kMultipliers * n);
  std::array<u128, kMultipliers> ma{}, mb{};
  Int x, y;
  // gamma^a·delta^b in Montgomery form, into r.
  auto point = [&](mp_limb_t* r, u128 a, u128 b) {
    ring.pow(x, G, to_int(a));
    ring.pow(y, D, to_int(b));
    ring.mul(x, x, y);
    mt.to(r, x);
  };
  for (unsigned r = 0; r < kMultipliers; ++r) {
    ma[r] = below(rng, q128);
    mb[r] = below(rng, q128);
    point(&mult[r * n], ma[r], mb[r]);
  }
  const double expected = std::sqrt(std::numbers::pi * q.get_d() / 2);
  unsigned dbits = 0;
  while (dbits < 60 && std::ldexp(1.0, static_cast<int>(dbits) + 1) * kWalks * 32 <= expected)
    ++dbits;
  const u64 dmask = (u64{1} << dbits) - 1;
  // A walk caught in a cycle without a distinguished point starts again after this many steps.
  const u64 max_length = (u64{20} << dbits) + 4096;
  const double expected_total = expected + static_cast<double>(kWalks) * std::ldexp(1.0, dbits);
  if (steps) steps->on_rho_start(q, kWalks, dbits, expected_total);

  struct Walk {
    std::vector<mp_limb_t> y;
    u128 a = 0, b = 0;
    u64 length = 0;
  };
  std::array<Walk, kWalks> walks;
  auto restart = [&](Walk& w) {
    w.a = below(rng, q128);
    w.b = below(rng, q128);
    w.y.resize(n);
    point(w.y.data(), w.a, w.b);
    w.length = 0;
  };
  for (Walk& w : walks) restart(w);
  struct Point {
    std::vector<mp_limb_t> y;
    u128 a, b;
  };
  std::unordered_map<u64, Point> points;
  const auto start = std::chrono::steady_clock::now();
  bool estimated = false;
  u64 taken = 0;
  for (;;) {
    for (Walk& w : walks) {
      const unsigned r = static_cast<unsigned>(w.y[0] >> 59) & (kMultipliers - 1);
      mt.mul(w.y.data(), w.y.data(), &mult[r * n]);
      w.a += ma[r];
      if (w.a >= q128) w.a -= q128;
      w.b += mb[r];
      if (w.b >= q128) w.b -= q128;
      ++w.length;
      if ((w.y[0] & dmask) != 0) {
        if (w.length > max_length) restart(w);
        continue;
      }
      auto [it, added] = points.try_emplace(w.y[0], Point{w.y, w.a, w.b});
      if (!added && it->second.y == w.y) {
        const bool useful = it->second.b != w.b;
        if (steps) steps->on_rho_collision(taken, points.size(), useful);
        if (useful) {
          // gamma^a1·delta^b1 = gamma^a2·delta^b2: d = (a2 − a1)/(b1 − b2) mod q.
          Int inv;
          const Int db = reduced(to_int(w.b) - to_int(it->second.b), q);
          mpz_invert(inv.get_mpz_t(), db.get_mpz_t(), q.get_mpz_t());
          Int d = reduced((to_int(it->second.a) - to_int(w.a)) * inv, q);
          ring.pow(t, G, d);
          if (t == D) return d;
        }
      }
      restart(w);
    }
    taken += kWalks;
    if (steps && (taken & 0xFFFF) == 0) {
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!estimated) {
        steps->on_rho_estimate(seconds / static_cast<double>(taken) * expected_total,
                               expected_total);
        estimated = true;
      }
      steps->on_rho_progress(taken, points.size(), expected_total);
    }
  }
}

DlogSolution solve_dlog(const Int& g, const Int& h, const Int& n, const Factorization& fn,
                        const Factorization& fl, const DlogOptions& options, DlogSteps* steps) {
  DlogSolution out;
  if (n < 2) return out;
  const Int G = reduced(g, n), H = reduced(h, n);
  for (const PrimeFactor& pp : fn.primes) {
    if (mpz_divisible_p(G.get_mpz_t(), pp.p.get_mpz_t()) ||
        mpz_divisible_p(H.get_mpz_t(), pp.p.get_mpz_t()))
      return out;
  }
  Residues ring(n);
  Int lambda = 1;
  for (const PrimeFactor& q : fl.primes) lambda *= power(q.p, q.e);
  if (steps) steps->on_lambda(lambda, fl);

  // The q-parts x^(λ/q^e) of g and h, by halving the list of primes: each level of the tree
  // raises to about λ, instead of one full power per prime.
  const std::size_t count = fl.primes.size();
  std::vector<Int> g_parts(count), h_parts(count);
  auto parts = [&](auto& self, const Int& gv, const Int& hv, std::size_t lo,
                   std::size_t hi) -> void {
    if (hi - lo == 1) {
      g_parts[lo] = gv;
      h_parts[lo] = hv;
      return;
    }
    const std::size_t mid = (lo + hi) / 2;
    Int left = 1, right = 1;
    for (std::size_t i = lo; i < mid; ++i) left *= power(fl.primes[i].p, fl.primes[i].e);
    for (std::size_t i = mid; i < hi; ++i) right *= power(fl.primes[i].p, fl.primes[i].e);
    Int gl, hl, gr, hr;
    ring.pow(gl, gv, right);
    ring.pow(hl, hv, right);
    ring.pow(gr, gv, left);
    ring.pow(hr, hv, left);
    self(self, gl, hl, lo, mid);
    self(self, gr, hr, mid, hi);
  };
  if (count > 0) parts(parts, G, H, 0, count);

  // The order of each q-part, q^f with f <= e, by powers of q; h is in ⟨g⟩ only if each q-part
  // of h has an order dividing q^f.
  std::vector<std::size_t> kept;
  Int m = 1;
  bool h_outside = false;
  Int y, z;
  for (std::size_t i = 0; i < count; ++i) {
    const Int& q = fl.primes[i].p;
    unsigned f = 0;
    y = g_parts[i];
    z = h_parts[i];
    for (; y != 1; ++f) {
      ring.pow(y, y, q);
      ring.pow(z, z, q);
    }
    if (z != 1) h_outside = true;
    if (f == 0) continue;
    out.order_factors.primes.push_back({q, f, fl.primes[i].status});
    kept.push_back(i);
    m *= power(q, f);
  }
  out.order = m;
  if (steps) steps->on_order(m, out.order_factors);
  if (h_outside) {
    if (steps) {
      ring.pow(y, H, m);
      steps->on_h_outside(y);
    }
    return out;
  }

  Int x = 0, modulus = 1;
  Int gamma, delta, current, inverse, value, e;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const PrimeFactor& pp = out.order_factors.primes[k];
    const std::size_t i = kept[k];
    const Int& q = pp.p;
    const Int qe = power(q, pp.e);
    const Int& Gq = g_parts[i];
    if (steps) steps->on_prime_power(q, pp.e, lambda / power(q, fl.primes[i].e), Gq, h_parts[i]);
    ring.pow(gamma, Gq, Int(qe / q));
    if (pp.e > 1) mpz_invert(inverse.get_mpz_t(), Gq.get_mpz_t(), n.get_mpz_t());
    const Int where = component(gamma, q, fn);
    Int xq = 0, qj = 1;
    current = h_parts[i];
    for (unsigned j = 0; j < pp.e; ++j, qj *= q) {
      if (j + 1 == pp.e)
        delta = current;
      else
        ring.pow(delta, current, Int(qe / q / qj));
      if (steps) steps->on_digit_problem(q, j, gamma, delta, where);
      std::optional<Int> d;
      DlogMethod method = DlogMethod::direct;
      if (delta == 1) {
        d = 0;
      } else if (delta == gamma) {
        d = 1;
      } else {
        if (where != q && mpz_divisible_p(where.get_mpz_t(), q.get_mpz_t())) {
          method = DlogMethod::direct;
          d = p_adic_log(gamma, delta, q, where);
        } else if (fits_u64(where)) {
          const std::optional<u64> small =
              small_log(to_u64(reduced(gamma, where)), to_u64(reduced(delta, where)), to_u64(q),
                        to_u64(where), options, steps ? steps->small_steps() : nullptr, method);
          if (small) d = from_u64(*small);
        } else if (where != q && index_calculus_pays(where, q) &&
                   (d = index_calculus_mp(gamma, delta, q, where, options, steps))) {
          method = DlogMethod::index_calculus;
        } else if (fits_u64(q) && to_u64(q) < kBsgsLimit) {
          method = DlogMethod::bsgs;
          const std::optional<u64> found = bsgs_log(gamma, delta, to_u64(q), where, steps);
          if (found) d = from_u64(*found);
        } else if (q < kRhoLimit) {
          method = DlogMethod::rho;
          d = rho_log(gamma, delta, q, where, options.seed, steps);
        } else {
          out.unsolved = q;
          return out;
        }
        if (d && where != n) {
          ring.pow(value, gamma, *d);
          if (value != delta) {
            if (steps) steps->on_digit_rejected(q, j, *d, value);
            d.reset();
          }
        }
      }
      if (!d) {
        if (steps) steps->on_digit_none(q, j);
        return out;
      }
      if (steps) steps->on_digit(q, j, *d, method);
      e = *d * qj;
      xq += e;
      if (*d != 0 && j + 1 < pp.e) {
        ring.pow(value, inverse, e);
        ring.mul(current, current, value);
      }
    }
    if (steps) steps->on_residue(q, pp.e, xq);
    // x ≡ x (mod modulus), x ≡ xq (mod q^e), coprime moduli.
    Int t;
    mpz_invert(t.get_mpz_t(), modulus.get_mpz_t(), qe.get_mpz_t());
    t = reduced((xq - x) * t, qe);
    x += modulus * t;
    modulus *= qe;
  }
  if (steps) steps->on_combined(x, m);
  out.x = x;
  return out;
}

}  // namespace arithmp
