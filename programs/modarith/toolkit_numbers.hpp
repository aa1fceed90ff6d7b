// Numbers of the commands that take any size: read as Int, then the 64-bit path whenever the
// modulus fits a word.
#pragma once

#include <string>
#include <string_view>

#include "arith64/euclid.hpp"
#include "arithmp/integer.hpp"
#include "explorer.hpp"
#include "text.hpp"

namespace explorer {

using arithmp::Int;

// x mod n in 0 … n − 1, for n >= 1.
inline Int reduced(const Int& x, const Int& n) {
  Int r;
  mpz_fdiv_r(r.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t());
  return r;
}

// A signed number for the explained text, with the minus sign the text uses: "−7".
inline std::string signed_shown(const Int& x, std::size_t width) {
  if (x >= 0) return shown(x, width);
  return "−" + shown(Int(-x), width);
}

inline Int as_int(u64 x) {
  return arithmp::from_u64(x);
}
inline Int as_int(arith64::i128 x) {
  const Int m = arithmp::from_u128(x < 0 ? -static_cast<u128>(x) : static_cast<u128>(x));
  return x < 0 ? Int(-m) : m;
}
inline const Int& as_int(const Int& x) {
  return x;
}

}  // namespace explorer
