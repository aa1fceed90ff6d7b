#include "text.hpp"

namespace explorer {

void write_prime_power(console::Writer& out, const arith64::PrimePower& pp) {
  out << pp.p;
  if (pp.e != 1) out << '^' << pp.e;
}

void write_factorization(console::Writer& out, const arith64::Factorization& f,
                         std::string_view sep) {
  if (f.empty()) {
    out << '1';
    return;
  }
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (i > 0) out << sep;
    write_prime_power(out, f[i]);
  }
}

void write_modulus_factorization(console::Writer& out, u64 n, const arith64::Factorization& f) {
  out << "Factorisation du module : " << n;
  if (f.size() == 1 && f[0].e == 1) {
    out << " est premier\n";
    return;
  }
  out << " = ";
  write_factorization(out, f);
  out << '\n';
}

void write_count(console::Writer& out, u64 count, std::string_view one, std::string_view many) {
  out << count << ' ' << (count == 1 ? one : many);
}

}  // namespace explorer
