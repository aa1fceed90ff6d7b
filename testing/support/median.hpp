// The median of timings: what the benchmarks report, steady against a few disturbed runs.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace modarith_testing {

// The middle value, or the mean of the two middle values of an even count; NaN when v is empty.
inline double median(std::vector<double> v) {
  if (v.empty()) return std::nan("");
  std::sort(v.begin(), v.end());
  std::size_t m = v.size() / 2;
  return v.size() % 2 != 0 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace modarith_testing
