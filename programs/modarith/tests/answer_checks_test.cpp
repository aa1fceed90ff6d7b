// The command table and the independent checks of the quiet answers: each check takes the right
// answers and refuses wrong ones, and the explorer's quiet answers pass them.
#include "answer_checks.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands.hpp"
#include "explorer_run.hpp"

namespace {

using explorer::Numbers;

const explorer::CommandRow& row(std::string_view name) {
  for (const explorer::CommandRow& r : explorer::commands())
    if (r.name == name) return r;
  ADD_FAILURE() << "no row " << name;
  return explorer::commands()[0];
}

TEST(CommandTable, NamesAreTheRegisteredCommandsInOrder) {
  CLI::App app;
  std::string out, err;
  console::Writer o(out), e(err);
  std::istringstream in;
  explorer::Session session{o, e, in, false, false, explorer::exit_ok, {}, false};
  explorer::add_commands(app, session);
  std::vector<std::string> registered;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    registered.push_back(sub->get_name());
  std::vector<std::string> names;
  for (const explorer::CommandRow& r : explorer::commands()) names.emplace_back(r.name);
  EXPECT_EQ(names, registered);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

struct Answer {
  std::string command;
  Numbers numbers;
  std::string answer;
  bool right;
};

// Right answers from the help's examples and hand arithmetic: 360 = 2^3·3^2·5; 3 has order 20
// modulo 100 (3^20 ≡ 1, 3^10 ≡ 49, 3^4 ≡ 81); U(100) ≅ C(2) × C(20); U(8) ≅ C(2) × C(2).
TEST(AnswerChecks, TakeRightAnswersAndRefuseWrongOnes) {
  const Answer cases[] = {
      {"factor", {"360"}, "2^3 3^2 5", true},
      {"factor", {"1"}, "1", true},
      {"factor", {"2^64-1"}, "3 5 17 257 641 65537 6700417", true},
      {"factor", {"360"}, "2^3 3 5", false},     // product 120
      {"factor", {"360"}, "2^3 5 3^2", false},   // not increasing
      {"factor", {"360"}, "2^2 3^2 10", false},  // 10 is not prime
      {"factor", {"1"}, "", false},
      {"factor", {"360"}, "2^x 3^2 5", false},
      {"order", {"3", "100"}, "20", true},
      {"order", {"103", "100"}, "20", true},  // reduced first
      {"order", {"2", "2^61-1"}, "61", true},
      {"order", {"3", "100"}, "40", false},  // a multiple of the order
      {"order", {"3", "100"}, "10", false},
      {"order", {"3", "100"}, "0", false},
      {"order", {"3", "100"}, "", false},
      {"structure", {"100"}, "40 20 2 20", true},
      {"structure", {"2"}, "1 1", true},
      {"structure", {"8"}, "4 2 2 2", true},
      {"structure", {"100"}, "40 20 4 10", false},  // not a divisor chain ending in λ
      {"structure", {"100"}, "40 40 40", false},    // U(100) is not cyclic
      {"structure", {"2"}, "1", false},
      {"orders", {"100"}, "1:1 2:3 4:4 5:4 10:12 20:16", true},
      {"orders", {"2"}, "1:1", true},
      {"orders", {"100"}, "1:1 2:3 4:4 5:4 10:12 20:15", false},  // 39 units
      {"orders", {"100"}, "1:1 2:3 4:4 5:4 10:28", false},        // none of order λ = 20
      {"orders", {"100"}, "1:1 2:3 3:4 5:4 10:12 20:16", false},  // 3 ∤ λ
      {"orders", {"100"}, "0:40", false},
      // 2 is the smallest root modulo 11 and 3 modulo 7 (2^3 ≡ 1); U(8) and U(15) are not
      // cyclic; 1 generates U(2).
      {"primroot", {"11"}, "2", true},
      {"primroot", {"7"}, "3", true},
      {"primroot", {"2"}, "1", true},
      {"primroot", {"8"}, "aucune", true},
      {"primroot", {"15"}, "aucune", true},
      {"primroot", {"7"}, "5", false},  // a root, not the smallest
      {"primroot", {"7"}, "2", false},  // order 3
      {"primroot", {"8"}, "3", false},
      {"primroot", {"11"}, "aucune", false},
      {"primroot", {"11"}, "", false},
      // 3^11 ≡ 7 (mod 17), and 3 has order 16; 2 has order 3 modulo 7, whose powers are 1, 2, 4.
      {"dlog", {"3", "7", "17"}, "11", true},
      {"dlog", {"3", "7", "34"}, "11", true},
      {"dlog", {"2", "3", "7"}, "aucune", true},
      {"dlog", {"2", "4", "7"}, "2", true},
      {"dlog", {"3", "7", "17"}, "27", false},  // 11 + 16: not the least
      {"dlog", {"3", "7", "17"}, "10", false},
      {"dlog", {"3", "7", "17"}, "aucune", false},
      {"dlog", {"2", "4", "7"}, "aucune", false},
      // 3^2 ≡ 2 (mod 7); 2 is no square modulo 5 (1, 4); (7/15) = (7/3)(7/5) = 1 · (−1); 3 | 6
      // and 9.
      {"jacobi", {"2", "7"}, "1", true},
      {"jacobi", {"2", "5"}, "-1", true},
      {"jacobi", {"7", "15"}, "-1", true},
      {"jacobi", {"-1", "7"}, "-1", true},
      {"jacobi", {"6", "9"}, "0", true},
      {"jacobi", {"2", "7"}, "-1", false},
      {"jacobi", {"7", "15"}, "1", false},
      {"jacobi", {"6", "9"}, "1", false},
      {"jacobi", {"2", "7"}, "2", false},
      {"jacobi", {"2", "7"}, "", false},
      // 2^64 ≡ 2 (mod 7), so (−2^64/7) = (−1/7)(2/7) = −1; 2^127 − 1 ≡ 7 (mod 8), so (2/it) = 1.
      {"jacobi", {"-2^64", "7"}, "-1", true},
      {"jacobi", {"-2^64", "7"}, "1", false},
      {"jacobi", {"2", "2^127-1"}, "1", true},
      {"jacobi", {"2", "2^127-1"}, "-1", false},
      {"jacobi", {"2", "2^127-1"}, "2", false},
  };
  for (const Answer& c : cases) {
    const explorer::AnswerCheck check = row(c.command).check;
    ASSERT_NE(check, nullptr) << c.command;
    EXPECT_EQ(check(c.numbers, c.answer), c.right)
        << c.command << ' ' << c.numbers[0] << " → « " << c.answer << " »";
  }
}

// Every checked command's quiet answers, moduli of each shape, pass the row's check.
TEST(AnswerChecks, PassTheExplorersQuietAnswers) {
  const std::vector<Numbers> queries[] = {
      {{"1"}, {"2^64-1"}, {"600851475143"}, {"2^63"}, {"4294967297"}, {"4294967291^2"}},
      {{"3", "100"}, {"2", "10^9+7"}, {"7", "2^64-1"}, {"7", "2^63"}, {"1", "2"}, {"10", "11"}},
      {{"2"}, {"8"}, {"720"}, {"2^63"}, {"2^64-1"}, {"1000000007"}, {"3*5*7*11*13*17"}},
      {{"2"}, {"12"}, {"121"}, {"1000"}, {"4096"}},
      {{"2"}, {"4"}, {"40487^2"}, {"2*3^30"}, {"2^61-1"}, {"2^64-59"}, {"100"}, {"2^63"}},
      {{"3", "7", "17"},
       {"2", "5", "9"},
       {"2", "3", "91"},
       {"5", "3", "8"},
       {"2", "3", "35"},
       {"3", "13", "2^31-1"},
       {"12345", "678", "2^40+15"}},
      {{"1001", "9907"},
       {"-5", "12"},
       {"2^64-1", "2^64-59"},
       {"-2^63", "2^61-1"},
       {"6", "9"},
       {"0", "1"},
       {"7", "2^64-1"},
       {"5", "4294967291*4294967279"},
       {"-3^100", "2^89-1"},
       {"2^200+1", "(2^61-1)*(2^89-1)*2^3"}},
  };
  const char* const names[] = {"factor",   "order", "structure", "orders",
                               "primroot", "dlog",  "jacobi"};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    const explorer::CommandRow& r = row(names[i]);
    for (const Numbers& numbers : queries[i]) {
      std::vector<std::string> args = {names[i], "-q"};
      args.insert(args.end(), numbers.begin(), numbers.end());
      explorer_test::Outcome o = explorer_test::run(args);
      ASSERT_EQ(o.status, 0) << names[i] << ' ' << numbers[0];
      ASSERT_FALSE(o.out.empty());
      o.out.pop_back();
      EXPECT_TRUE(r.check(numbers, o.out)) << names[i] << ' ' << numbers[0] << " → " << o.out;
    }
  }
}

}  // namespace
