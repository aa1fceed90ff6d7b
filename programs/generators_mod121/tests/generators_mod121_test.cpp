/*
 * Checks the listing against a text rebuilt here from orders found by repeated multiplication and
 * a fixed list of generators. The first test holds that text and list to literal excerpts and to
 * the count of units per order; the other two then compare the run and the built program with it.
 */
#include "generators_mod121.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "program_checks.hpp"

namespace {

// The order of j modulo 121 by successive powers.
int order_mod121(int j) {
  // j must not be a multiple of 11, whose powers never reach 1, or the loop would not end. For j =
  // 3 the powers are 3, 9, 27, 81 and 243 = 2 * 121 + 1, so k = 5.
  int power = j, k = 1;
  for (; power != 1; ++k) power = power * j % 121;
  return k;
}

const std::vector<int> kGenerators = {2,  6,  7,  8,  13, 17, 18,  19,  24,  28,  29,  30, 35, 39,
                                      41, 46, 50, 51, 52, 57, 61,  62,  63,  68,  72,  73, 74, 79,
                                      83, 84, 85, 90, 95, 96, 101, 105, 106, 107, 116, 117};

std::string pair(int j, int order) {
  return "(" + std::to_string(j) + " " + std::to_string(order) + ") ";
}

std::string expected_text() {
  std::string text = "*** nombre d elements : 110  \n";
  for (int j = 1; j < 121; ++j)
    if (j % 11 != 0) text += pair(j, order_mod121(j));
  text += "\n\nNombre de generateurs: 40\n";
  for (int g : kGenerators) text += std::to_string(g) + "  ";
  return text;
}

TEST(GeneratorsMod121, IndependentOrdersAgreeWithTheExpectedText) {
  std::string text = expected_text();
  const char* begins =
      "*** nombre d elements : 110  \n(1 1) (2 110) (3 5) (4 55) (5 55) (6 110) (7 110) (8 110) "
      "(9 5) (10 22) (12 11) (13 110) ";
  // Searching backwards from position 0 can match only there, so this tests a prefix.
  EXPECT_EQ(text.rfind(begins, 0), 0u);
  EXPECT_NE(text.find("(116 110) (117 110) (118 10) (119 55) (120 2) \n\n"), std::string::npos);
  std::map<int, int> distribution;
  std::vector<int> generators;
  for (int j = 1; j < 121; ++j) {
    if (j % 11 == 0) continue;
    ++distribution[order_mod121(j)];
    if (order_mod121(j) == 110) generators.push_back(j);
  }
  // The group is cyclic, so each divisor d of 110 is the order of φ(d) units; the counts add up to
  // 110.
  EXPECT_EQ(distribution,
            (std::map<int, int>{
                {1, 1}, {2, 1}, {5, 4}, {10, 4}, {11, 10}, {22, 10}, {55, 40}, {110, 40}}));
  EXPECT_EQ(generators, kGenerators);
}

TEST(GeneratorsMod121, RunWritesEveryUnitThenTheGeneratorsThenPauses) {
  std::string text = expected_text();
  auto run = modarith_testing::capture(generators_mod121::run);
  EXPECT_EQ(run.text, text);
  // Exactly one pause, once the whole text is written.
  EXPECT_EQ(run.pauses, std::vector<std::size_t>{text.size()});
  EXPECT_EQ(run.text.find("(11 "), std::string::npos) << "multiples of 11 are not units";
}

TEST(GeneratorsMod121, Program) {
  std::string text = expected_text();
  EXPECT_TRUE(modarith_testing::whole_run_check(PROGRAM, text, {text.size()}));
}

}  // namespace
