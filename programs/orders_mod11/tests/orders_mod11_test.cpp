/*
 * Compares the run with a text built from literal power cycles and order classes, both in process
 * and through the program. The tables are written out rather than computed, so they share no
 * arithmetic with the run.
 */
#include "orders_mod11.hpp"

#include <gtest/gtest.h>

#include <string>

#include "program_checks.hpp"

namespace {

using modarith_testing::Captured;

// The run's expected text: the power cycle of each unit, then the classes by order.
struct Expected {
  std::string text;
  // Length of the text up to the end of the cycles, where the first pause falls.
  std::size_t first_pause;
};

Expected expected_run() {
  struct Cycle {
    int a;
    const char* powers;
    int order;
  };
  // Starts at 2 because the run prints the order of 1 on a line of its own. The order is the
  // number of powers listed, the closing 1 included.
  const Cycle cycles[] = {{2, "2 4 8 5 10 9 7 3 6 1", 10},
                          {3, "3 9 5 4 1", 5},
                          {4, "4 5 9 3 1", 5},
                          {5, "5 3 4 9 1", 5},
                          {6, "6 3 7 9 10 5 8 4 2 1", 10},
                          {7, "7 5 2 3 10 4 6 9 8 1", 10},
                          {8, "8 9 6 4 10 3 2 5 7 1", 10},
                          {9, "9 4 3 5 1", 5},
                          {10, "10 1", 2}};
  struct Class {
    int order;
    int size;
    const char* members;
  };
  const Class classes[] = {{1, 1, "1"}, {2, 1, "10"}, {5, 4, "3 4 5 9"}, {10, 4, "2 6 7 8"}};

  Expected e;
  e.text =
      "On a p = 11\n"
      "Ordre de chaque element de U(11) \n"
      "et sous-groupe de ses puissances\n"
      "\n"
      "1 a ordre 1\n";
  for (const Cycle& c : cycles) {
    // The run puts a blank after every power, hence the one before the newline.
    e.text += "\n" + std::string(c.powers) + " \n";
    e.text += std::to_string(c.a) + " a ordre " + std::to_string(c.order) + "\n";
  }
  e.first_pause = e.text.size();
  e.text += "\n*** Affichage des elements classes suivant leur ordre ***\n";
  for (const Class& c : classes) {
    // Orders without elements, such as 3, print nothing, so four classes suffice. Each list ends
    // in a blank and no newline.
    e.text += "\n\nordre " + std::to_string(c.order) + " : " + std::to_string(c.size) +
              " element(s)\n" + std::string(c.members) + " ";
  }
  return e;
}

TEST(OrdersMod11, RunWritesTheExpectedTextAndPausesAfterEachPhase) {
  Expected e = expected_run();
  Captured run = modarith_testing::capture(orders_mod11::run);
  EXPECT_EQ(run.text, e.text);
  EXPECT_EQ(run.pauses, (std::vector<std::size_t>{e.first_pause, e.text.size()}));
}

TEST(OrdersMod11, Program) {
  Expected e = expected_run();
  EXPECT_TRUE(modarith_testing::whole_run_check(PROGRAM, e.text, {e.first_pause, e.text.size()}));
}

}  // namespace
