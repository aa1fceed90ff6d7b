/*
 * The first phase records the order of each unit while printing its powers, and the second sorts
 * the units into classes by that order. Index 0 of the arrays stays unused.
 */
#include "orders_mod11.hpp"

namespace orders_mod11 {

void run(console::Writer& out, const console::Pause& pause) {
  constexpr int p = 11;
  int orders[p];
  int class_size[p];
  int class_members[p][p];

  out << "On a p = " << p << "\n";
  out << "Ordre de chaque element de U(" << p << ") \n";
  out.line("et sous-groupe de ses puissances");
  orders[1] = 1;
  out.line("\n1 a ordre 1");
  for (int a = 2; a < p; ++a) {
    // The count starts at 1 for a itself: 3 goes on to 9, 5, 4, 1, so its order is 5.
    orders[a] = 1;
    out << "\n" << a << " ";
    for (int x = a; x != 1;) {
      x = x * a % p;
      out << x << " ";
      ++orders[a];
    }
    out << "\n" << a << " a ordre " << orders[a] << "\n";
  }
  pause();

  out.line("\n*** Affichage des elements classes suivant leur ordre ***");
  // The sizes also serve as insertion positions, so they must be zero first.
  for (int& size : class_size) size = 0;
  for (int a = 1; a < p; ++a) {
    int d = orders[a];
    class_members[d][class_size[d]++] = a;
  }
  for (int d = 1; d < p; ++d) {
    if (class_size[d] == 0) continue;
    out << "\n\nordre " << d << " : " << class_size[d] << " element(s)\n";
    for (int k = 0; k < class_size[d]; ++k) out << class_members[d][k] << " ";
  }
  pause();
}

}  // namespace orders_mod11
