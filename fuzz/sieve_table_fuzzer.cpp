// sieve_table on tables of every small size holding anything, with any limit, twice over the
// same table: entries 0 .. min(limit, last index) end up as i for a prime i and 0 otherwise,
// and every other entry keeps what it held.
#include <cstdint>
#include <span>

#include "modarith.hpp"
#include "table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  std::vector<int> table = fuzz::garbage_table(input);
  int entries = static_cast<int>(table.size());
  for (int pass = 0; pass < 2; ++pass) {
    int limit = fuzz::limit_for(input, entries);
    std::vector<int> expected = table;
    for (int i = 0; i <= fuzz::last_index(entries, limit); ++i)
      expected[static_cast<std::size_t>(i)] = fuzz::is_prime(i) ? i : 0;
    modarith::sieve_table(std::span<int>(table), limit);
    fuzz::compare_tables("sieve_table", entries, limit, expected, table);
  }
  return 0;
}
