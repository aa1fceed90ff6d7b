// The factorisation of φ(n) from those of each p − 1, merged in increasing order; see
// unit_factors.hpp and arith64/primroot.hpp.
#include "unit_factors.hpp"

#include <algorithm>

#include "arith64/primroot.hpp"

namespace arith64 {

namespace detail {

namespace {

// Inserts p with exponent e, or combines the exponents with combine when p is already there.
template <typename Combine>
void insert(Factorization& f, u64 p, unsigned e, Combine combine) {
  auto at = std::lower_bound(f.begin(), f.end(), p,
                             [](const PrimePower& pp, u64 value) { return pp.p < value; });
  if (at != f.end() && at->p == p) {
    at->e = combine(at->e, e);
  } else {
    f.insert(at, PrimePower{p, e});
  }
}

}  // namespace

void multiply_into(Factorization& f, u64 p, unsigned e) {
  insert(f, p, e, [](unsigned a, unsigned b) { return a + b; });
}

void lcm_into(Factorization& f, u64 p, unsigned e) {
  insert(f, p, e, [](unsigned a, unsigned b) { return std::max(a, b); });
}

}  // namespace detail

Factorization factor_phi(const Factorization& fn) {
  Factorization result;
  for (const PrimePower& pp : fn) {
    if (pp.e > 1) detail::multiply_into(result, pp.p, pp.e - 1);
    if (pp.p > 2) {
      for (const PrimePower& q : factor(pp.p - 1)) detail::multiply_into(result, q.p, q.e);
    }
  }
  return result;
}

}  // namespace arith64
