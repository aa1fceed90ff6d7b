// What scan and stats share: their checks, and a wrong answer a test can plant in a sieve's
// results so that the path of a failed check runs.
#pragma once

#include <CLI/CLI.hpp>

#include "arith64/ranges.hpp"
#include "explorer.hpp"
#include "json.hpp"
#include "range_checks.hpp"

namespace explorer {

// One wrong answer in place of the sieve's: scan reports phi and lambda for n, stats reports
// root as the smallest primitive root of the prime n. n = 0 plants nothing.
struct PlantedAnswer {
  u64 n = 0;
  u64 phi = 0, lambda = 0;
  u64 root = 0;
};

// The summary of A … B as scan --summary writes it, which combine writes too: the quiet line
// "nombre_non_cycliques Σφ Σλ q_max n" (no newline), the explained lines (no final newline), and
// the --json fields {"a", "b", "non_cycliques", "somme_phi", "somme_lambda", "q_max", "n_q_max"}.
void write_quiet_summary(console::Writer& out, const arith64::ScanSummary& summary);
void write_summary(console::Writer& out, u64 a, u64 b, const arith64::ScanSummary& summary);
json::Line& summary_fields(json::Line& o, u64 a, u64 b, const arith64::ScanSummary& summary);

// The commands with a planted answer, for the tests; the program registers them with none.
void add_scan_command(CLI::App& app, Session& session, const PlantedAnswer& planted);
void add_stats_command(CLI::App& app, Session& session, const PlantedAnswer& planted);

}  // namespace explorer
