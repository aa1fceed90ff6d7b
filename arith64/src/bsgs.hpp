// Baby-step giant-step inside a ring the caller already works in; see bsgs.cpp.
#pragma once

#include <optional>

#include "arith64/dlog.hpp"
#include "ring.hpp"

namespace arith64::detail {

// bsgs_log on values already in ring's form, for a caller that works in the same ring.
std::optional<u64> bsgs_log(const Ring& ring, u64 gamma, u64 delta, u64 q, DlogSteps* steps);

}  // namespace arith64::detail
