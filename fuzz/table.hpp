// What the sieve fuzzers share: a table of a size and content read from the input, the
// limits to sieve it with, primality by trial division, and the comparison of whole tables.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "input.hpp"

namespace fuzz {

// Small tables keep each run short; the size still reaches past the list's seeding bound.
constexpr int table_cap = 2100;

inline bool trial_prime(int v) {
  if (v < 2) return false;
  for (int d = 2; d <= v / d; ++d)
    if (v % d == 0) return false;
  return true;
}

inline bool is_prime(int v) {
  static const std::vector<bool> primes = [] {
    std::vector<bool> table(table_cap + 1);
    for (int v = 0; v <= table_cap; ++v) table[static_cast<std::size_t>(v)] = trial_prime(v);
    return table;
  }();
  return primes[static_cast<std::size_t>(v)];
}

// A table of exactly the size read, so that AddressSanitizer sees any access past its end,
// filled with what a previous user might have left.
inline std::vector<int> garbage_table(Input& input) {
  std::vector<int> table(input.bits(2) % (table_cap + 1));
  unsigned fill = input.next_byte() % 4;
  auto state = static_cast<std::uint32_t>(input.bits(4)) | 1u;
  for (std::size_t i = 0; i < table.size(); ++i) {
    int value = 0;
    switch (fill) {
      case 0:  // xorshift: anything at all
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        value = static_cast<int>(state);
        break;
      case 1:  // every entry set, as if all were candidates
        value = static_cast<int>(i);
        break;
      case 2:
        value = -1;
        break;
      default:
        value = 0;
    }
    table[i] = value;
  }
  return table;
}

// A limit: any int, or one near the seeding bound, the table's end or INT_MAX.
inline int limit_for(Input& input, int size) {
  switch (input.next_byte() % 4) {
    case 0:
      return input.next_int();
    case 1:
      return static_cast<std::int16_t>(input.bits(2));
    case 2:
      return size - 1 + static_cast<std::int8_t>(input.bits(1));
    default:
      return INT_MAX - static_cast<int>(input.next_byte());
  }
}

// The last index inside both the table and 0 .. bound; -1 when there is none.
inline int last_index(int size, int bound) {
  return bound < 0 ? -1 : std::min(bound, size - 1);
}

inline void compare_tables(const char* call, int size, int limit, const std::vector<int>& expected,
                           const std::vector<int>& actual) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == actual[i]) continue;
    std::fprintf(stderr, "MISMATCH %s on %d entries, limit %d: entry %zu expected %d, got %d\n",
                 call, size, limit, i, expected[i], actual[i]);
    std::abort();
  }
}

}  // namespace fuzz
