/*
 * Evaluates a list of PARI/GP expressions in one gp process and returns what it printed, with a
 * test failure unless the line count equals theirs.
 */
#include "gp.hpp"

#include <gtest/gtest.h>

namespace modarith_testing {

std::vector<std::string> gp_lines(const std::vector<std::string>& expressions) {
  // No colours; enough stack for large factorisations.
  std::string script = "default(colors, \"no\");\n";
  for (const auto& e : expressions) script += "print(" + e + ");\n";
  std::vector<std::string> lines = run_gp(script).lines;
  EXPECT_EQ(lines.size(), expressions.size()) << "gp did not answer every expression";
  return lines;
}

}  // namespace modarith_testing
