// The self-initialising quadratic sieve.
#pragma once

#include <atomic>
#include <optional>

#include "arithmp/integer.hpp"

namespace arithmp {

struct SiqsOptions {
  unsigned threads = 1;
  u64 seed = 1;
  // Set from another thread (time limit, signal) to stop the run; it then returns nullopt.
  const std::atomic<bool>* stop = nullptr;
};

// What siqs_factor() can report.
struct SiqsSteps {
  virtual ~SiqsSteps() = default;
};

// A proper factor of n, for odd composite n that is not a perfect power and has no prime factor
// below 1000. nullopt when stopped, or when n is outside that domain.
std::optional<Int> siqs_factor(const Int& n, const SiqsOptions& options = {},
                               SiqsSteps* steps = nullptr);

}  // namespace arithmp
