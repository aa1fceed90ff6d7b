// The query sqrt and root share: every x modulo N with x^K ≡ A, explained or quiet.
#pragma once

#include "explorer.hpp"

namespace explorer {

// More roots than this are refused unless only their number is asked for.
inline constexpr u64 max_listed_roots = 100000;

struct RootsOptions {
  bool count = false;  // --count: only the number of roots
};

// args: A N for sqrt (with_k false, K = 2), K A N for root. Throws InputError on bad input,
// and when there are more than max_listed_roots roots and options.count is not set.
void roots_query(Session& s, const Numbers& args, bool with_k, const RootsOptions& options);

}  // namespace explorer
