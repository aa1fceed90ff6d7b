// --batch at scale: `order --batch` and `factor --batch` over 10^6 lines from a file, the
// median of a few interleaved runs, beside another build of the explorer when one is given (an
// older commit, to see that a change costs nothing); then the peak memory of `order --batch` at
// 10^5 and 10^7 lines, which should not grow with the number of lines; and `order --batch
// --json` beside the quiet `order --batch` on the same lines (target: at most 1.5 times).
//
//   batch_bench --modarith PATH [--base PATH] [--lines N] [--runs N]

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "median.hpp"
#include "process.hpp"
#include "temp_file.hpp"

namespace {

using modarith_testing::TempFile;

struct Measure {
  double seconds = 0;
  long max_rss_kib = 0;
};

// One run of `path command --batch [flag]` on the file at input; ends the benchmark when it
// fails.
Measure measure(const std::string& path, const char* command, const std::string& input,
                const char* flag = nullptr) {
  modarith_testing::RunOptions options;
  options.args = {command, "--batch"};
  if (flag) options.args.push_back(flag);
  options.input_path = input;
  options.output_path = "/dev/null";
  options.timeout = std::chrono::seconds(0);
  const modarith_testing::RunResult run = modarith_testing::run_program(path, options);
  if (run.exit_code != 0) {
    std::fprintf(stderr, "%s %s --batch: exit code %d, signal %d\n%s", path.c_str(), command,
                 run.exit_code, run.term_signal, run.err.c_str());
    std::exit(1);
  }
  return {run.seconds, run.max_rss_kib};
}

// A file of count lines, made by line(rng), written in blocks so that the benchmark stays
// small: the child of a fork counts its parent's pages in its peak memory.
template <typename Line>
std::unique_ptr<TempFile> file_of(std::size_t count, Line line) {
  auto file = std::make_unique<TempFile>();
  std::mt19937_64 rng(20261225);
  std::string block;
  for (std::size_t i = 0; i < count; ++i) {
    block += line(rng);
    if (block.size() >= (1 << 16) || i + 1 == count) {
      if (write(file->fd(), block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
        std::fprintf(stderr, "cannot write %s\n", file->path().c_str());
        std::exit(1);
      }
      block.clear();
    }
  }
  return file;
}

// Orders of random units modulo random N < 2^40, so that the arithmetic stays small beside the
// reading and writing.
std::string order_query(std::mt19937_64& rng) {
  for (;;) {
    const std::uint64_t n = 3 + rng() % ((std::uint64_t{1} << 40) - 3);
    const std::uint64_t a = 2 + rng() % (n - 2);
    if (std::gcd(a, n) == 1) return std::to_string(a) + " " + std::to_string(n) + "\n";
  }
}

// Random N < 2^48 to factor.
std::string factor_query(std::mt19937_64& rng) {
  return std::to_string(2 + rng() % ((std::uint64_t{1} << 48) - 2)) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::string modarith, base;
  std::size_t lines = 1000000;
  int runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--modarith")
      modarith = value;
    else if (key == "--base")
      base = value;
    else if (key == "--lines")
      lines = std::strtoul(value.c_str(), nullptr, 10);
    else if (key == "--runs")
      runs = std::atoi(value.c_str());
  }
  if (modarith.empty() || lines == 0 || runs <= 0) {
    std::fprintf(stderr, "usage: %s --modarith PATH [--base PATH] [--lines N] [--runs N]\n",
                 argv[0]);
    return 2;
  }

  std::printf("--batch over %zu lines from a file, median of %d runs%s\n", lines, runs,
              base.empty() ? "" : ", beside the base build");
  const struct {
    const char* command;
    std::string (*line)(std::mt19937_64&);
  } loads[] = {{"order", order_query}, {"factor", factor_query}};
  for (const auto& load : loads) {
    const auto input = file_of(lines, load.line);
    std::vector<double> ours, theirs;
    for (int r = 0; r < runs; ++r) {
      ours.push_back(measure(modarith, load.command, input->path()).seconds);
      if (!base.empty()) theirs.push_back(measure(base, load.command, input->path()).seconds);
    }
    const double t = modarith_testing::median(ours);
    std::printf("  %-8s modarith %8.3f s", load.command, t);
    if (!base.empty()) {
      const double b = modarith_testing::median(theirs);
      std::printf("   base %8.3f s   ratio %.3f (target <= 1)", b, t / b);
    }
    std::printf("\n");
  }

  {
    const auto input = file_of(lines, order_query);
    std::vector<double> quiet, json;
    for (int r = 0; r < runs; ++r) {
      quiet.push_back(measure(modarith, "order", input->path()).seconds);
      json.push_back(measure(modarith, "order", input->path(), "--json").seconds);
    }
    const double q = modarith_testing::median(quiet), j = modarith_testing::median(json);
    std::printf("order --batch --json %8.3f s   quiet %8.3f s   ratio %.3f (target <= 1.5)\n", j, q,
                j / q);
  }

  std::printf("peak memory of order --batch (resident, KiB)\n");
  for (const std::size_t count : {std::size_t{100000}, std::size_t{10000000}}) {
    const auto input = file_of(count, [](std::mt19937_64&) { return std::string("3 100\n"); });
    std::printf("  %9zu lines   modarith %8ld", count,
                measure(modarith, "order", input->path()).max_rss_kib);
    if (!base.empty())
      std::printf("   base %8ld", measure(base, "order", input->path()).max_rss_kib);
    std::printf("\n");
  }
  return 0;
}
