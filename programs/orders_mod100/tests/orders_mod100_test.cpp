/*
 * Holds the run to a hand-written table of orders. One test proves the table by multiplying out
 * powers and comparing its members with the units; expected_text then builds the output from it
 * for the other two.
 */
#include "orders_mod100.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "program_checks.hpp"

namespace {

// The units modulo 100 by order.
const std::map<int, std::vector<int>> kUnitsByOrder = {
    {1, {1}},
    {2, {49, 51, 99}},
    {4, {7, 43, 57, 93}},
    {5, {21, 41, 61, 81}},
    {10, {9, 11, 19, 29, 31, 39, 59, 69, 71, 79, 89, 91}},
    {20, {3, 13, 17, 23, 27, 33, 37, 47, 53, 63, 67, 73, 77, 83, 87, 97}},
};

std::string expected_text() {
  // Turns the table round. The map sorts by unit, which gives the ascending order in which the run
  // prints its pairs.
  std::map<int, int> order_of;
  for (const auto& [order, units] : kUnitsByOrder)
    for (int u : units) order_of[u] = order;
  std::string text = "*** nombre d elements : 40  \n";
  for (const auto& [unit, order] : order_of)
    text += "\n (" + std::to_string(unit) + " " + std::to_string(order) + ") ";
  text += "\n\n Elements d'ordre 20 maximal \n";
  for (int u : kUnitsByOrder.at(20)) text += std::to_string(u) + "  ";
  text += "\n\n Elements d'ordre 10 moiti\xc3\xa9 du maximal \n";
  for (int u : kUnitsByOrder.at(10)) text += std::to_string(u) + "  ";
  return text;
}

TEST(OrdersMod100, TheTableOfOrdersHoldsExactlyTheUnits) {
  std::vector<int> in_table, units;
  for (const auto& [order, members] : kUnitsByOrder) {
    for (int u : members) {
      in_table.push_back(u);
      // Counts multiplications until the power returns to 1: for 7 the powers are 7, 49, 43, 1, so
      // k is 4. A number sharing a factor with 100 would loop forever.
      int power = u, k = 1;
      for (; power != 1; ++k) power = power * u % 100;
      EXPECT_EQ(k, order) << u;
    }
  }
  std::sort(in_table.begin(), in_table.end());
  for (int i = 1; i < 100; ++i)
    if (std::gcd(i, 100) == 1) units.push_back(i);
  // Equality of the sorted lists rules out a missing, extra or repeated unit.
  EXPECT_EQ(in_table, units);
}

TEST(OrdersMod100, RunWritesTheExpectedTextThenPauses) {
  std::string text = expected_text();
  auto run = modarith_testing::capture(orders_mod100::run);
  EXPECT_EQ(run.text, text);
  EXPECT_EQ(run.pauses, std::vector<std::size_t>{text.size()});
  // 48 lines, the last without a newline.
  EXPECT_EQ(std::count(run.text.begin(), run.text.end(), '\n'), 47);
}

TEST(OrdersMod100, Program) {
  std::string text = expected_text();
  EXPECT_TRUE(modarith_testing::whole_run_check(PROGRAM, text, {text.size()}));
}

}  // namespace
