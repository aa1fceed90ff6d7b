/*
 * Moves values between GMP integers and 64- or 128-bit machine words, and measures or prints them.
 */
#include "arithmp/integer.hpp"

namespace arithmp {

bool fits_u64(const Int& n) {
  return sgn(n) >= 0 && mpz_sizeinbase(n.get_mpz_t(), 2) <= 64;
}

u64 to_u64(const Int& n) {
  static_assert(sizeof(mp_limb_t) == sizeof(u64), "one GMP limb is 64 bits here");
  // Only the lowest limb of |n| is kept: 2^64 + 5 gives 5, and so does −5.
  return static_cast<u64>(mpz_getlimbn(n.get_mpz_t(), 0));  // 0 for n = 0
}

Int from_u64(u64 n) {
  Int r;
  mpz_import(r.get_mpz_t(), 1, -1, sizeof n, 0, 0, &n);
  return r;
}

Int from_u128(u128 n) {
  const u64 words[2] = {static_cast<u64>(n), static_cast<u64>(n >> 64)};
  Int r;
  mpz_import(r.get_mpz_t(), 2, -1, sizeof(u64), 0, 0, words);
  return r;
}

std::string decimal(const Int& n) {
  return n.get_str(10);
}

std::size_t bit_length(const Int& n) {
  // mpz_sizeinbase returns 1 for zero, so zero is handled apart.
  return sgn(n) == 0 ? 0 : mpz_sizeinbase(n.get_mpz_t(), 2);
}

}  // namespace arithmp
