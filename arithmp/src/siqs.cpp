// Placeholder until the sieve lands.
#include "arithmp/siqs.hpp"

namespace arithmp {

std::optional<Int> siqs_factor(const Int&, const SiqsOptions&, SiqsSteps*) {
  return std::nullopt;
}

}  // namespace arithmp
