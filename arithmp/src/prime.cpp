// BPSW beyond 2^64: trial division by the small primes, a strong probable-prime test to base 2,
// then a strong Lucas test with Selfridge's parameters. Below 2^64, arith64's test, so that both
// agree.
#include "arithmp/prime.hpp"

#include <array>

#include "arith64/prime.hpp"
#include "prime_detail.hpp"

namespace arithmp {
namespace detail {

const std::vector<unsigned>& odd_primes() {
  static const std::vector<unsigned> primes = [] {
    constexpr unsigned limit = 1u << 16;
    std::vector<bool> composite(limit);
    std::vector<unsigned> v;
    for (unsigned i = 3; i < limit; i += 2) {
      if (composite[i]) continue;
      v.push_back(i);
      for (unsigned j = i * i; j < limit; j += 2 * i) composite[j] = true;
    }
    return v;
  }();
  return primes;
}

long selfridge_d(const Int& n) {
  for (long d = 5;; d = d > 0 ? -(d + 2) : -d + 2) {
    const int j = mpz_si_kronecker(d, n.get_mpz_t());
    if (j == -1) return d;
    if (j == 0) return 0;  // D shares a factor with n, which is larger than |D|
  }
}

namespace {

// x/2 modulo odd n, for 0 <= x < n.
void halve(mpz_t x, const mpz_t n) {
  if (mpz_odd_p(x)) mpz_add(x, x, n);
  mpz_fdiv_q_2exp(x, x, 1);
}

}  // namespace

Lucas lucas(const Int& k, long p, long q, long d, const Int& n) {
  // From the top bit of k down: U_2k = U_k·V_k, V_2k = V_k² − 2Q^k, then for a set bit
  // U_(k+1) = (P·U_k + V_k)/2, V_(k+1) = (D·U_k + P·V_k)/2.
  Lucas r{1, Int(p) % n, Int(q) % n};
  mpz_ptr u = r.u.get_mpz_t(), v = r.v.get_mpz_t(), qk = r.qk.get_mpz_t();
  mpz_srcptr m = n.get_mpz_t();
  mpz_fdiv_r(v, v, m);
  mpz_fdiv_r(qk, qk, m);
  Int t, w;
  mpz_ptr tp = t.get_mpz_t(), wp = w.get_mpz_t();
  for (std::size_t b = bit_length(k) - 1; b-- > 0;) {
    mpz_mul(u, u, v);
    mpz_mod(u, u, m);
    mpz_mul(v, v, v);
    mpz_submul_ui(v, qk, 2);
    mpz_mod(v, v, m);
    mpz_mul(qk, qk, qk);
    mpz_mod(qk, qk, m);
    if (mpz_tstbit(k.get_mpz_t(), b)) {
      mpz_mul_si(tp, u, p);  // P·U + V
      mpz_add(tp, tp, v);
      mpz_mul_si(wp, u, d);  // D·U + P·V
      mpz_mul_si(u, v, p);
      mpz_add(wp, wp, u);
      mpz_mod(u, tp, m);
      mpz_mod(v, wp, m);
      halve(u, m);
      halve(v, m);
      mpz_mul_si(qk, qk, q);
      mpz_mod(qk, qk, m);
    }
  }
  return r;
}

}  // namespace detail

namespace {

// The odd primes below 1000, multiplied into words: one remainder of n per word.
struct PrimeWord {
  u64 product;
  unsigned first, last;  // the range of odd_primes() it holds
};

const std::vector<PrimeWord>& prime_words() {
  static const std::vector<PrimeWord> words = [] {
    const std::vector<unsigned>& primes = detail::odd_primes();
    std::vector<PrimeWord> v;
    for (unsigned i = 0; i < primes.size() && primes[i] < 1000;) {
      PrimeWord w{1, i, i};
      while (w.last < primes.size() && primes[w.last] < 1000 &&
             w.product <= ~u64{0} / primes[w.last])
        w.product *= primes[w.last++];
      i = w.last;
      v.push_back(w);
    }
    return v;
  }();
  return words;
}

// True when odd n > 2^64 has no prime factor below 1000.
bool no_small_factor(const Int& n) {
  const std::vector<unsigned>& primes = detail::odd_primes();
  for (const PrimeWord& w : prime_words()) {
    const u64 r = mpz_fdiv_ui(n.get_mpz_t(), w.product);
    for (unsigned i = w.first; i < w.last; ++i)
      if (r % primes[i] == 0) return false;
  }
  return true;
}

// n − 1 = d·2^s; n is a strong probable prime to base 2.
bool strong_base2(const Int& n) {
  const Int n1 = n - 1;
  const auto s = mpz_scan1(n1.get_mpz_t(), 0);
  Int d = n1 >> s, x;
  const Int two = 2;
  mpz_powm(x.get_mpz_t(), two.get_mpz_t(), d.get_mpz_t(), n.get_mpz_t());
  if (x == 1 || x == n1) return true;
  for (mp_bitcnt_t i = 1; i < s; ++i) {
    mpz_mul(x.get_mpz_t(), x.get_mpz_t(), x.get_mpz_t());
    mpz_mod(x.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t());
    if (x == n1) return true;
    if (x == 1) return false;
  }
  return false;
}

// n + 1 = d·2^s; U_d ≡ 0 or V_(d·2^r) ≡ 0 for some 0 <= r < s, with Selfridge's P = 1,
// Q = (1 − D)/4. n odd, above 2^64, not a perfect square.
bool strong_lucas(const Int& n) {
  const long d = detail::selfridge_d(n);
  if (d == 0) return false;
  const long q = (1 - d) / 4;
  const Int n1 = n + 1;
  const auto s = mpz_scan1(n1.get_mpz_t(), 0);
  detail::Lucas l = detail::lucas(n1 >> s, 1, q, d, n);
  if (l.u == 0 || l.v == 0) return true;
  for (mp_bitcnt_t r = 1; r < s; ++r) {
    mpz_mul(l.v.get_mpz_t(), l.v.get_mpz_t(), l.v.get_mpz_t());
    mpz_submul_ui(l.v.get_mpz_t(), l.qk.get_mpz_t(), 2);
    mpz_mod(l.v.get_mpz_t(), l.v.get_mpz_t(), n.get_mpz_t());
    if (l.v == 0) return true;
    mpz_mul(l.qk.get_mpz_t(), l.qk.get_mpz_t(), l.qk.get_mpz_t());
    mpz_mod(l.qk.get_mpz_t(), l.qk.get_mpz_t(), n.get_mpz_t());
  }
  return false;
}

}  // namespace

bool is_probable_prime(const Int& n) {
  if (n < 2) return false;
  if (fits_u64(n)) return arith64::is_prime(to_u64(n));
  if (mpz_even_p(n.get_mpz_t()) || !no_small_factor(n) || !strong_base2(n)) return false;
  // A square has no D with (D/n) = −1: the search would never end.
  if (mpz_perfect_square_p(n.get_mpz_t())) return false;
  return strong_lucas(n);
}

}  // namespace arithmp
