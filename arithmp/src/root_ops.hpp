// The modular operations of the generic roots and structure (arith64/modroots_generic.hpp,
// arith64/group_generic.hpp) on arithmp's integers, for the files that instantiate them.
#pragma once

#include "arith64/modroots_generic.hpp"
#include "arithmp/integer.hpp"

namespace arith64 {

template <>
struct RootOps<arithmp::Int> {
  using Int = arithmp::Int;
  static Int mul(const Int& a, const Int& b, const Int& m) { return a * b % m; }
  static Int add(const Int& a, const Int& b, const Int& m) {
    Int s = a + b;
    if (s >= m) s -= m;
    return s;
  }
  static Int sub(const Int& a, const Int& b, const Int& m) {
    Int d = a - b;
    if (d < 0) d += m;
    return d;
  }
  static Int pow(const Int& a, const Int& e, const Int& m) {
    Int r;
    mpz_powm(r.get_mpz_t(), a.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
    return r;
  }
  // a^-1 mod m for a unit a; 0 for m = 1.
  static Int inv(const Int& a, const Int& m) {
    if (m == 1) return 0;
    Int r;
    mpz_invert(r.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t());
    return r;
  }
  static Int gcd(const Int& a, const Int& b) {
    Int r;
    mpz_gcd(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    return r;
  }
  static int jacobi(const Int& a, const Int& p) { return mpz_jacobi(a.get_mpz_t(), p.get_mpz_t()); }
  static Int power(const Int& p, unsigned e) {
    Int r;
    mpz_pow_ui(r.get_mpz_t(), p.get_mpz_t(), e);
    return r;
  }
  static unsigned bits(const Int& a) { return static_cast<unsigned>(arithmp::bit_length(a)); }
  static u64 to_u64(const Int& a) { return arithmp::to_u64(a); }
};

}  // namespace arith64
