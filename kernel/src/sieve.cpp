#include <algorithm>
#include <cstddef>

#include "modarith.hpp"

namespace modarith {
namespace {

// The list form seeds this far whatever its limit.
constexpr int list_seed_bound = 1000;

// The last index inside both the table and 0 .. bound; -1 when there is none.
int last_index(std::span<int> table, int bound) {
  if (bound < 0 || table.empty()) return -1;
  auto size = static_cast<std::size_t>(bound) + 1;
  return static_cast<int>(std::min(size, table.size())) - 1;
}

// Clears entries 0 .. owned, then sets each of 2 .. seeded among them to its own index, so
// that what was in the table before cannot be counted.
void seed(std::span<int> table, int owned, int seeded) {
  for (int i = 0; i <= owned; ++i)
    table[static_cast<std::size_t>(i)] = i >= 2 && i <= seeded ? i : 0;
}

// Strikes the multiples 2p, 3p, ... up to top for each p still set, p from 2 on while
// p * p <= top. A composite up to top has a prime factor p with p * p <= top, so no further
// pass could strike anything.
void strike(std::span<int> table, int top) {
  for (int p = 2; p <= top / p;) {
    for (int m = 2 * p;; m += p) {
      table[static_cast<std::size_t>(m)] = 0;
      if (m > top - p) break;
    }
    do {
      ++p;
    } while (p <= top / p && table[static_cast<std::size_t>(p)] == 0);
  }
}

}  // namespace

void sieve_list(std::span<int> table, int& count, int limit) {
  seed(table, last_index(table, std::max(limit, list_seed_bound)), list_seed_bound);
  int top = last_index(table, limit);
  strike(table, top);
  int k = 0;
  for (int j = 0; j <= top; ++j) {
    int value = table[static_cast<std::size_t>(j)];
    if (value == 0) continue;
    // Entries 0 and 1 are 0, so k < j and the copy never lands on an entry still to be read.
    table[static_cast<std::size_t>(j)] = 0;
    table[static_cast<std::size_t>(k++)] = value;
  }
  count = k;
}

void sieve_table(std::span<int> table, int limit) {
  int top = last_index(table, limit);
  seed(table, top, top);
  strike(table, top);
}

}  // namespace modarith
