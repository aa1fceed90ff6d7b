// The step-by-step methods the program's routines replace, kept as the reference they must match:
// trial division up to the largest prime factor, powers by successive multiplication, and the
// check of every power. Residues are reduced as subtracting p while the value exceeds p does.
#pragma once

#include <string>
#include <vector>

#include "trial_division.hpp"

namespace reference {

inline constexpr int limit = 40000;

// Tables filled as the program's are, so that stale entries can be compared too.
struct FactorTables {
  std::vector<int> count = std::vector<int>(limit + 1);
  std::vector<int> prime = std::vector<int>(limit + 1);
  std::vector<int> exponent = std::vector<int>(limit + 1);
  std::vector<int> power = std::vector<int>(limit + 1);
};

int int_power(int a, int count);
void factorize(FactorTables& tables, int n);

using modarith_testing::is_prime;

// Reduction into 1 .. p of a positive value.
int reduce(int value, int p);

struct Step {
  int c, d, e, g;
};
// The construction's accepted candidates for p, 2 <= p <= 40001, and the root.
std::vector<Step> build_steps(int p, int& root);
// What the construction writes for those steps.
std::string step_text(const std::vector<Step>& steps);
// The whole output of one prime whose root passes the check.
std::string block_text(int p);

// The check of every power a^1 .. a^((p - 1) / q) for each prime q of p - 1; 1 <= a <= p - 1.
int verify(int a, int p);

// The order of a modulo p by counting powers until 1; a unit a.
int order(int a, int p);

// The text of a whole run with this seed, drawing as the program does from the C library.
std::string run_text(unsigned seed);

}  // namespace reference
