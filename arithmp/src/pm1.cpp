// Pollard's p − 1 with a simple stage 2 over the primes, on GMP numbers.
#include "arithmp/split.hpp"

namespace arithmp {

namespace {

constexpr std::size_t kGcdEvery = 1024;  // primes of stage 2 between two gcds

bool stopped(const std::atomic<bool>* stop) {
  return stop && stop->load(std::memory_order_relaxed);
}

// a^(the prime powers up to b1) mod m, the exponents gathered into 64-bit words. With check,
// gcd(a − 1, m) after each word, so that a run whose gcd was m finds the word that jumped.
Int stage1(const Int& m, u64 b1, bool check, Int& g, const std::atomic<bool>* stop) {
  Int a = 3;
  const auto& primes = primes_up_to(static_cast<std::uint32_t>(b1));
  u64 word = 1;
  auto flush = [&] {
    mpz_powm_ui(a.get_mpz_t(), a.get_mpz_t(), word, m.get_mpz_t());
    word = 1;
    if (!check) return false;
    Int t = a - 1;
    mpz_gcd(g.get_mpz_t(), t.get_mpz_t(), m.get_mpz_t());
    return g != 1;
  };
  for (std::uint32_t p : primes) {
    if (p > b1) break;
    u64 pk = p;
    while (pk <= b1 / p) pk *= p;
    if (word > ~u64{0} / pk) {
      if (flush()) return a;
      if (stopped(stop)) return a;
    }
    word *= pk;
  }
  flush();
  if (!check) {
    Int t = a - 1;
    mpz_gcd(g.get_mpz_t(), t.get_mpz_t(), m.get_mpz_t());
  }
  return a;
}

}  // namespace

SplitResult pollard_pm1(const Int& m, u64 b1, u64 b2, const std::atomic<bool>* stop) {
  SplitResult r;
  if (m < 4 || mpz_even_p(m.get_mpz_t()) || b1 < 2 || b1 >= (u64{1} << 32)) return r;
  Int g;
  Int a = stage1(m, b1, false, g, stop);
  if (stopped(stop)) return r;
  if (g == m) a = stage1(m, b1, true, g, stop);  // found every factor at once: go slower
  if (g > 1 && g < m) {
    r.d = g;
    r.stage = 1;
    return r;
  }
  if (g != 1 || b2 <= b1) return r;
  // Stage 2: a^q − 1 for each prime q in (b1, b2], q reached from the previous one by a^gap,
  // the powers of a for the even gaps kept.
  b2 = std::min<u64>(b2, (u64{1} << 32) - 1);
  const auto& primes = primes_up_to(static_cast<std::uint32_t>(b2));
  std::size_t i = 0;
  while (i < primes.size() && primes[i] <= b1) ++i;
  if (i == primes.size() || primes[i] > b2) return r;
  std::vector<Int> gap_power;  // gap_power[k] = a^(2k)
  Int b, acc = 1, t;
  mpz_powm_ui(b.get_mpz_t(), a.get_mpz_t(), primes[i], m.get_mpz_t());
  Int a2;
  mpz_powm_ui(a2.get_mpz_t(), a.get_mpz_t(), 2, m.get_mpz_t());
  for (std::size_t count = 1;; ++count) {
    t = b - 1;
    acc *= t;
    mpz_mod(acc.get_mpz_t(), acc.get_mpz_t(), m.get_mpz_t());
    const bool last = i + 1 >= primes.size() || primes[i + 1] > b2;
    if (last || count % kGcdEvery == 0) {
      mpz_gcd(g.get_mpz_t(), acc.get_mpz_t(), m.get_mpz_t());
      if (g != 1 || last || stopped(stop)) break;
    }
    const std::size_t k = (primes[i + 1] - primes[i]) / 2;
    while (gap_power.size() <= k) {
      if (gap_power.empty()) {
        gap_power.push_back(1);
      } else {
        Int next = gap_power.back() * a2;
        mpz_mod(next.get_mpz_t(), next.get_mpz_t(), m.get_mpz_t());
        gap_power.push_back(next);
      }
    }
    b *= gap_power[k];
    mpz_mod(b.get_mpz_t(), b.get_mpz_t(), m.get_mpz_t());
    ++i;
  }
  if (g > 1 && g < m) {
    r.d = g;
    r.stage = 2;
  }
  return r;
}

}  // namespace arithmp
