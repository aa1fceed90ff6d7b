// What scan and stats share: their checks, and a wrong answer a test can plant in a sieve's
// results so that the path of a failed check runs.
#pragma once

#include <CLI/CLI.hpp>

#include "explorer.hpp"
#include "range_checks.hpp"

namespace explorer {

// One wrong answer in place of the sieve's: scan reports phi and lambda for n, stats reports
// root as the smallest primitive root of the prime n. n = 0 plants nothing.
struct PlantedAnswer {
  u64 n = 0;
  u64 phi = 0, lambda = 0;
  u64 root = 0;
};

// The commands with a planted answer, for the tests; the program registers them with none.
void add_scan_command(CLI::App& app, Session& session, const PlantedAnswer& planted);
void add_stats_command(CLI::App& app, Session& session, const PlantedAnswer& planted);

}  // namespace explorer
