/*
 * Cores are chosen and pinned through the scheduler's affinity mask, while interleave gathers each
 * contender's samples over the rounds and reduces them with spread.
 */
#include "runner.hpp"

#include <sched.h>

#include <algorithm>
#include <cmath>

#include "median.hpp"
#include "timed_run.hpp"

namespace modarith_bench {

unsigned default_core() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  unsigned last = 0;
  // Ascending order leaves the highest allowed core in last: a mask of 0, 2 and 5 gives 5.
  for (unsigned c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) last = c;
  return last;
}

bool pin_to_core(unsigned core) {
  // The fixed-size set only has bits 0 to CPU_SETSIZE − 1.
  if (core >= CPU_SETSIZE) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

Spread spread(const std::vector<double>& samples) {
  // Without samples, minmax_element would return end iterators, which must not be dereferenced
  // below.
  if (samples.empty()) return {std::nan(""), std::nan(""), std::nan("")};
  const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
  return {modarith_testing::median(samples), *low, *high};
}

std::vector<Spread> interleave(const std::vector<Contender>& contenders, int rounds) {
  std::vector<std::vector<double>> samples(contenders.size());
  std::vector<bool> failed(contenders.size(), false);
  for (int round = 0; round < rounds; ++round)
    for (std::size_t i = 0; i < contenders.size(); ++i) {
      if (failed[i]) continue;
      const double s = contenders[i].run();
      if (s < 0) {
        failed[i] = true;
        // One failure also discards the earlier rounds: 1.2, 1.3, then −1 leaves nothing, so the
        // spread is NaN.
        samples[i].clear();
      } else {
        samples[i].push_back(s);
      }
    }
  std::vector<Spread> result;
  for (const auto& s : samples) result.push_back(spread(s));
  return result;
}

double run_command(const std::vector<std::string>& argv, const std::string& input, int accepted) {
  return timed_run(argv, input, accepted).seconds;
}

}  // namespace modarith_bench
