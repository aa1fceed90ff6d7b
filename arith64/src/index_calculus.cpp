#include "arith64/index_calculus.hpp"

namespace arith64 {

std::optional<u64> index_calculus_log(u64, u64, u64, u64, const IndexCalculusOptions&,
                                      IndexCalculusSteps*) {
  return std::nullopt;
}

}  // namespace arith64
