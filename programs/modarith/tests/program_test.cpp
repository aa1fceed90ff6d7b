// The built program: exit statuses, a full disk, and the quiet answers of thousands of random
// queries through one --batch run each, against PARI/GP.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <numeric>
#include <random>
#include <sstream>

#include "gp.hpp"
#include "program_run.hpp"

namespace {

using modarith_testing::run_program;
using modarith_testing::RunOptions;

// The final newline adds no empty last line, but blank lines inside the text are kept: "a\n\nb\n"
// gives "a", "" and "b". Answers therefore stay aligned with their queries even if one is empty.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

// Status 0 stands for success and for the bare help, 2 for refused input. Outside batch mode an
// error goes to standard error and leaves standard output empty.
TEST(Program, ExitStatuses) {
  RunOptions ok;
  ok.args = {"order", "-q", "3", "100"};
  auto r = run_program(PROGRAM, ok);
  EXPECT_EQ(r.out, "20\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);

  RunOptions bad;
  bad.args = {"order", "6", "9"};
  r = run_program(PROGRAM, bad);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "modarith: A = 6 n'est pas une unité modulo N = 9 (pgcd(6, 9) = 3) : seules les "
            "unités ont un ordre multiplicatif\n");
  EXPECT_EQ(r.exit_code, 2);

  // In batch mode the error takes the place of the answer on standard output, with its line
  // number. The query after it is still answered, and the status 2 remembers that one failed.
  RunOptions batch;
  batch.args = {"factor", "--batch"};
  batch.input = "360\n0\n7\n";
  r = run_program(PROGRAM, batch);
  EXPECT_EQ(r.out,
            "2^3 3^2 5\nerreur: ligne 2 : N = 0 : hors de l'intervalle permis, 1 ≤ N ≤ "
            "10^100000 − 1\n7\n");
  EXPECT_EQ(r.exit_code, 2);

  RunOptions help;
  help.args = {};
  r = run_program(PROGRAM, help);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("Usage : modarith"), std::string::npos);
}

TEST(Program, FullDiskIsOneLineAndStatus1) {
  // The type is spelled out on the first list so that the compiler can deduce the element type;
  // the other braces then convert to it.
  for (std::vector<std::string> args : {std::vector<std::string>{"factor", "2^64-1"},
                                        {"structure", "-q", "100"},
                                        {"orders", "10^6"},
                                        {"order", "--batch"}}) {
    RunOptions options;
    options.args = args;
    // This Linux device can be opened but refuses every write with "no space left", so the failure
    // shows only when output is written or flushed.
    options.output_path = "/dev/full";
    std::string input;
    // For the batch these are 20000 queries with the answer 20, about 60000 bytes of output. Many
    // answers may be lost, yet the error must be told only once.
    for (int i = 0; i < 20000; ++i) input += "3 100\n";
    options.input = input;
    auto r = run_program(PROGRAM, options);
    // Status 1 keeps a failed write apart from refused input, which gives 2.
    EXPECT_EQ(r.exit_code, 1) << args[0];
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("modarith: "), std::string::npos) << r.err;
    EXPECT_EQ(r.err,
              "modarith: erreur d'écriture sur la sortie standard (plus de place sur le "
              "périphérique)\n");
  }
}

// A program that talks to the explorer through pipes gets each answer before it asks the next
// question: the batch hands its output over whenever it would wait for input.
TEST(Program, BatchAnswersEachQueryBeforeTheNextArrives) {
  // In each pair, index 0 is the end to read from and index 1 the end to write to.
  int to_child[2], from_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    // The child must not keep the writing end of its own input, or it would never see the end of
    // that input.
    close(to_child[1]);
    close(from_child[0]);
    execl(PROGRAM, PROGRAM, "order", "--batch", static_cast<char*>(nullptr));
    // Reached only if execl failed. _exit leaves at once, so the forked copy of the test runner
    // neither goes on with the tests nor flushes buffers it shares with the parent.
    _exit(127);
  }
  close(to_child[0]);
  // With the parent's copy closed, read returns 0 once the child has gone, instead of blocking.
  close(from_child[1]);
  // Sends one query and collects bytes until a newline. If nothing comes for 10 seconds, or the
  // pipe ends, it returns what it has, so a batch that holds its output back fails the comparison
  // instead of hanging the test.
  auto ask = [&](const std::string& query) {
    EXPECT_EQ(write(to_child[1], query.data(), query.size()), static_cast<ssize_t>(query.size()));
    std::string answer;
    pollfd p{from_child[0], POLLIN, 0};
    while (answer.find('\n') == std::string::npos && poll(&p, 1, 10000) == 1) {
      char buffer[256];
      ssize_t n = read(from_child[0], buffer, sizeof buffer);
      if (n <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer;
  };
  EXPECT_EQ(ask("3 100\n"), "20\n");
  // Searching backwards from position 0 can match only at the start, so this is a test of the
  // prefix. The line number counts all queries of the run.
  EXPECT_EQ(ask("6 9\n").rfind("erreur: ligne 2 : ", 0), 0u);
  EXPECT_EQ(ask("2 2^61-1\n"), "61\n");
  // Closing the pipe ends the batch. It must come before waitpid, or parent and child would wait
  // for each other.
  close(to_child[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  close(from_child[0]);
  EXPECT_TRUE(WIFEXITED(status));
  // The refused second query still decides the final status, though the third was answered.
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

// Random 64-bit values of every size, and the shapes that are hard for factorisation and
// for 64-bit arithmetic.
std::vector<std::uint64_t> moduli(std::mt19937_64& rng, int count) {
  std::vector<std::uint64_t> n;
  const std::uint64_t shapes[] = {
      4294967291ULL * 4294967279ULL,         // two 32-bit primes
      4294967291ULL * 4294967291ULL,         // a prime square
      2097143ULL * 2097143ULL * 2097143ULL,  // a prime cube
      1ULL << 63,
      (1ULL << 63) - 1,
      (1ULL << 63) + 1,
      18446744073709551615ULL,
      18446744073709551557ULL,  // the largest 64-bit prime
      18446744073709551614ULL,
      561,
      41041,
      825265,
      321197185,
      5394826801ULL,           // Carmichael numbers
      3215031751ULL,           // strong pseudoprime to bases 2, 3, 5, 7
      3825123056546413051ULL,  // strong pseudoprime to the first 9 primes
      2,
      3,
      4,
      8,
  };
  n.assign(std::begin(shapes), std::end(shapes));
  // With the 20 shapes above this makes 83 fixed values, some of them twice, such as 2 and 2^63. A
  // count below 83 doesn't shorten the list.
  for (int e = 1; e <= 63; ++e) n.push_back(1ULL << e);
  while (static_cast<int>(n.size()) < count) {
    // The length is drawn first, from 2 to 64 bits, so small moduli are as frequent as large ones.
    // The shift then stays between 0 and 62; a shift by 64 would be undefined.
    int bits = 2 + static_cast<int>(rng() % 63);
    std::uint64_t v = rng() >> (64 - bits);
    if (v >= 2) n.push_back(v);
  }
  return n;
}

// Query i stands on line i + 1 of the input, and the last line is ended too.
std::string batch_of(const std::vector<std::string>& queries) {
  std::string s;
  for (const std::string& q : queries) s += q + '\n';
  return s;
}

// Answers and expected lines are matched by position, so each query must give exactly one line.
// The sizes are asserted first, which keeps the indexing in range; after ten mismatches the rest
// is not reported.
void expect_same(const std::vector<std::string>& queries, const std::string& out,
                 const std::vector<std::string>& expected) {
  std::vector<std::string> got = split_lines(out);
  ASSERT_EQ(got.size(), expected.size());
  int mismatches = 0;
  for (std::size_t i = 0; i < got.size() && mismatches < 10; ++i)
    if (got[i] != expected[i]) {
      ++mismatches;
      ADD_FAILURE() << queries[i] << ": modarith " << got[i] << ", gp " << expected[i];
    }
}

TEST(AgainstGp, Factor) {
  MODARITH_REQUIRE_GP();
  std::mt19937_64 rng(1);
  std::vector<std::string> queries, gp;
  for (std::uint64_t n : moduli(rng, 2500)) {
    queries.push_back(std::to_string(n));
    // Writes the factors as the program does, with the exponent only when it is above 1: 360 gives
    // "2^3 3^2 5".
    gp.push_back("my(f=factor(" + std::to_string(n) +
                 "));strjoin(vector(#f~,i,if(f[i,2]>1,Str(f[i,1],\"^\",f[i,2]),Str(f[i,1]))),\" "
                 "\")");
  }
  RunOptions options;
  options.args = {"factor", "--batch"};
  options.input = batch_of(queries);
  auto r = run_program(PROGRAM, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  expect_same(queries, r.out, modarith_testing::gp_lines(gp));
}

TEST(AgainstGp, Order) {
  MODARITH_REQUIRE_GP();
  std::mt19937_64 rng(2);
  std::vector<std::string> queries, gp;
  for (std::uint64_t n : moduli(rng, 2500)) {
    // A is redrawn until it is a unit, since any other would give an error line and status 2. As N
    // is at least 2, a zero is always redrawn.
    std::uint64_t a = rng() % n;
    while (std::gcd(a, n) != 1) a = rng() % n;
    // Some queries with A at or above N, which is reduced first.
    std::string a_text = std::to_string(a);
    // With N below 2^62 the sum stays below 2^63 and can't overflow. GP is still asked about the
    // reduced A, which has the same order.
    if (n < (1ULL << 62) && rng() % 8 == 0) a_text = std::to_string(a + n);
    queries.push_back(a_text + " " + std::to_string(n));
    gp.push_back("znorder(Mod(" + std::to_string(a) + "," + std::to_string(n) + "))");
  }
  RunOptions options;
  options.args = {"order", "--batch"};
  options.input = batch_of(queries);
  auto r = run_program(PROGRAM, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  expect_same(queries, r.out, modarith_testing::gp_lines(gp));
}

TEST(AgainstGp, Structure) {
  MODARITH_REQUIRE_GP();
  std::mt19937_64 rng(3);
  std::vector<std::string> queries, gp;
  for (std::uint64_t n : moduli(rng, 2500)) {
    queries.push_back(std::to_string(n));
    // The line holds the order of the group, its exponent, then the cyclic factors from smallest
    // to largest, reversed from GP's order. N = 15 gives "8 4 2 4". For N = 2 the group is trivial
    // and has no factors, so the exponent is set to 1 and the line is "1 1".
    gp.push_back("my(z=znstar(" + std::to_string(n) +
                 "));strjoin(concat([Str(z.no),Str(if(#z.cyc,z.cyc[1],1))],apply(x->Str(x),"
                 "Vecrev(z.cyc))),\" \")");
  }
  RunOptions options;
  options.args = {"structure", "--batch"};
  options.input = batch_of(queries);
  auto r = run_program(PROGRAM, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  expect_same(queries, r.out, modarith_testing::gp_lines(gp));
}

}  // namespace
