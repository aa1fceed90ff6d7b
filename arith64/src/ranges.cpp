// Segmented sieves for φ and λ: each sieving prime's powers divided out of the block's numbers by
// multiplication with inverses; see arith64/ranges.hpp.
#include "arith64/ranges.hpp"

#include <algorithm>
#include <bit>
#include <numeric>
#include <utility>

#include "arith64/integer.hpp"

namespace arith64 {

SievingPrimes::SievingPrimes(u64 max) : max_(std::min(max, kRangeLimit - 1)) {
  u64 bound = isqrt(max_);
  // Smallest prime factor of every m <= bound, to factor each r − 1.
  std::vector<unsigned> spf(bound + 1, 0);
  for (u64 m = 2; m <= bound; ++m) {
    if (spf[m] != 0) continue;
    for (u64 k = m; k <= bound; k += m)
      if (spf[k] == 0) spf[k] = static_cast<unsigned>(m);
  }
  for (u64 r = 3; r <= bound; r += 2) {
    if (spf[r] != r) continue;
    Prime prime{r, inverse_mod_2_64(r), ~u64{0} / r, 0, static_cast<unsigned>(powers_.size()), 0};
    u64 m = r - 1;
    prime.two = static_cast<unsigned>(std::countr_zero(m));
    m >>= prime.two;
    while (m > 1) {
      u64 s = spf[m];
      unsigned f = 0;
      while (m % s == 0) m /= s, ++f;
      u64 d = 1;
      for (unsigned j = 1; j <= f; ++j) {
        d *= s;
        powers_.push_back(Power{d, inverse_mod_2_64(d), ~u64{0} / d, j, f});
      }
    }
    prime.count = static_cast<unsigned>(powers_.size()) - prime.first;
    primes_.push_back(prime);
  }
}

PhiLambdaSieve::PhiLambdaSieve(std::shared_ptr<const SievingPrimes> tables, std::size_t capacity)
    : tables_(std::move(tables)),
      rest_(capacity),
      phi_(capacity),
      lambda_(capacity),
      two_(capacity) {}

bool PhiLambdaSieve::run(u64 lo, std::size_t count) {
  lo_ = lo;
  count_ = 0;
  if (lo == 0 || count == 0 || count > phi_.size() || lo - 1 > tables_->max() - count) return false;
  count_ = count;
  const u64 hi = lo + count - 1;
  u64* rest = rest_.data();
  u64* phi = phi_.data();
  u64* lambda = lambda_.data();
  unsigned char* two = two_.data();

  // The prime 2 from each n's trailing zeros: U(2) = 1, U(4) = C(2), U(2^k) ≅ C(2) × C(2^(k−2)).
  // rest[i] is what is left of n: each prime found is divided out by a product with its
  // inverse modulo 2^64, exact because it divides.
  for (std::size_t i = 0; i < count; ++i) {
    unsigned v = static_cast<unsigned>(std::countr_zero(lo + i));
    rest[i] = (lo + i) >> v;
    phi[i] = v == 0 ? 1 : u64{1} << (v - 1);
    lambda[i] = 1;
    two[i] = static_cast<unsigned char>(v <= 1 ? 0 : v == 2 ? 1 : v - 2);
  }

  const auto& powers = tables_->powers();
  for (const SievingPrimes::Prime& prime : tables_->primes()) {
    const u64 r = prime.r;
    if (r * r > hi) break;
    const SievingPrimes::Power* pw = powers.data() + prime.first;
    const unsigned pw_count = prime.count;
    const unsigned char r_two = static_cast<unsigned char>(prime.two);
    const u64 r_inverse = prime.inverse;
    for (std::size_t i = static_cast<std::size_t>((r - lo % r) % r); i < count; i += r) {
      rest[i] *= r_inverse;
      phi[i] *= r - 1;
      if (two[i] < r_two) two[i] = r_two;
      // λ's odd part becomes lcm(λ, odd part of r − 1): every n's primes are met in increasing
      // order, so r itself does not divide λ yet and each s^f of r − 1 is tested alone.
      u64 l = lambda[i];
      for (unsigned k = 0; k < pw_count; k += pw[k].f) {
        const SievingPrimes::Power* top = pw + k + pw[k].f - 1;
        if (l * top->inverse <= top->limit) continue;
        unsigned j = pw[k].f - 1;
        while (j > 0 && l * pw[k + j - 1].inverse > pw[k + j - 1].limit) --j;
        for (; j < pw[k].f; ++j) l *= pw[k].d;
      }
      lambda[i] = l;
    }
    // Higher powers: U(r^e) is cyclic of order r^(e−1)(r − 1).
    for (u64 power = r * r; power <= hi; power *= r) {
      for (std::size_t i = static_cast<std::size_t>((power - lo % power) % power); i < count;
           i += power) {
        rest[i] *= r_inverse;
        phi[i] *= r;
        lambda[i] *= r;
      }
      if (power > hi / r) break;
    }
  }

  // What is left of n is 1 or one prime above √n.
  for (std::size_t i = 0; i < count; ++i) {
    const u64 big = rest[i];
    u64 l = lambda[i];
    unsigned t = two[i];
    if (big > 1) {
      const u64 m = big - 1;
      phi[i] *= m;
      const unsigned v = static_cast<unsigned>(std::countr_zero(m));
      if (t < v) t = v;
      const u64 odd = m >> v;
      l = l == 1 ? odd : l / std::gcd(l, odd % l) * odd;
    }
    lambda[i] = l << t;
  }
  return true;
}

// The range that follows has larger n: on a tie, merge keeps this one's, as append must.
void ScanSummary::append(const ScanSummary& next) {
  merge(next);
}

void ScanSummary::merge(const ScanSummary& other) {
  noncyclic += other.noncyclic;
  phi_sum += other.phi_sum;
  lambda_sum += other.lambda_sum;
  if (other.q_max > q_max || (other.q_max == q_max && other.q_max_n < q_max_n)) {
    q_max = other.q_max;
    q_max_n = other.q_max_n;
  }
}

void add_to_summary(const PhiLambdaSieve& block, ScanSummary& summary) {
  const u64* phi = block.phi();
  const u64* lambda = block.lambda();
  u64 noncyclic = 0;
  u128 phi_sum = 0, lambda_sum = 0;
  u64 q_max = summary.q_max, q_max_n = summary.q_max_n;
  for (std::size_t i = 0; i < block.count(); ++i) {
    noncyclic += phi[i] != lambda[i];
    phi_sum += phi[i];
    lambda_sum += lambda[i];
    // q > q_max, without a division: φ > q_max·λ (below 2^80).
    if (static_cast<u128>(q_max) * lambda[i] < phi[i]) {
      q_max = phi[i] / lambda[i];
      q_max_n = block.lo() + i;
    }
  }
  summary.noncyclic += noncyclic;
  summary.phi_sum += phi_sum;
  summary.lambda_sum += lambda_sum;
  summary.q_max = q_max;
  summary.q_max_n = q_max_n;
}

}  // namespace arith64
