// Segmented sieves for φ and λ: each sieving prime's powers divided out of the block's numbers by
// multiplication with inverses; see arith64/ranges.hpp.
#include "arith64/ranges.hpp"

#include <algorithm>
#include <bit>
#include <numeric>
#include <type_traits>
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
        powers_.push_back(Power{d, inverse_mod_2_64(d), ~u64{0} / d,
                                static_cast<std::uint32_t>(~std::uint32_t{0} / d),
                                static_cast<std::uint32_t>(s), j, f});
      }
    }
    prime.count = static_cast<unsigned>(powers_.size()) - prime.first;
    primes_.push_back(prime);
  }
  // The prime powers up to 2^16, each found once as m's largest power of its least prime.
  const u64 table = std::min<u64>(bound, 65535);
  divisors_.push_back(Divisor{1, ~u64{0}, 1, ~std::uint32_t{0}, 1});
  divisors_.push_back(divisors_.front());  // kManyFactors
  factors_.assign((table + 1) / 2, Factors{{0, 0, 0, 0}});
  std::vector<std::uint16_t> power_index(table + 1, 0);
  for (u64 m = 3; m <= table; m += 2) {
    const u64 s = spf[m];
    u64 part = 1, rest = m;
    while (rest % s == 0) rest /= s, part *= s;
    if (rest == 1) {
      power_index[m] = static_cast<std::uint16_t>(divisors_.size());
      divisors_.push_back(Divisor{
          inverse_mod_2_64(m), ~u64{0} / m, static_cast<std::uint32_t>(inverse_mod_2_64(m)),
          static_cast<std::uint32_t>(~std::uint32_t{0} / m), static_cast<std::uint32_t>(s)});
    }
    // m's powers: those of rest (smaller, already made), then s, s^2 … part.
    Factors f = factors_[rest / 2];
    unsigned used = 0;
    while (used < 4 && f.divisor[used] != 0) ++used;
    bool many = f.divisor[0] == kManyFactors;
    for (u64 d = s; d <= part && !many; d *= s) {
      if (used == 4)
        many = true;
      else
        f.divisor[used++] = power_index[d];
    }
    if (many) f = Factors{{kManyFactors, kManyFactors, kManyFactors, kManyFactors}};
    factors_[m / 2] = f;
  }
  first_factors_.resize(factors_.size());
  for (std::size_t k = 0; k < factors_.size(); ++k) {
    const Factors& f = factors_[k];
    FirstFactors& g = first_factors_[k];
    for (unsigned slot = 0; slot < 2; ++slot) {
      const Divisor& d = divisors_[f.divisor[slot]];
      g.inverse[slot] = d.inverse32;
      g.limit[slot] = d.limit32;
      g.less[slot] = static_cast<std::uint16_t>(d.s - 1);
    }
  }
}

PhiLambdaSieve::PhiLambdaSieve(std::shared_ptr<const SievingPrimes> tables, std::size_t capacity)
    : tables_(std::move(tables)), phi_(capacity), lambda_(capacity) {}

bool PhiLambdaSieve::run(u64 lo, std::size_t count, bool values) {
  lo_ = lo;
  count_ = 0;
  summary_ = ScanSummary{};
  if (lo == 0 || count == 0 || count > phi_.size() || lo - 1 > tables_->max() - count) return false;
  count_ = count;
  if (lo + count - 1 < (u64{1} << 32)) {
    if (cells32_.empty()) cells32_.resize(phi_.size());
    values ? sieve<std::uint32_t, true>(cells32_) : sieve<std::uint32_t, false>(cells32_);
  } else {
    if (cells64_.empty()) cells64_.resize(phi_.size());
    values ? sieve<u64, true>(cells64_) : sieve<u64, false>(cells64_);
  }
  return true;
}

template <typename Word>
const std::vector<PhiLambdaSieve::Cell<Word>>& PhiLambdaSieve::presieved() {
  std::vector<Cell<Word>>& pattern = [this]() -> std::vector<Cell<Word>>& {
    if constexpr (sizeof(Word) < sizeof(u64))
      return pattern32_;
    else
      return pattern64_;
  }();
  if (!pattern.empty()) return pattern;
  // For i < kPeriod, the cell of any n ≡ i once its primes up to kPresieved are found, with the
  // product of their inverses in place of rest. Each r − 1 is 2^two times 1, 3 or 5.
  struct Small {
    unsigned r, two, odd;
  };
  constexpr Small smalls[] = {{3, 1, 1}, {5, 2, 1}, {7, 1, 3}, {11, 1, 5}};
  static_assert(3 * 5 * 7 * 11 == kPeriod && kPresieved == 11);
  pattern.assign(kPeriod, Cell<Word>{1, 1, 1, 0});
  for (const Small& p : smalls)
    for (std::size_t i = 0; i < kPeriod; i += p.r) {
      Cell<Word>& c = pattern[i];
      c.rest = static_cast<Word>(c.rest * static_cast<Word>(inverse_mod_2_64(p.r)));
      c.phi *= static_cast<Word>(p.r - 1);
      c.two = std::max<Word>(c.two, static_cast<Word>(p.two));
      c.lambda = std::lcm(c.lambda, static_cast<Word>(p.odd));
    }
  return pattern;
}

template <typename Word, bool values>
void PhiLambdaSieve::sieve(std::vector<Cell<Word>>& cells) {
  constexpr bool narrow = sizeof(Word) < sizeof(u64);
  using Product = std::conditional_t<narrow, u64, u128>;
  const u64 lo = lo_;
  const std::size_t count = count_;
  const u64 hi = lo + count - 1;
  Cell<Word>* cell = cells.data();

  // rest is what is left of n: each prime found is divided out by a product with its inverse
  // modulo 2^64 (or 2^32), exact because it divides. The primes up to kPresieved first, all at
  // once, copied from the pattern of their period; then rest is n times the pattern's product of
  // inverses.
  const std::vector<Cell<Word>>& pattern = presieved<Word>();
  for (std::size_t i = 0, j = static_cast<std::size_t>(lo % kPeriod); i < count; j = 0) {
    const std::size_t run = std::min(count - i, kPeriod - j);
    std::copy_n(pattern.data() + j, run, cell + i);
    i += run;
  }
  for (std::size_t i = 0; i < count; ++i) cell[i].rest *= static_cast<Word>(lo + i);
  // The prime 2 from each even n's trailing zeros: U(2) = 1, U(4) = C(2),
  // U(2^k) ≅ C(2) × C(2^(k−2)). rest is exact, so shifting it leaves its odd part.
  for (std::size_t i = lo & 1; i < count; i += 2) {
    const unsigned v = static_cast<unsigned>(std::countr_zero(lo + i));
    cell[i].rest >>= v;
    cell[i].phi <<= v - 1;
    cell[i].two = std::max<Word>(cell[i].two, v == 1 ? 0 : v == 2 ? 1 : v - 2);
  }

  // The index of the block's first multiple of d (d <= hi): one division, in 32 bits below 2^32,
  // for each prime and power of each block.
  const auto offset = [lo](u64 d) {
    const u64 rest =
        narrow ? u64{static_cast<std::uint32_t>(lo) % static_cast<std::uint32_t>(d)} : lo % d;
    return static_cast<std::size_t>(rest == 0 ? 0 : d - rest);
  };
  const auto& powers = tables_->powers();
  for (const SievingPrimes::Prime& prime : tables_->primes()) {
    const u64 r = prime.r;
    if (r * r > hi) break;
    const SievingPrimes::Power* pw = powers.data() + prime.first;
    const unsigned pw_count = prime.count;
    const Word r_two = static_cast<Word>(prime.two);
    const Word r_inverse = static_cast<Word>(prime.inverse);
    const Word r_less = static_cast<Word>(r - 1);
    const std::size_t first = r <= kPresieved ? count : offset(r);
    // Whether x is a multiple of the power d, in Word arithmetic.
    const auto divides = [](const SievingPrimes::Power& d, Word x) {
      if constexpr (narrow)
        return static_cast<Word>(x * static_cast<Word>(d.inverse)) <= d.limit32;
      else
        return x * d.inverse <= d.limit;
    };
    // λ's odd part becomes lcm(λ, odd part of r − 1): every n's primes are met in increasing
    // order, so r itself does not divide λ yet. For each s^f of r − 1, λ gains one s for each
    // of s, s^2 … s^f that does not divide it: the tests on λ as it was, by masks, as a branch
    // would go at random.
    // The powers' constants in registers: a loop of its own for each count of powers up to
    // four, which covers most r; the general loop (kAny) reads them from the table.
    constexpr unsigned kAny = ~0u;
    const auto hits = [&]<unsigned K>(std::integral_constant<unsigned, K>) {
      constexpr unsigned slots = K == kAny ? 1 : K + 1;
      Word inverse[slots], limit[slots], less[slots];
      if constexpr (K != kAny)
        for (unsigned k = 0; k < K; ++k) {
          inverse[k] = static_cast<Word>(pw[k].inverse);
          limit[k] = narrow ? static_cast<Word>(pw[k].limit32) : static_cast<Word>(pw[k].limit);
          less[k] = static_cast<Word>(pw[k].s - 1);
        }
      // s − 1 when l lacks the k-th power, else 0.
      const auto lacking = [&](unsigned k, Word l) {
        if constexpr (K == kAny) {
          const Word lacks = static_cast<Word>(0) - static_cast<Word>(!divides(pw[k], l));
          return (static_cast<Word>(pw[k].s) - 1) & lacks;
        } else {
          const Word lacks = static_cast<Word>(0) -
                             static_cast<Word>(static_cast<Word>(l * inverse[k]) > limit[k]);
          return less[k] & lacks;
        }
      };
      const unsigned powers_of_r = K == kAny ? pw_count : K;
      for (std::size_t i = first; i < count; i += r) {
        Cell<Word>& c = cell[i];
        c.rest *= r_inverse;
        c.phi *= r_less;
        c.two = std::max(c.two, r_two);
        const Word l = c.lambda;
        Word gain = 1;
        for (unsigned k = 0; k < powers_of_r; ++k) gain *= lacking(k, l) + 1;
        c.lambda = l * gain;
      }
    };
    switch (pw_count) {
      case 0:
        hits(std::integral_constant<unsigned, 0>{});
        break;
      case 1:
        hits(std::integral_constant<unsigned, 1>{});
        break;
      case 2:
        hits(std::integral_constant<unsigned, 2>{});
        break;
      case 3:
        hits(std::integral_constant<unsigned, 3>{});
        break;
      case 4:
        hits(std::integral_constant<unsigned, 4>{});
        break;
      default:
        hits(std::integral_constant<unsigned, kAny>{});
    }
    // Higher powers: U(r^e) is cyclic of order r^(e−1)(r − 1).
    const Word r_word = static_cast<Word>(r);
    for (u64 power = r * r; power <= hi; power *= r) {
      if (r <= kPresieved && power == r * r) {
        // The pattern's λ already holds the one r of a larger presieved prime's r − 1 (3 from
        // 7, 5 from 11): r^2 brings an r to λ only without it.
        const Word r_limit = static_cast<Word>(narrow ? ~std::uint32_t{0} / r : ~u64{0} / r);
        for (std::size_t i = offset(power); i < count; i += power) {
          const Word l = cell[i].lambda;
          cell[i].rest *= r_inverse;
          cell[i].phi *= r_word;
          cell[i].lambda = static_cast<Word>(l * r_inverse) <= r_limit ? l : l * r_word;
        }
      } else {
        for (std::size_t i = offset(power); i < count; i += power) {
          cell[i].rest *= r_inverse;
          cell[i].phi *= r_word;
          cell[i].lambda *= r_word;
        }
      }
      if (power > hi / r) break;
    }
  }

  // What is left of n is 1 or one prime above √n, which brings big − 1 to φ and to λ.
  u64* phi = phi_.data();
  u64* lambda = lambda_.data();
  const SievingPrimes::Divisor* divisors = tables_->divisors().data();
  const SievingPrimes::Factors* factors = tables_->factors().data();
  const std::size_t factors_size = tables_->factors().size();
  const SievingPrimes::FirstFactors* first = tables_->first_factors().data();
  // The block's summary as it goes: below 2^32 each φ and λ and the count fit 32 bits, so the
  // sums and the test for a larger q fit 64.
  using Sum = std::conditional_t<narrow, u64, u128>;
  Sum phi_sum = 0, lambda_sum = 0;
  u64 noncyclic = 0, q_max = 0, q_max_n = 0;
  const auto divides = [](const SievingPrimes::Divisor& d, Word x) {
    if constexpr (narrow)
      return static_cast<Word>(x * d.inverse32) <= d.limit32;
    else
      return x * d.inverse <= d.limit;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const Word big = cell[i].rest;
    const Word l = cell[i].lambda;
    // No prime left (big = 1) is the prime 2 in effect: m = 1 changes neither φ nor λ.
    const Word m = big - 1 + (big == 1);
    const Word v = static_cast<Word>(std::countr_zero(m));
    const Word t = std::max(cell[i].two, v);
    const Word odd = m >> v;
    // λ's odd part so far, l, comes from the primes below √n and is small; lcm(l, odd) is odd
    // times each power s^j of l's s^e that odd lacks, tested by masks from the table. With no
    // prime left, λ's odd part is l itself and the table's entry 0 (no factor) stands in. l
    // beyond the table or with more than four prime factors, rare, takes a gcd.
    const std::size_t at = l / 2 < factors_size && big != 1 ? l / 2 : 0;
    const auto gain = [&](std::uint16_t index) {
      const SievingPrimes::Divisor& d = divisors[index];
      // s or 1 by a mask.
      const Word lacks = static_cast<Word>(0) - static_cast<Word>(!divides(d, odd));
      return ((static_cast<Word>(d.s) - 1) & lacks) + 1;
    };
    // Most l have at most two prime factors (nineteen in twenty below 2·10^6): the other two
    // slots behind a branch that is seldom taken. Below 2^32 the first two come inline.
    const SievingPrimes::Factors& f = factors[at];
    Word lcm;
    if constexpr (narrow) {
      const SievingPrimes::FirstFactors& g = first[at];
      const auto first_gain = [&](unsigned slot) {
        const Word lacks =
            static_cast<Word>(0) -
            static_cast<Word>(static_cast<Word>(odd * g.inverse[slot]) > g.limit[slot]);
        return (g.less[slot] & lacks) + 1;
      };
      lcm = odd * first_gain(0) * first_gain(1);
    } else {
      lcm = odd * gain(f.divisor[0]) * gain(f.divisor[1]);
    }
    if (f.divisor[2] != 0) lcm *= gain(f.divisor[2]) * gain(f.divisor[3]);
    lcm = big == 1 ? l : lcm;
    // Tested so that the seldom true part decides first.
    const bool beyond = (l / 2 >= factors_size) | (f.divisor[0] == SievingPrimes::kManyFactors);
    if (beyond && big != 1) {
      const Word rest = odd % l;
      lcm = rest == 0 ? odd : l / std::gcd(l, rest) * odd;
    }
    const Word p = cell[i].phi * m;
    const Word l_full = static_cast<Word>(lcm << t);
    if (values || i == 0) {
      phi[i] = p;
      lambda[i] = l_full;
    }
    noncyclic += p != l_full;
    phi_sum += p;
    lambda_sum += l_full;
    // q > q_max, without a division: φ > q_max·λ.
    if (static_cast<Product>(q_max) * l_full < p) {
      q_max = p / l_full;
      q_max_n = lo + i;
    }
  }
  summary_.noncyclic = noncyclic;
  summary_.phi_sum = phi_sum;
  summary_.lambda_sum = lambda_sum;
  summary_.q_max = q_max;
  summary_.q_max_n = q_max_n;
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
  summary.append(block.summary());
}

}  // namespace arith64
