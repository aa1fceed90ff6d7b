// sieve_list on tables of every small size holding anything, with any limit, twice over the
// same table. Only 2 .. 1000 are seeded, so the primes found are those up to
// min(limit, 1000, last index); entries 0 .. max(limit, 1000) inside the table are the
// sieve's own, the rest keep what they held.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>

#include "modarith.hpp"
#include "table.hpp"

namespace {

constexpr int seed_bound = 1000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  std::vector<int> table = fuzz::garbage_table(input);
  int entries = static_cast<int>(table.size());
  int count = input.next_int();
  for (int pass = 0; pass < 2; ++pass) {
    int limit = fuzz::limit_for(input, entries);
    std::vector<int> expected = table;
    // Cleared and seeded...
    for (int i = 0; i <= fuzz::last_index(entries, std::max(limit, seed_bound)); ++i)
      expected[static_cast<std::size_t>(i)] = i >= 2 && i <= seed_bound ? i : 0;
    // ...then, up to the limit, the primes at the front and zeros behind them.
    int top = fuzz::last_index(entries, limit);
    int expected_count = 0;
    for (int i = 0; i <= top; ++i) expected[static_cast<std::size_t>(i)] = 0;
    for (int p = 2; p <= std::min(top, seed_bound); ++p)
      if (fuzz::is_prime(p)) expected[static_cast<std::size_t>(expected_count++)] = p;
    modarith::sieve_list(std::span<int>(table), count, limit);
    if (count != expected_count) {
      std::fprintf(stderr, "MISMATCH sieve_list on %d entries, limit %d: count %d, expected %d\n",
                   entries, limit, count, expected_count);
      std::abort();
    }
    fuzz::compare_tables("sieve_list", entries, limit, expected, table);
  }
  return 0;
}
