// The table of small primes the splitters share.
#include <map>
#include <mutex>

#include "arithmp/split.hpp"

namespace arithmp {

const std::vector<std::uint32_t>& primes_up_to(std::uint32_t bound) {
  // One table per power of two, never freed: a reference handed out stays valid while other
  // threads ask for larger ones.
  static std::mutex mutex;
  static std::map<std::uint64_t, std::vector<std::uint32_t>> tables;
  std::uint64_t limit = 1024;
  while (limit < bound) limit *= 2;
  std::lock_guard lock(mutex);
  std::vector<std::uint32_t>& primes = tables[limit];
  if (!primes.empty()) return primes;
  // Eratosthenes on the odd numbers below limit.
  std::vector<bool> composite(limit / 2, false);
  primes.push_back(2);
  for (std::uint64_t i = 1; i < limit / 2; ++i) {
    if (composite[i]) continue;
    const std::uint64_t p = 2 * i + 1;
    primes.push_back(static_cast<std::uint32_t>(p));
    for (std::uint64_t j = p * p / 2; j < limit / 2; j += p) composite[j] = true;
  }
  return primes;
}

}  // namespace arithmp
