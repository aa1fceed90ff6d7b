#include "primroot_stats.hpp"

#include "modarith.hpp"

namespace primroot_stats {

int prime_table[limit + 1];
int prime_count;
int root_histogram[limit];

int primitive_root_test(int a, int p) {
  // p < 3 rather than p - 2 < 1, which overflows for the smallest int.
  if (p < 3) return 1;
  // Some power a^k with k <= p - 2 is 1 exactly when a is a unit whose order is below p - 1:
  // a unit's order is at most phi(p) <= p - 1, and no power of a non-unit is 1.
  int order = modarith::unit_order(a, p);
  return order == 0 || order == p - 1 ? 1 : 0;
}

void run(console::Writer& out, const console::Pause& pause) {
  modarith::sieve_table(prime_table, limit);
  // The tallies start from zero on every run, not only on the first one in a process.
  prime_count = 0;
  for (int& tally : root_histogram) tally = 0;
  for (int i = 2; i <= limit; ++i) {
    int p = prime_table[i];
    if (p == 0) continue;
    ++prime_count;
    for (int j = 2; j < p; ++j) {
      if (primitive_root_test(j, p) == 1) {
        out << '(' << p << "  " << j << ")  ";
        ++root_histogram[j];
        break;
      }
    }
  }
  pause();

  out.line("\n\nProportions des generateurs");
  for (int j = 2; j < limit; ++j) {
    if (root_histogram[j] == 0) continue;
    out << "\n ";
    out.padded(j, 3) << " : ";
    out.padded(root_histogram[j], 4) << "  ";
    out.fixed(static_cast<double>(root_histogram[j]) / prime_count, 7, 3);
  }
  pause();
}

}  // namespace primroot_stats
