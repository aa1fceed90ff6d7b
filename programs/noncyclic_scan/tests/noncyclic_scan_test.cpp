/*
 * Checks the scan against reference values worked out by a separate factorisation. reference_group
 * gives phi and the exponent, and the Window tests tie both to counted units and computed orders.
 * reference_scan turns the same values into the expected lines, whose notable facts are held to
 * fixed numbers, and expected_run builds the full text and the pause offsets from them. The last
 * tests compare that text with the run in process and with the program.
 */
#include "noncyclic_scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <numeric>
#include <string>
#include <vector>

#include "modarith.hpp"
#include "program_checks.hpp"
#include "trial_division.hpp"

namespace {

using modarith::binary_gcd;
using modarith::pow_mod;
using modarith::unit_order;
using noncyclic_scan::maximal_order;
using noncyclic_scan::unit_count;

// Both ends of the scanned window, which the run test finds at nonprime_list[2500] and
// nonprime_list[8999]. In this range the list holds consecutive integers, so the window is 6500
// numbers, primes among them.
constexpr int first_modulus = 2670;
constexpr int last_modulus = 9169;

using modarith_testing::is_prime;

// phi(n) and the exponent of U(n) from a factorisation by trial division.
struct Group {
  int phi, exponent;
};
// Multiplies phi and takes the lcm of the exponents over the prime powers of n. For 2720 = 2^5 · 5
// · 17 the factors of phi are 16, 4 and 16, giving 1024; the exponents are 8, 4 and 16, giving 16,
// so q is 64. For n = 1 the loop is skipped and both stay 1.
Group reference_group(int n) {
  Group g{1, 1};
  for (int p = 2; n > 1; ++p) {
    // All smaller primes are already divided out, so once p exceeds n / p the rest is itself
    // prime. Jumping to it makes this the last pass.
    if (p > n / p) p = n;
    if (n % p != 0) continue;
    int k = 0, power = 1;
    for (; n % p == 0; n /= p, ++k) power *= p;
    int cyclic = power / p * (p - 1);
    g.phi *= cyclic;
    g.exponent = std::lcm(g.exponent, p == 2 && k >= 3 ? cyclic / 2 : cyclic);
  }
  return g;
}

// Built once, on the first call, then shared by the tests of a process. Stopping below
// last_modulus is enough, because the window test needs the primes strictly below n.
const std::vector<int>& primes_below_last_modulus() {
  static const std::vector<int> primes = [] {
    std::vector<int> found;
    for (int j = 2; j < last_modulus; ++j)
      if (is_prime(j)) found.push_back(j);
    return found;
  }();
  return primes;
}

// The expected records of q: n, phi, maximal order, q.
struct Line {
  int n, phi, order, q;
};
// In scan order, with q strictly rising; each q is phi / order, as in 704 / 88 = 8.
const Line records[] = {{2670, 704, 88, 8},    {2684, 1200, 60, 20},  {2701, 2592, 72, 36},
                        {2720, 1024, 16, 64},  {3276, 864, 12, 72},   {3591, 1944, 18, 108},
                        {4095, 1728, 12, 144}, {7280, 2304, 12, 192}, {9139, 7776, 36, 216}};

bool is_record(int n) {
  return std::any_of(std::begin(records), std::end(records),
                     [n](const Line& r) { return r.n == n; });
}

// The window, checked in blocks so that the blocks run side by side.
constexpr int block = 500;
// The parameter is the index of a block, not a modulus.
class Window : public testing::TestWithParam<int> {};

// For every modulus: phi is the number of j with gcd 1; every unit j has j^M = 1, where it is
// enough to check the primes below n, since every unit is a product of them; and some unit has
// order exactly M. Where phi is small, and at every record, M is also the largest order of all
// units, as the scan defines it.
TEST_P(Window, CountAndMaximalOrderHold) {
  int from = first_modulus + GetParam() * block;
  // Block 0 covers 2670 to 3169 and block 12 covers 8670 to 9169; the min keeps a last, shorter
  // block inside the window if the bounds or the block size change.
  int to = std::min(from + block - 1, last_modulus);
  for (int n = from; n <= to; ++n) {
    SCOPED_TRACE(n);
    Group g = reference_group(n);
    ASSERT_EQ(unit_count(n), g.phi);
    ASSERT_EQ(maximal_order(n), g.exponent);
    int units = 0;
    for (int j = 1; j < n; ++j)
      if (binary_gcd(j, n) == 1) ++units;
    ASSERT_EQ(units, g.phi);
    for (int j : primes_below_last_modulus()) {
      if (j >= n) break;
      // A prime j that does not divide n is a unit. Those that divide n have no power equal to 1
      // and must be skipped.
      if (n % j != 0) {
        ASSERT_EQ(pow_mod(j, g.exponent, n), 1) << j;
      }
    }
    // Stops at the first unit whose order is exactly the exponent. The gcd is tested first, so
    // unit_order is asked about units alone; reaching n means that no such unit exists.
    int j = 1;
    while (j < n && (binary_gcd(j, n) != 1 || unit_order(j, n) != g.exponent)) ++j;
    ASSERT_LT(j, n) << "no unit of order " << g.exponent;
    // Computing the order of every unit is the costly part, hence the limit on phi. The records
    // are added because several exceed it, such as 2701 with phi 2592.
    if (g.phi <= 1000 || is_record(n)) {
      int largest = 0;
      for (int u = 1; u < n; ++u)
        if (binary_gcd(u, n) == 1) largest = std::max(largest, unit_order(u, n));
      ASSERT_EQ(largest, g.exponent);
    }
  }
}

// (9169 − 2670) / 500 + 1 gives 13 blocks, and testing::Range leaves out its upper bound, so the
// indices are 0 to 12.
INSTANTIATE_TEST_SUITE_P(Blocks, Window,
                         testing::Range(0, (last_modulus - first_modulus) / block + 1));

TEST(UnitGroup, SmallModuliAndOutsideTheTable) {
  for (int n = 1; n < 200; ++n) {
    Group g = reference_group(n);
    int largest = 0, units = 0;
    // The extra condition lets n = 1 make one pass with u = 1. Without it no unit would be
    // counted, while unit_count(1) is 1.
    for (int u = 1; u < n || u == 1; ++u) {
      if (std::gcd(u, n) != 1) continue;
      ++units;
      largest = std::max(largest, unit_order(u, n));
    }
    EXPECT_EQ(unit_count(n), units) << n;
    EXPECT_EQ(maximal_order(n), largest) << n;
    EXPECT_EQ(g.exponent, largest) << n;
  }
  // The last two entries of the factor table, followed below by 10000, the first modulus beyond
  // it.
  for (int n : {9998, 9999}) {
    EXPECT_EQ(unit_count(n), reference_group(n).phi) << n;
    EXPECT_EQ(maximal_order(n), reference_group(n).exponent) << n;
  }
  for (int n : {-1, 0, 10000, 1 << 30}) {
    EXPECT_EQ(unit_count(n), 0) << n;
    EXPECT_EQ(maximal_order(n), 0) << n;
  }
}

// The scan's lines, from the reference arithmetic; records marked as they come.
struct Scan {
  // One entry per modulus, so the line of n stands at index n − first_modulus.
  std::vector<std::string> lines;  // without the leading newline
  std::vector<Line> marked;
  // Starts at 1 as in the run, so that the first q above 1 is marked.
  int record = 1;
};
Scan reference_scan() {
  Scan s;
  for (int n = first_modulus; n <= last_modulus; ++n) {
    Group g = reference_group(n);
    std::string text =
        "nombre d elements de U(" + std::to_string(n) + ") : " + std::to_string(g.phi) + "  ";
    // phi equals the exponent exactly when U(n) is cyclic; such a modulus gets the short line,
    // which still ends in two blanks. Otherwise the exponent divides phi and q is exact.
    if (g.phi > g.exponent) {
      int q = g.phi / g.exponent;
      text += " ordremaximal : " + std::to_string(g.exponent) + "   q=" + std::to_string(q);
      if (q > s.record) {
        s.record = q;
        text += " *****";
        s.marked.push_back({n, g.phi, g.exponent, q});
      }
    }
    s.lines.push_back(text);
  }
  return s;
}

const Scan& scan() {
  static const Scan s = reference_scan();
  return s;
}

// n must lie in the window, since the index is not checked.
std::string line_for(int n) {
  return scan().lines[static_cast<std::size_t>(n - first_modulus)];
}

TEST(ScanLines, MatchTheExpectedFacts) {
  const Scan& s = scan();
  ASSERT_EQ(s.lines.size(), 6500u);
  EXPECT_EQ(line_for(2670), "nombre d elements de U(2670) : 704   ordremaximal : 88   q=8 *****");
  const char* next_seven[] = {"nombre d elements de U(2671) : 2670  ",
                              "nombre d elements de U(2672) : 1328   ordremaximal : 332   q=4",
                              "nombre d elements de U(2673) : 1620   ordremaximal : 810   q=2",
                              "nombre d elements de U(2674) : 1140   ordremaximal : 570   q=2",
                              "nombre d elements de U(2675) : 2120   ordremaximal : 1060   q=2",
                              "nombre d elements de U(2676) : 888   ordremaximal : 222   q=4",
                              "nombre d elements de U(2677) : 2676  "};
  // The seven moduli after the first record show both kinds of line: the primes 2671 and 2677 have
  // no q, and the others have one too small for a mark.
  for (int k = 0; k < 7; ++k) EXPECT_EQ(line_for(2671 + k), next_seven[k]);

  ASSERT_EQ(s.marked.size(), std::size(records));
  for (std::size_t k = 0; k < s.marked.size(); ++k) {
    EXPECT_EQ(s.marked[k].n, records[k].n);
    EXPECT_EQ(s.marked[k].phi, records[k].phi);
    EXPECT_EQ(s.marked[k].order, records[k].order);
    EXPECT_EQ(s.marked[k].q, records[k].q);
  }
  EXPECT_EQ(s.record, 216);

  // Ties with the record get no mark.
  struct Tie {
    int n, q;
  };
  // Each q here equals the record standing when its modulus is reached, such as 8 at 2680 after
  // 2670. Matching the end of the line proves that no stars follow.
  const Tie ties[] = {{2680, 8},  {2709, 36}, {3120, 64}, {3264, 64},
                      {3367, 72}, {3515, 72}, {6552, 144}};
  for (const Tie& t : ties) {
    std::string line = line_for(t.n);
    std::string tail = "   q=" + std::to_string(t.q);
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << t.n;
  }

  // Splits the window into three classes that add up to 6500: 5322 + 750 + 428. The composites
  // without q have a cyclic group, such as 2722 = 2 · 1361 and 2809 = 53².
  int with_q = 0, primes_without = 0, composites_without = 0;
  for (int n = first_modulus; n <= last_modulus; ++n) {
    if (line_for(n).find("q=") != std::string::npos)
      ++with_q;
    else if (is_prime(n))
      ++primes_without;
    else
      ++composites_without;
  }
  EXPECT_EQ(with_q, 5322);
  EXPECT_EQ(primes_without, 750);
  EXPECT_EQ(composites_without, 428);
  EXPECT_EQ(line_for(2722), "nombre d elements de U(2722) : 1360  ");
  EXPECT_EQ(line_for(2809), "nombre d elements de U(2809) : 2756  ");
  EXPECT_EQ(line_for(9169), "nombre d elements de U(9169) : 8944   ordremaximal : 2236   q=4");
}

struct Expected {
  std::string text;
  // Lengths of the text already written when each pause comes.
  std::vector<std::size_t> pauses;
};

// Assembles the text in the order of the run: primes, numbers between them, scan lines, final
// record. The primes come from is_prime rather than the sieve under test.
Expected expected_run() {
  Expected e;
  std::string primes, others;
  int prime_count = 0, other_count = 0;
  for (int i = 2; i <= 997; ++i) {
    if (is_prime(i)) {
      primes += std::to_string(i) + " ";
      ++prime_count;
    } else if (i >= 4) {
      others += " " + std::to_string(i);
      ++other_count;
    }
  }
  // The primes printed stop at 997, so every number from 998 on falls in the last gap.
  for (int i = 998; i < 10000; ++i, ++other_count) others += " " + std::to_string(i);
  e.text = "\n*** Nombre de premiers =" + std::to_string(prime_count) + " \n" + primes +
           "\n*****\nNombre de non premiers = " + std::to_string(other_count) + " \n" + others;
  for (const std::string& line : scan().lines) {
    e.text += "\n" + line;
    // The offset is taken after the stars, because the run writes the mark before it pauses.
    if (line.ends_with(" *****")) e.pauses.push_back(e.text.size());
  }
  e.text += "\n\n **********  " + std::to_string(scan().record) + " *********";
  e.pauses.push_back(e.text.size());
  return e;
}

// Where two long texts first differ, line by line.
testing::AssertionResult same_text(const std::string& got, const std::string& want) {
  if (got == want) return testing::AssertionSuccess();
  // The four-iterator form stops at the end of the shorter text, so one text may be a prefix of
  // the other.
  auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  auto offset = static_cast<std::size_t>(at.first - got.begin());
  auto line = std::count(got.begin(), at.first, '\n') + 1;
  // Searching from the byte before the difference keeps a newline that itself differs from being
  // taken as the start of the line.
  auto start = got.rfind('\n', offset == 0 ? 0 : offset - 1);
  start = start == std::string::npos ? 0 : start + 1;
  return testing::AssertionFailure() << "line " << line << " differs at byte " << offset
                                     << "\n got:  " << got.substr(start, offset - start + 40)
                                     << "\n want: " << want.substr(start, offset - start + 40);
}

// A text ending in a newline gives a last, empty line, and an empty text gives one empty line.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

TEST(NoncyclicScan, ExpectedTextHasItsKnownShape) {
  Expected e = expected_run();
  EXPECT_EQ(e.text.size(), 431653u);
  std::vector<std::string> lines = split_lines(e.text);
  // Six lines come before the scan, then 6500 scan lines at indices 6 to 6505, an empty line and
  // the final record.
  ASSERT_EQ(lines.size(), 6508u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "*** Nombre de premiers =168 ");
  EXPECT_TRUE(lines[2].starts_with("2 3 5 7 11 ") && lines[2].ends_with(" 991 997 "));
  EXPECT_EQ(lines[3], "*****");
  EXPECT_EQ(lines[4], "Nombre de non premiers = 9830 ");
  EXPECT_EQ(std::count(lines[5].begin(), lines[5].end(), ' '), 9830);
  EXPECT_TRUE(lines[5].starts_with(" 4 6 8 9 10 12 "));
  EXPECT_NE(lines[5].find(" 994 995 996 998 999 1000 1001 "), std::string::npos);
  EXPECT_TRUE(lines[5].ends_with(" 9998 9999"));
  EXPECT_EQ(lines[6506], "");
  EXPECT_EQ(lines[6507], " **********  216 *********");
  // Counts runs of digits: 1 + 168 for the primes, 1 + 9830 for the others, two on each of 6500
  // lines, two more on the 5322 lines with q, and the final record, 33645 in all.
  int numbers = 0;
  for (std::size_t i = 0; i < e.text.size(); ++i)
    if (std::isdigit(static_cast<unsigned char>(e.text[i])) &&
        (i == 0 || !std::isdigit(static_cast<unsigned char>(e.text[i - 1]))))
      ++numbers;
  EXPECT_EQ(numbers, 33645);
  // Nine records and the pause at the end; the last offset follows no mark, so the loop stops at
  // nine.
  ASSERT_EQ(e.pauses.size(), 10u);
  for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(e.text.substr(e.pauses[k] - 6, 6), " *****");
}

TEST(NoncyclicScan, RunWritesTheExpectedTextAndPausesOnEveryRecord) {
  Expected e = expected_run();
  // The second attempt starts with the global lists already filled, so it shows that nothing left
  // by the first changes the output.
  for (int attempt = 0; attempt < 2; ++attempt) {
    modarith_testing::Captured run = modarith_testing::capture(noncyclic_scan::run);
    EXPECT_TRUE(same_text(run.text, e.text));
    EXPECT_EQ(run.pauses, e.pauses);
  }
  EXPECT_EQ(noncyclic_scan::prime_count, 168);
  EXPECT_EQ(noncyclic_scan::prime_list[167], 997);
  EXPECT_EQ(noncyclic_scan::prime_list[168], 10000);
  EXPECT_EQ(noncyclic_scan::nonprime_count, 9830);
  // From index 828, which holds 998, the list has no gaps and each entry is its index plus 170;
  // this places 2670 at index 2500.
  for (int i = 828; i < 9830; ++i) ASSERT_EQ(noncyclic_scan::nonprime_list[i], i + 170) << i;
  EXPECT_EQ(noncyclic_scan::nonprime_list[2500], first_modulus);
  EXPECT_EQ(noncyclic_scan::nonprime_list[8999], last_modulus);
}

// The built program is held to the same text and pause offsets as the call in process.
TEST(NoncyclicScan, Program) {
  Expected e = expected_run();
  EXPECT_TRUE(modarith_testing::whole_run_check(PROGRAM, e.text, e.pauses));
}

}  // namespace
