// The explorer's long runs as a script meets them: memory or threads the system will not give,
// each one French line and status 4.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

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
        LimitCase{"orders", {"orders", "10^6"}, RLIMIT_AS, 16 * kMiB, kNoMemory},
        // U(999983) has 999982 units, twice as many as U(10^6).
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
