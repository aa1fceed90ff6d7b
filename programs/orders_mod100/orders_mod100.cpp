/*
 * Passes over 1 to 99 several times, filtering by gcd and computing orders again instead of
 * storing them. The pass that prints each order also finds the maximum, which both closing lists
 * depend on.
 */
#include "orders_mod100.hpp"

#include "modarith.hpp"

namespace orders_mod100 {
namespace {

constexpr int n = 100;

bool is_unit(int i) {
  return modarith::binary_gcd(i, n) == 1;
}

// The units of the given order, each followed by two blanks.
void write_units_of_order(console::Writer& out, int order) {
  for (int i = 1; i < n; ++i)
    if (is_unit(i) && modarith::unit_order(i, n) == order) out << i << "  ";
}

}  // namespace

void run(console::Writer& out, const console::Pause& pause) {
  int unit_count = 0;
  for (int i = 1; i < n; ++i)
    if (is_unit(i)) ++unit_count;
  out << "*** nombre d elements : " << unit_count << "  \n";

  int max_order = 0;
  for (int i = 1; i < n; ++i) {
    if (!is_unit(i)) continue;
    int order = modarith::unit_order(i, n);
    out << "\n (" << i << " " << order << ") ";
    if (order > max_order) max_order = order;
  }

  out << "\n\n Elements d'ordre " << max_order << " maximal \n";
  write_units_of_order(out, max_order);
  // The maximum is 20, so this is 10. The square of a unit of order 20 has order 10, as 9 = 3²
  // does, so the second list has members.
  int half_order = max_order / 2;
  out << "\n\n Elements d'ordre " << half_order << " moiti\xc3\xa9 du maximal \n";
  write_units_of_order(out, half_order);
  pause();
}

}  // namespace orders_mod100
