// The explorer's long runs as a script meets them: stopped by SIGINT, SIGTERM or SIGHUP with
// every line written whole and the death by that signal; SIGINT ignored by a background job; and
// memory or threads the system will not give, each one French line and status 4.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "process.hpp"

namespace {

using modarith_testing::run_program;
using modarith_testing::RunOptions;
using modarith_testing::RunResult;

constexpr long kMiB = 1024 * 1024;

// Every line of scan, about 12 MB: seconds through the slow pipe, a blink into a file.
const std::vector<std::string> kScanLines = {"scan", "-j", "2", "1", "3*10^5"};

RunResult run(const std::vector<std::string>& args) {
  RunOptions options;
  options.args = args;
  return run_program(PROGRAM, options);
}

// A run writing into a pipe read slowly, sent signal soon after its start; or, with
// while_writing, soon after its first byte, the pipe left unread until then.
RunResult run_signalled(const std::vector<std::string>& args, int signal, bool ignore_sigint,
                        bool while_writing = false) {
  RunOptions options;
  options.args = args;
  options.output_slow_pipe = true;
  options.signal = signal;
  options.signal_after = std::chrono::milliseconds(while_writing ? 100 : 300);
  options.signal_once_caught = !while_writing;
  options.signal_while_output_waits = while_writing;
  options.ignore_sigint = ignore_sigint;
  return run_program(PROGRAM, options);
}

struct StopCase {
  const char* name;
  std::vector<std::string> args;
  int signal;
  const char* err;  // the whole of standard error
  bool output;      // whether lines come before the end
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

class StoppedRun : public testing::TestWithParam<StopCase> {};

TEST_P(StoppedRun, EndsWithWholeLinesAndDiesByItsSignal) {
  const StopCase& c = GetParam();
  // A run with lines to write is stopped while it writes them, waiting on the full pipe: the
  // text so far must still leave whole.
  const RunResult stopped = run_signalled(c.args, c.signal, false, c.output);
  ASSERT_FALSE(stopped.timed_out);
  EXPECT_EQ(stopped.term_signal, c.signal) << stopped.err;
  EXPECT_EQ(stopped.exit_code, -1);
  EXPECT_EQ(stopped.err, c.err);
  if (!c.output) {
    EXPECT_EQ(stopped.out, "");
    return;
  }
  const RunResult full = run(c.args);
  ASSERT_EQ(full.exit_code, 0);
  // Stopped before the end, after some lines, and only ever between two lines.
  ASSERT_FALSE(stopped.out.empty());
  EXPECT_LT(stopped.out.size(), full.out.size());
  EXPECT_EQ(stopped.out.back(), '\n');
  EXPECT_EQ(full.out.compare(0, stopped.out.size(), stopped.out), 0)
      << "not a prefix of the whole output";
}

const char* const kLinesWhole = "modarith: interrompu ; les lignes écrites sont complètes\n";

INSTANTIATE_TEST_SUITE_P(
    Signals, StoppedRun,
    testing::Values(
        StopCase{"scan_sigint", kScanLines, SIGINT, kLinesWhole, true},
        StopCase{"scan_sigterm", kScanLines, SIGTERM, kLinesWhole, true},
        StopCase{"scan_sighup", kScanLines, SIGHUP, kLinesWhole, true},
        StopCase{"summary_sigterm",
                 {"scan", "--summary", "-j", "2", "1", "2^40-1"},
                 SIGTERM,
                 "modarith: interrompu avant la fin ; pas de résumé\n",
                 false},
        StopCase{"orders_sigterm", {"orders", "10^6"}, SIGTERM, kLinesWhole, true},
        StopCase{"orders_cycles_sigint", {"orders", "--cycles", "10^4"}, SIGINT, kLinesWhole, true},
        StopCase{
            "primroot_all_sighup", {"primroot", "--all", "9999991"}, SIGHUP, kLinesWhole, true},
        StopCase{"stats_sighup",
                 {"stats", "-q", "-j", "2", "2^40-1"},
                 SIGHUP,
                 "modarith: interrompu avant la fin ; rien n'est écrit\n",
                 false}),
    [](const testing::TestParamInfo<StopCase>& run) { return std::string(run.param.name); });

TEST(IgnoredSigint, StaysIgnoredAndTheRunCompletes) {
  const RunResult ignored = run_signalled(kScanLines, SIGINT, true);
  const RunResult full = run(kScanLines);
  EXPECT_EQ(ignored.term_signal, 0);
  EXPECT_EQ(ignored.exit_code, 0) << ignored.err;
  EXPECT_EQ(ignored.err, "");
  EXPECT_TRUE(ignored.out == full.out) << "the run did not go to its end";
}

struct LimitCase {
  const char* name;
  std::vector<std::string> args;
  int resource;
  long limit;
  const char* err_start;  // standard error: one line starting so
};

void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name;
}

class UnderALimit : public testing::TestWithParam<LimitCase> {};

TEST_P(UnderALimit, OneFrenchLineAndStatus4) {
  const LimitCase& c = GetParam();
#ifdef MODARITH_SANITIZED
  if (c.resource == RLIMIT_AS) GTEST_SKIP() << "the sanitizers reserve more address space";
#endif
  if (c.resource == RLIMIT_NPROC && geteuid() == 0)
    GTEST_SKIP() << "the process limit does not bind root";
  RunOptions options;
  options.args = c.args;
  options.limits = {{c.resource, c.limit}};
  const RunResult r = run_program(PROGRAM, options);
  EXPECT_EQ(r.term_signal, 0) << r.err;
  EXPECT_EQ(r.exit_code, 4) << r.err;
  EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  // Whatever reached standard output is whole lines.
  if (!r.out.empty()) {
    EXPECT_EQ(r.out.back(), '\n');
  }
}

const char* const kNoMemory = "modarith: mémoire insuffisante pour ce calcul";
const char* const kNoThread = "modarith: le système refuse un fil de calcul de plus (";

INSTANTIATE_TEST_SUITE_P(
    Resources, UnderALimit,
    testing::Values(
        // U(999983) has 999982 units, twice as many as U(10^6): their table is what the limit
        // refuses, since the text streams.
        LimitCase{"orders", {"orders", "999983"}, RLIMIT_AS, 16 * kMiB, kNoMemory},
        LimitCase{"orders_quiet", {"orders", "-q", "999983"}, RLIMIT_AS, 16 * kMiB, kNoMemory},
        LimitCase{
            "primroot_all", {"primroot", "--all", "9999991"}, RLIMIT_AS, 16 * kMiB, kNoMemory},
        LimitCase{"primroot_all_quiet",
                  {"primroot", "--all", "-q", "9999991"},
                  RLIMIT_AS,
                  16 * kMiB,
                  kNoMemory},
        // Each thread's stack is address space: 64 MiB holds a few of them, not 16.
        LimitCase{"scan_threads",
                  {"scan", "-q", "-j", "256", "1", "10^7"},
                  RLIMIT_AS,
                  64 * kMiB,
                  kNoThread},
        LimitCase{
            "stats_threads", {"stats", "-q", "-j", "256", "10^8"}, RLIMIT_AS, 64 * kMiB, kNoThread},
        LimitCase{"scan_processes",
                  {"scan", "--summary", "-j", "256", "1", "10^8"},
                  RLIMIT_NPROC,
                  4,
                  kNoThread}),
    [](const testing::TestParamInfo<LimitCase>& run) { return std::string(run.param.name); });

}  // namespace
