/*
 * Counts the units modulo 121, then writes each with its order and keeps as generators those whose
 * order equals that count, so the counting loop must come first.
 */
#include "generators_mod121.hpp"

#include "modarith.hpp"

namespace generators_mod121 {

void run(console::Writer& out, const console::Pause& pause) {
  constexpr int n = 121, p = 11;
  int unit_count = 0;
  int generators[1000];
  int generator_count = 0;

  // 121 = 11^2: the units are the residues that 11 does not divide.
  for (int i = 1; i < n; ++i)
    if (i % p != 0) ++unit_count;
  out << "*** nombre d elements : " << unit_count << "  \n";

  for (int j = 1; j < n; ++j) {
    if (j % p == 0) continue;
    int order = modarith::unit_order(j, n);
    out << "(" << j << " " << order << ") ";
    // A unit generates the group exactly when its order is 110; 3, of order 5, does not.
    if (order == unit_count) generators[generator_count++] = j;
  }

  out << "\n\nNombre de generateurs: " << generator_count << "\n";
  for (int k = 0; k < generator_count; ++k) out << generators[k] << "  ";
  pause();
}

}  // namespace generators_mod121
