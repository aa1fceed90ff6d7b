// Lanczos's method for the kernel modulo q, on residues of a fixed number of 64-bit limbs; see
// sparse_modq_detail.hpp.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "arith64/split_mix.hpp"
#include "sparse_modq_detail.hpp"

namespace arithmp::sparse {

namespace {

using arith64::u128;
using arith64::u64;

// Residues modulo an odd q < 2^(64·N) in Montgomery form (x·R, R = 2^(64·N)), limbs low first.
template <int N>
class Field {
 public:
  using E = std::array<u64, N>;
  // Sums of at most 2^31 terms a·y, |a| < 2^31, y < q, before one reduction.
  using Wide = std::array<u64, N + 1>;

  explicit Field(const Int& q) : modulus_(q) {
    q_ = limbs(q);
    if constexpr (N == 2) q2_ = join(q_);
    qinv_ = -arith64::inverse_mod_2_64(q_[0]);
    const Int r = Int(1) << (64 * N);
    mpz_invert(rinv_.get_mpz_t(), r.get_mpz_t(), q.get_mpz_t());
    r_ = r % q;
  }

  // The limbs of 0 <= v < 2^(64·N).
  static E limbs(const Int& v) {
    E e{};
    for (int i = 0; i < N && i < static_cast<int>(mpz_size(v.get_mpz_t())); ++i)
      e[i] = mpz_getlimbn(v.get_mpz_t(), i);
    return e;
  }
  static Int number(const u64* limb, int count) {
    Int v;
    mpz_import(v.get_mpz_t(), static_cast<std::size_t>(count), -1, sizeof(u64), 0, 0, limb);
    return v;
  }

  // A plain residue c in Montgomery form, and back.
  E to_form(const Int& c) const { return limbs(c * r_ % modulus_); }
  Int plain(const E& e) const { return number(e.data(), N) * rinv_ % modulus_; }
  // Σ of products of two Montgomery forms, reduced and made plain.
  Int plain_sum(const std::array<u64, 2 * N + 1>& s) const {
    return number(s.data(), 2 * N + 1) * rinv_ % modulus_ * rinv_ % modulus_;
  }
  const Int& modulus() const { return modulus_; }

  bool less_q(const u64* t) const {
    for (int i = N; i-- > 0;)
      if (t[i] != q_[i]) return t[i] < q_[i];
    return false;
  }
  static u64 sub_into(u64* a, const u64* b) {
    u64 borrow = 0;
    for (int i = 0; i < N; ++i) {
      const u128 d = static_cast<u128>(a[i]) - b[i] - borrow;
      a[i] = static_cast<u64>(d);
      borrow = static_cast<u64>(d >> 64) & 1;
    }
    return borrow;
  }
  // Two limbs as one number: the paths of q < 2^128 in u128, kept in registers.
  static u128 join(const E& e) { return static_cast<u128>(e[1]) << 64 | e[0]; }
  static E split(u128 v) { return {static_cast<u64>(v), static_cast<u64>(v >> 64)}; }

  // (t0 + t1·2^64 + t2·2^128 + m·q)/2^64 for the m that makes it exact, in limbs r0, r1, r2:
  // one step of a Montgomery reduction modulo q < 2^128.
  [[gnu::always_inline]] void fold(u64 t0, u64 t1, u64 t2, u64& r0, u64& r1, u64& r2) const {
    const u64 m = t0 * qinv_;
    u128 p = (static_cast<u128>(m) * q_[0] + t0) >> 64;
    p = static_cast<u128>(m) * q_[1] + t1 + static_cast<u64>(p);
    r0 = static_cast<u64>(p);
    p = static_cast<u128>(t2) + static_cast<u64>(p >> 64);
    r1 = static_cast<u64>(p);
    r2 = static_cast<u64>(p >> 64);
  }
  // r0 + r1·2^64 + top·2^128, below 2q, brought below q.
  E below_q(u64 r0, u64 r1, u64 top) const {
    u128 r = static_cast<u128>(r1) << 64 | r0;
    if (top != 0 || r >= q2_) r -= q2_;
    return split(r);
  }

  E add(const E& a, const E& b) const {
    if constexpr (N == 2) {
      u128 s;
      const bool carry = __builtin_add_overflow(join(a), join(b), &s);
      if (carry || s >= q2_) s -= q2_;
      return split(s);
    }
    E s;
    u64 carry = 0;
    for (int i = 0; i < N; ++i) {
      const u128 t = static_cast<u128>(a[i]) + b[i] + carry;
      s[i] = static_cast<u64>(t);
      carry = static_cast<u64>(t >> 64);
    }
    if (carry || !less_q(s.data())) sub_into(s.data(), q_.data());
    return s;
  }
  E sub(const E& a, const E& b) const {
    if constexpr (N == 2) {
      u128 d;
      if (__builtin_sub_overflow(join(a), join(b), &d)) d += q2_;
      return split(d);
    }
    E d = a;
    if (sub_into(d.data(), b.data())) {
      u64 carry = 0;
      for (int i = 0; i < N; ++i) {
        const u128 t = static_cast<u128>(d[i]) + q_[i] + carry;
        d[i] = static_cast<u64>(t);
        carry = static_cast<u64>(t >> 64);
      }
    }
    return d;
  }
  // a·b·R^-1 mod q (coarsely integrated Montgomery multiplication).
  [[gnu::always_inline]] E mul(const E& a, const E& b) const {
    if constexpr (N == 2) {
      u128 p = static_cast<u128>(a[0]) * b[0];
      const u64 t0 = static_cast<u64>(p);
      p = static_cast<u128>(a[1]) * b[0] + (p >> 64);
      u64 s0, s1, s2;
      fold(t0, static_cast<u64>(p), static_cast<u64>(p >> 64), s0, s1, s2);
      p = static_cast<u128>(a[0]) * b[1] + s0;
      const u64 u0 = static_cast<u64>(p);
      p = static_cast<u128>(a[1]) * b[1] + s1 + static_cast<u64>(p >> 64);
      const u64 u1 = static_cast<u64>(p);
      p = static_cast<u128>(s2) + static_cast<u64>(p >> 64);
      u64 r0, r1, carry;
      fold(u0, u1, static_cast<u64>(p), r0, r1, carry);
      return below_q(r0, r1, carry + static_cast<u64>(p >> 64));
    }
    u64 t[N + 2] = {};
    for (int i = 0; i < N; ++i) {
      u64 carry = 0;
      for (int j = 0; j < N; ++j) {
        const u128 p = static_cast<u128>(a[j]) * b[i] + t[j] + carry;
        t[j] = static_cast<u64>(p);
        carry = static_cast<u64>(p >> 64);
      }
      u128 s = static_cast<u128>(t[N]) + carry;
      t[N] = static_cast<u64>(s);
      t[N + 1] = static_cast<u64>(s >> 64);
      const u64 m = t[0] * qinv_;
      u128 p = static_cast<u128>(m) * q_[0] + t[0];
      carry = static_cast<u64>(p >> 64);
      for (int j = 1; j < N; ++j) {
        p = static_cast<u128>(m) * q_[j] + t[j] + carry;
        t[j - 1] = static_cast<u64>(p);
        carry = static_cast<u64>(p >> 64);
      }
      s = static_cast<u128>(t[N]) + carry;
      t[N - 1] = static_cast<u64>(s);
      t[N] = t[N + 1] + static_cast<u64>(s >> 64);
    }
    E r;
    std::memcpy(r.data(), t, sizeof(r));
    if (t[N] || !less_q(r.data())) sub_into(r.data(), q_.data());
    return r;
  }
  // t·R^-1 mod q for t < q·R given in N + 1 limbs.
  E reduce(const Wide& wide) const {
    if constexpr (N == 2) {
      u64 t1, t2, t3, r0, r1, carry;
      fold(wide[0], wide[1], wide[2], t1, t2, t3);
      fold(t1, t2, t3, r0, r1, carry);
      return below_q(r0, r1, carry);
    }
    u64 t[2 * N + 1] = {};
    for (int i = 0; i <= N; ++i) t[i] = wide[i];
    for (int i = 0; i < N; ++i) {
      const u64 m = t[i] * qinv_;
      u64 carry = 0;
      for (int j = 0; j < N; ++j) {
        const u128 p = static_cast<u128>(m) * q_[j] + t[i + j] + carry;
        t[i + j] = static_cast<u64>(p);
        carry = static_cast<u64>(p >> 64);
      }
      for (int j = i + N; carry && j <= 2 * N; ++j) {
        const u128 s = static_cast<u128>(t[j]) + carry;
        t[j] = static_cast<u64>(s);
        carry = static_cast<u64>(s >> 64);
      }
    }
    E r;
    std::memcpy(r.data(), t + N, sizeof(r));
    if (t[2 * N] || !less_q(r.data())) sub_into(r.data(), q_.data());
    return r;
  }
  const E& q() const { return q_; }

 private:
  Int modulus_, rinv_, r_;
  E q_{};
  u64 qinv_ = 0;
  u128 q2_ = 0;  // q itself when N = 2
};

// A matrix by rows over `columns` columns, for products with a vector y given beside its
// negation: an entry a·y_j with a < 0 reads |a|·(q − y_j) at index columns + j, so that every
// term is positive and a row costs one sum. Entries ±1, most of an index-calculus matrix, are
// the index alone (their terms cost an addition, no product); of the others most are packed in
// 32 bits, the index in the low 24 and |a| above (half the memory a product reads), the rest
// wide. Row i is unit[ustart[i] .. ustart[i+1]), and the same for packed[] with pstart and for
// entry[] with start.
struct Csr {
  std::size_t columns = 0;
  std::vector<std::size_t> ustart, pstart, start;
  std::vector<std::uint32_t> unit, packed;
  std::vector<SparseEntry> entry;
  // Entries before row i.
  std::size_t weight(std::size_t i) const { return ustart[i] + pstart[i] + start[i]; }
};

constexpr std::uint32_t kPackedIndices = 1u << 24;

Csr by_rows(const std::vector<SparseRow>& rows, std::size_t columns) {
  Csr a;
  a.columns = columns;
  a.ustart.push_back(0), a.start.push_back(0), a.pstart.push_back(0);
  const bool pack = 2 * columns <= kPackedIndices;
  for (const SparseRow& r : rows) {
    for (const SparseEntry& e : r) {
      const std::int32_t magnitude = e.coefficient < 0 ? -e.coefficient : e.coefficient;
      const std::uint32_t index =
          e.column + (e.coefficient < 0 ? static_cast<std::uint32_t>(columns) : 0);
      if (magnitude == 1)
        a.unit.push_back(index);
      else if (pack && magnitude < 256)
        a.packed.push_back(index | static_cast<std::uint32_t>(magnitude) << 24);
      else
        a.entry.push_back({index, magnitude});
    }
    a.ustart.push_back(a.unit.size()), a.pstart.push_back(a.packed.size()),
        a.start.push_back(a.entry.size());
  }
  return a;
}

// Aᵀ of A's rows (coefficients given), over `columns` columns.
Csr transposed(const std::vector<SparseRow>& rows, std::size_t columns) {
  std::vector<SparseRow> t(columns);
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (const SparseEntry& e : rows[i])
      t[e.column].push_back({static_cast<std::uint32_t>(i), e.coefficient});
  return by_rows(t, rows.size());
}

// Workers for the products. A job is cut into chunks that the threads take in turn, so that a
// thread the system keeps waiting holds up one chunk, not a share; each chunk writes its own
// outputs, so that the result does not depend on who computed it.
class Pool {
 public:
  explicit Pool(unsigned threads) {
    for (unsigned t = 1; t < threads; ++t) workers_.emplace_back([this] { work(); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& w : workers_) w.join();
  }
  unsigned size() const { return static_cast<unsigned>(workers_.size()) + 1; }
  // job(c) for c = 0 .. chunks-1; returns once all are done.
  void run(std::size_t chunks, const std::function<void(std::size_t)>& job) {
    if (workers_.empty()) {
      for (std::size_t c = 0; c < chunks; ++c) job(c);
      return;
    }
    std::uint64_t generation;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &job, chunks_ = chunks;
      done_.store(0);
      generation = ++generation_;
      next_.store(generation << 32);
    }
    wake_.notify_all();
    take(generation, job, chunks);
    for (unsigned spin = 0; spin < kSpin && done_.load() != chunks; ++spin) pause();
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return done_.load() == chunks; });
  }

 private:
  // Chunks of this generation's job while any is left: the generation in the counter's high
  // half keeps a late thread off the next job's chunks.
  void take(std::uint64_t generation, const std::function<void(std::size_t)>& job,
            std::size_t chunks) {
    std::size_t count = 0;
    std::uint64_t v = next_.load();
    while ((v >> 32) == generation && (v & 0xFFFFFFFFu) < chunks) {
      if (!next_.compare_exchange_weak(v, v + 1)) continue;
      job(static_cast<std::size_t>(v & 0xFFFFFFFFu));
      ++count;
      v = next_.load();
    }
    if (count == 0 || done_.fetch_add(count) + count != chunks) return;
    std::lock_guard<std::mutex> lock(mutex_);
    finished_.notify_one();
  }
  // Products follow one another closely: a short wait awake spares a sleep and a wake-up.
  static constexpr unsigned kSpin = 1u << 12;
  static void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  void work() {
    std::uint64_t seen = 0;
    for (;;) {
      const std::function<void(std::size_t)>* job;
      std::size_t chunks;
      for (unsigned spin = 0; spin < kSpin && (next_.load() >> 32) == seen; ++spin) pause();
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_, job = job_, chunks = chunks_;
      }
      take(seen, *job, chunks);
    }
  }
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  const std::function<void(std::size_t)>* job_ = nullptr;
  std::size_t chunks_ = 0;
  std::atomic<std::size_t> done_{0};
  std::uint64_t generation_ = 0;
  std::atomic<std::uint64_t> next_{0};
  bool stop_ = false;
};

// Row boundaries of chunks of about `entries` entries each.
std::vector<std::size_t> chunks_of(const Csr& a, std::size_t entries) {
  const std::size_t rows = a.start.size() - 1;
  std::vector<std::size_t> cut = {0};
  if (rows == 0) return cut;
  for (std::size_t i = 0; i < rows;) {
    const std::size_t goal = a.weight(i) + entries;
    while (i < rows && a.weight(i) < goal) ++i;
    cut.push_back(i);
  }
  return cut;
}

// Σ a·y_limb per limb in 128 bits: a < 2^31 and limbs < 2^64 let 2^33 terms add up unreduced.
template <int N>
inline void gather(std::array<u128, N>& s, const SparseEntry* e, const SparseEntry* end,
                   const std::array<u64, N>* in) {
  // Two sums in turn, so that each addition waits on the one before last, not the last.
  std::array<u128, N> t{};
  for (; end - e >= 2; e += 2) {
    const u64 a = static_cast<u64>(e[0].coefficient), b = static_cast<u64>(e[1].coefficient);
    const std::array<u64, N>&y = in[e[0].column], &z = in[e[1].column];
    for (int l = 0; l < N; ++l) {
      s[l] += static_cast<u128>(a) * y[l];
      t[l] += static_cast<u128>(b) * z[l];
    }
  }
  if (e != end)
    for (int l = 0; l < N; ++l)
      s[l] += static_cast<u128>(static_cast<u64>(e->coefficient)) * in[e->column][l];
  // Each half holds at most 2^32 terms: the sum of both still fits.
  for (int l = 0; l < N; ++l) s[l] += t[l];
}

// The same over packed entries.
template <int N>
inline void gather_packed(std::array<u128, N>& s, const std::uint32_t* e, const std::uint32_t* end,
                          const std::array<u64, N>* in) {
  std::array<u128, N> t{};
  for (; end - e >= 2; e += 2) {
    const u64 a = e[0] >> 24, b = e[1] >> 24;
    const std::array<u64, N>&y = in[e[0] & (kPackedIndices - 1)],
                          &z = in[e[1] & (kPackedIndices - 1)];
    for (int l = 0; l < N; ++l) {
      s[l] += static_cast<u128>(a) * y[l];
      t[l] += static_cast<u128>(b) * z[l];
    }
  }
  if (e != end)
    for (int l = 0; l < N; ++l)
      s[l] += static_cast<u128>(*e >> 24) * in[*e & (kPackedIndices - 1)][l];
  for (int l = 0; l < N; ++l) s[l] += t[l];
}

// The same over entries of coefficient 1: the limbs added, no product.
template <int N>
inline void gather_units(std::array<u128, N>& s, const std::uint32_t* e, const std::uint32_t* end,
                         const std::array<u64, N>* in) {
  if constexpr (N == 2) {
    // Two limbs are one u128 and a count of its carries: three registers a sum, none spilled.
    u128 low[2] = {0, 0};
    u64 carries[2] = {0, 0};
    for (; end - e >= 2; e += 2) {
      for (int k = 0; k < 2; ++k) {
        const std::array<u64, N>& y = in[e[k]];
        const u128 v = static_cast<u128>(y[1]) << 64 | y[0];
        carries[k] += __builtin_add_overflow(low[k], v, &low[k]);
      }
    }
    if (e != end) {
      const u128 v = static_cast<u128>(in[*e][1]) << 64 | in[*e][0];
      carries[0] += __builtin_add_overflow(low[0], v, &low[0]);
    }
    for (int k = 0; k < 2; ++k) {
      s[0] += static_cast<u64>(low[k]);
      s[1] += (low[k] >> 64) + (static_cast<u128>(carries[k]) << 64);
    }
  } else {
    std::array<u128, N> t{};
    for (; end - e >= 2; e += 2) {
      const std::array<u64, N>&y = in[e[0]], &z = in[e[1]];
      for (int l = 0; l < N; ++l) {
        s[l] += y[l];
        t[l] += z[l];
      }
    }
    if (e != end)
      for (int l = 0; l < N; ++l) s[l] += in[*e][l];
    for (int l = 0; l < N; ++l) s[l] += t[l];
  }
}

// The limbs of Σ_l s_l·2^(64·l), in N + 1 limbs (the sums are below 2^(64·(N+1)) here).
template <int N>
inline std::array<u64, N + 1> spread(const std::array<u128, N>& s) {
  std::array<u64, N + 1> t{};
  u128 carry = 0;
  for (int l = 0; l < N; ++l) {
    const u128 low = static_cast<u128>(static_cast<u64>(s[l])) + carry;
    t[l] = static_cast<u64>(low);
    carry = (low >> 64) + (s[l] >> 64);
  }
  t[N] = static_cast<u64>(carry);
  return t;
}

// out = a·in with every sum divided by R (one reduction per row); signed holds in and then
// q − in, its negation (0 stays 0), the terms' inputs.
template <int N>
void product(const Field<N>& f, const Csr& a, const std::vector<std::size_t>& cut, Pool& pool,
             const std::vector<typename Field<N>::E>& in,
             std::vector<typename Field<N>::E>& signed_in, std::vector<typename Field<N>::E>& out) {
  using E = typename Field<N>::E;
  const std::size_t n = a.columns;
  signed_in.resize(2 * n);
  for (std::size_t j = 0; j < n; ++j) {
    signed_in[j] = in[j];
    E& minus = signed_in[n + j];
    minus = f.q();
    Field<N>::sub_into(minus.data(), in[j].data());
    u64 nonzero = 0;
    for (int l = 0; l < N; ++l) nonzero |= in[j][l];
    const u64 mask = -static_cast<u64>(nonzero != 0);
    for (int l = 0; l < N; ++l) minus[l] &= mask;
  }
  const std::function<void(std::size_t)> job = [&](std::size_t c) {
    const std::uint32_t *unit = a.unit.data(), *packed = a.packed.data();
    const SparseEntry* entry = a.entry.data();
    const E* y = signed_in.data();
    for (std::size_t i = cut[c]; i < cut[c + 1]; ++i) {
      // Below 2^62 terms of q at most: the sum is below q·R, as the reduction wants.
      std::array<u128, N> s{};
      gather_units<N>(s, unit + a.ustart[i], unit + a.ustart[i + 1], y);
      gather_packed<N>(s, packed + a.pstart[i], packed + a.pstart[i + 1], y);
      gather<N>(s, entry + a.start[i], entry + a.start[i + 1], y);
      out[i] = f.reduce(spread<N>(s));
    }
  };
  pool.run(cut.size() - 1, job);
}

// Σ a_i·b_i unreduced, in 2N + 1 limbs.
template <int N>
void dot_add(std::array<u64, 2 * N + 1>& s, const std::array<u64, N>& a,
             const std::array<u64, N>& b) {
  u64 p[2 * N] = {};
  for (int i = 0; i < N; ++i) {
    u64 carry = 0;
    for (int j = 0; j < N; ++j) {
      const u128 t = static_cast<u128>(a[i]) * b[j] + p[i + j] + carry;
      p[i + j] = static_cast<u64>(t);
      carry = static_cast<u64>(t >> 64);
    }
    p[i + N] = carry;
  }
  u64 carry = 0;
  for (int i = 0; i < 2 * N; ++i) {
    const u128 t = static_cast<u128>(s[i]) + p[i] + carry;
    s[i] = static_cast<u64>(t);
    carry = static_cast<u64>(t >> 64);
  }
  s[2 * N] += carry;
}

// Σ a_i·b_i as dot_add() gives it; for two limbs the partial products summed apart in u128
// with their carries counted, in registers.
template <int N>
class Dot {
 public:
  void add(const std::array<u64, N>& a, const std::array<u64, N>& b) {
    if constexpr (N == 2) {
      carry_[0] += __builtin_add_overflow(part_[0], static_cast<u128>(a[0]) * b[0], &part_[0]);
      carry_[1] += __builtin_add_overflow(part_[1], static_cast<u128>(a[0]) * b[1], &part_[1]);
      carry_[1] += __builtin_add_overflow(part_[1], static_cast<u128>(a[1]) * b[0], &part_[1]);
      carry_[2] += __builtin_add_overflow(part_[2], static_cast<u128>(a[1]) * b[1], &part_[2]);
    } else {
      dot_add<N>(sum_, a, b);
    }
  }
  std::array<u64, 2 * N + 1> total() const {
    if constexpr (N == 2) {
      // part_k·2^(64k) + carry_k·2^(64k + 128), k = 0, 1, 2, in five limbs.
      std::array<u64, 5> s{};
      for (int k = 0; k < 3; ++k) {
        const u64 add[3] = {static_cast<u64>(part_[k]), static_cast<u64>(part_[k] >> 64),
                            carry_[k]};
        u64 carry = 0;
        for (int l = k; l < 5; ++l) {
          const u128 t = static_cast<u128>(s[l]) + (l - k < 3 ? add[l - k] : 0) + carry;
          s[l] = static_cast<u64>(t);
          carry = static_cast<u64>(t >> 64);
        }
      }
      return s;
    } else {
      return sum_;
    }
  }

 private:
  u128 part_[3] = {0, 0, 0};
  u64 carry_[3] = {0, 0, 0};
  std::array<u64, 2 * N + 1> sum_{};
};

template <int N>
std::optional<std::vector<Int>> lanczos_with(const std::vector<SparseRow>& rows,
                                             std::size_t columns, const Int& q, std::uint64_t seed,
                                             unsigned threads, KernelSteps* steps,
                                             std::size_t& iterations) {
  using E = typename Field<N>::E;
  using Sum = std::array<u64, 2 * N + 1>;
  const Field<N> f(q);
  const Csr a = by_rows(rows, columns), at = transposed(rows, columns);
  Pool pool(std::max(1u, threads));
  // Chunks of some 16000 entries: far more than threads, each far longer than taking it.
  const std::vector<std::size_t> cut_a = chunks_of(a, 16000), cut_at = chunks_of(at, 16000);
  const std::size_t m = rows.size(), n = columns;
  arith64::SplitMix rng{seed};
  const auto random = [&](bool nonzero) {
    for (;;) {
      Int v = 0;
      for (int i = 0; i <= N; ++i) v = (v << 64) + from_u64(rng.next());
      v %= q;
      if (!nonzero || v != 0) return Field<N>::limbs(v);
    }
  };
  // B = Aᵀ·D·A is symmetric, with the kernel of A for a random diagonal D. Stored as D·R³ so that
  // the two reductions of the products and the one of the diagonal leave B·w in Montgomery form.
  std::vector<E> d(m), y(n), u(m), w(n), previous(n, E{}), v(n), x(n, E{}), b(n), signed_in;
  for (E& e : d) e = random(true);
  for (E& e : y) e = random(false);
  const auto apply = [&](const std::vector<E>& in, std::vector<E>& out) {
    product<N>(f, a, cut_a, pool, in, signed_in, u);
    for (std::size_t i = 0; i < m; ++i) u[i] = f.mul(d[i], u[i]);
    product<N>(f, at, cut_at, pool, u, signed_in, out);
  };
  // B·x = b for b = B·y; then B·(x − y) = 0 and x − y is a kernel vector.
  apply(y, b);
  w = b;
  Int alpha_previous = 1;
  iterations = 0;
  const std::size_t report = std::max<std::size_t>(1, n / 100);
  for (std::size_t i = 0; i <= n + 8; ++i) {
    apply(w, v);
    Dot<N> wv_dot, vv_dot, wb_dot;
    for (std::size_t j = 0; j < n; ++j) {
      wv_dot.add(w[j], v[j]);
      vv_dot.add(v[j], v[j]);
      wb_dot.add(w[j], b[j]);
    }
    const Sum wv = wv_dot.total(), vv = vv_dot.total(), wb = wb_dot.total();
    const Int alpha = f.plain_sum(wv);
    if (alpha == 0) break;  // w = 0 once the Krylov space is spanned
    ++iterations;
    Int inverse;
    mpz_invert(inverse.get_mpz_t(), alpha.get_mpz_t(), q.get_mpz_t());
    const E c_x = f.to_form(f.plain_sum(wb) * inverse % q);
    const E c_w = f.to_form(f.plain_sum(vv) * inverse % q);
    Int ratio;
    mpz_invert(ratio.get_mpz_t(), alpha_previous.get_mpz_t(), q.get_mpz_t());
    const E c_p = f.to_form(i == 0 ? Int(0) : alpha * ratio % q);
    // w' = B·w − (v·v/α)·w − (α/α')·w_prev: orthogonal to every earlier w under B.
    for (std::size_t j = 0; j < n; ++j) {
      x[j] = f.add(x[j], f.mul(c_x, w[j]));
      const E next = f.sub(f.sub(v[j], f.mul(c_w, w[j])), f.mul(c_p, previous[j]));
      previous[j] = w[j];
      w[j] = next;
    }
    alpha_previous = alpha;
    if (steps && iterations % report == 0) steps->on_progress(iterations, n);
  }
  // x − y, or failing that the last w when B sends it to 0 (a breakdown on a kernel vector).
  const auto kernel = [&](const std::vector<E>& z) -> std::optional<std::vector<Int>> {
    bool zero = true;
    for (const E& e : z) zero = zero && e == E{};
    if (zero) return std::nullopt;
    product<N>(f, a, cut_a, pool, z, signed_in, u);
    for (const E& e : u)
      if (e != E{}) return std::nullopt;
    std::vector<Int> out(n);
    for (std::size_t j = 0; j < n; ++j) out[j] = f.plain(z[j]);
    return out;
  };
  for (std::size_t j = 0; j < n; ++j) x[j] = f.sub(x[j], y[j]);
  if (auto z = kernel(x)) return z;
  return kernel(w);
}

}  // namespace

std::optional<std::vector<Int>> lanczos_kernel(const std::vector<SparseRow>& rows,
                                               std::size_t columns, const Int& q,
                                               std::uint64_t seed, unsigned threads,
                                               KernelSteps* steps, std::size_t* iterations) {
  std::size_t count = 0;
  std::optional<std::vector<Int>> x;
  const std::size_t bits = bit_length(q);
  if (bits <= 64)
    x = lanczos_with<1>(rows, columns, q, seed, threads, steps, count);
  else if (bits <= 128)
    x = lanczos_with<2>(rows, columns, q, seed, threads, steps, count);
  else if (bits <= 192)
    x = lanczos_with<3>(rows, columns, q, seed, threads, steps, count);
  else if (bits <= 256)
    x = lanczos_with<4>(rows, columns, q, seed, threads, steps, count);
  else if (bits <= 512)
    x = lanczos_with<8>(rows, columns, q, seed, threads, steps, count);
  if (iterations) *iterations = count;
  return x;
}

}  // namespace arithmp::sparse
