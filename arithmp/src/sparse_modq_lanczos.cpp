// Lanczos's method for the kernel modulo q, on residues of a fixed number of 64-bit limbs; see
// sparse_modq_detail.hpp.
#include <array>
#include <cstring>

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
    qinv_ = -arith64::inverse_mod_2_64(q_[0]);
    const Int r = Int(1) << (64 * N);
    mpz_invert(rinv_.get_mpz_t(), r.get_mpz_t(), q.get_mpz_t());
    r_ = r % q;
    // The subtracted terms are taken as q·2^62 − Σ: positive, and T < q·R still.
    const Int k = q << 62;
    for (int i = 0; i <= N; ++i) bias_[i] = mpz_getlimbn(k.get_mpz_t(), i);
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
  E add(const E& a, const E& b) const {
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
  E mul(const E& a, const E& b) const {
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
  const Wide& bias() const { return bias_; }
  const E& q() const { return q_; }

 private:
  Int modulus_, rinv_, r_;
  E q_{};
  u64 qinv_ = 0;
  Wide bias_{};
};

// acc += a·y for a < 2^32.
template <int N>
inline void add_small(std::array<u64, N + 1>& acc, u64 a, const std::array<u64, N>& y) {
  u64 carry = 0;
  for (int i = 0; i < N; ++i) {
    const u128 p = static_cast<u128>(a) * y[i] + acc[i] + carry;
    acc[i] = static_cast<u64>(p);
    carry = static_cast<u64>(p >> 64);
  }
  acc[N] += carry;
}

// A matrix by rows: the entries of row i are at start[i] .. start[i+1].
struct Csr {
  std::vector<std::size_t> start;
  std::vector<std::uint32_t> column;
  std::vector<std::int32_t> coefficient;
};

Csr by_rows(const std::vector<SparseRow>& rows) {
  Csr a;
  a.start.reserve(rows.size() + 1);
  a.start.push_back(0);
  for (const SparseRow& r : rows) {
    for (const SparseEntry& e : r)
      a.column.push_back(e.column), a.coefficient.push_back(e.coefficient);
    a.start.push_back(a.column.size());
  }
  return a;
}

Csr transposed(const Csr& a, std::size_t columns) {
  Csr t;
  t.start.assign(columns + 1, 0);
  for (std::uint32_t c : a.column) ++t.start[c + 1];
  for (std::size_t c = 0; c < columns; ++c) t.start[c + 1] += t.start[c];
  t.column.resize(a.column.size());
  t.coefficient.resize(a.column.size());
  std::vector<std::size_t> next(t.start.begin(), t.start.end() - 1);
  for (std::size_t i = 0; i + 1 < a.start.size(); ++i)
    for (std::size_t k = a.start[i]; k < a.start[i + 1]; ++k) {
      const std::size_t at = next[a.column[k]]++;
      t.column[at] = static_cast<std::uint32_t>(i);
      t.coefficient[at] = a.coefficient[k];
    }
  return t;
}

// out = a·in with every product divided by R (one reduction per entry): the terms with a
// negative coefficient are gathered apart and taken from q·2^62.
template <int N>
void product(const Field<N>& f, const Csr& a, const std::vector<typename Field<N>::E>& in,
             std::vector<typename Field<N>::E>& out) {
  using Wide = typename Field<N>::Wide;
  const std::size_t rows = a.start.size() - 1;
  for (std::size_t i = 0; i < rows; ++i) {
    Wide pos{}, neg{};
    for (std::size_t k = a.start[i]; k < a.start[i + 1]; ++k) {
      const std::int32_t c = a.coefficient[k];
      if (c > 0)
        add_small<N>(pos, static_cast<u64>(c), in[a.column[k]]);
      else
        add_small<N>(neg, static_cast<u64>(-static_cast<std::int64_t>(c)), in[a.column[k]]);
    }
    // pos + bias − neg, in N + 1 limbs.
    const Wide& bias = f.bias();
    u64 carry = 0, borrow = 0;
    for (int j = 0; j <= N; ++j) {
      const u128 s = static_cast<u128>(pos[j]) + bias[j] + carry;
      carry = static_cast<u64>(s >> 64);
      const u128 d = static_cast<u128>(static_cast<u64>(s)) - neg[j] - borrow;
      pos[j] = static_cast<u64>(d);
      borrow = static_cast<u64>(d >> 64) & 1;
    }
    out[i] = f.reduce(pos);
  }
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

template <int N>
std::optional<std::vector<Int>> lanczos_with(const std::vector<SparseRow>& rows,
                                             std::size_t columns, const Int& q, std::uint64_t seed,
                                             KernelSteps* steps, std::size_t& iterations) {
  using E = typename Field<N>::E;
  using Sum = std::array<u64, 2 * N + 1>;
  const Field<N> f(q);
  const Csr a = by_rows(rows), at = transposed(a, columns);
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
  std::vector<E> d(m), y(n), u(m), w(n), previous(n, E{}), v(n), x(n, E{}), b(n);
  for (E& e : d) e = random(true);
  for (E& e : y) e = random(false);
  const auto apply = [&](const std::vector<E>& in, std::vector<E>& out) {
    product<N>(f, a, in, u);
    for (std::size_t i = 0; i < m; ++i) u[i] = f.mul(d[i], u[i]);
    product<N>(f, at, u, out);
  };
  // B·x = b for b = B·y; then B·(x − y) = 0 and x − y is a kernel vector.
  apply(y, b);
  w = b;
  Int alpha_previous = 1;
  iterations = 0;
  const std::size_t report = std::max<std::size_t>(1, n / 100);
  for (std::size_t i = 0; i <= n + 8; ++i) {
    apply(w, v);
    Sum wv{}, vv{}, wb{};
    for (std::size_t j = 0; j < n; ++j) {
      dot_add<N>(wv, w[j], v[j]);
      dot_add<N>(vv, v[j], v[j]);
      dot_add<N>(wb, w[j], b[j]);
    }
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
    product<N>(f, a, z, u);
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
                                               std::uint64_t seed, KernelSteps* steps,
                                               std::size_t* iterations) {
  std::size_t count = 0;
  std::optional<std::vector<Int>> x;
  const std::size_t bits = bit_length(q);
  if (bits <= 64)
    x = lanczos_with<1>(rows, columns, q, seed, steps, count);
  else if (bits <= 128)
    x = lanczos_with<2>(rows, columns, q, seed, steps, count);
  else if (bits <= 192)
    x = lanczos_with<3>(rows, columns, q, seed, steps, count);
  else if (bits <= 256)
    x = lanczos_with<4>(rows, columns, q, seed, steps, count);
  else if (bits <= 512)
    x = lanczos_with<8>(rows, columns, q, seed, steps, count);
  if (iterations) *iterations = count;
  return x;
}

}  // namespace arithmp::sparse
