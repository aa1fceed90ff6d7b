// PARI/GP as an independent reference: the tests hand it expressions and read back one line per
// expression. Debian's `gp` runs as an external program; without it the tests that need it skip.
#pragma once

#include <string>
#include <vector>

#include "gp_script.hpp"

namespace modarith_testing {

// Evaluates each expression in one gp process, in order, and returns what it printed for each,
// one line per expression (an expression must print exactly one line: wrap it in print() or use
// an expression whose value prints on one line). Fails the calling test when gp does not answer
// with as many lines.
std::vector<std::string> gp_lines(const std::vector<std::string>& expressions);

}  // namespace modarith_testing

// Skips the current test, with a message saying why, when gp is not installed.
#define MODARITH_REQUIRE_GP()                                                      \
  do {                                                                             \
    if (!::modarith_testing::gp_available())                                       \
      GTEST_SKIP() << ::modarith_testing::gp_missing << " to run this comparison"; \
  } while (0)
