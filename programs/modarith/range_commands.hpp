// What scan and stats share: their checks, apart from the sieves (factor() and the formulas for
// φ and λ, plain powers for the roots), the option -j, and a wrong answer a test can plant in a
// sieve's results so that the path of a failed check runs.
#pragma once

#include <CLI/CLI.hpp>

#include "checks.hpp"
#include "explorer.hpp"

namespace explorer {

// φ(n) and λ(n) again from factor() and the formulas.
bool check_phi_lambda(u64 n, u64 phi, u64 lambda);

// p prime (BPSW), p − 1 factored by factor() and proved, g a primitive root of p by plain powers
// and every h < g not one; artin's bit k set exactly when PrimitiveRootSieve::kArtinBases[k] is
// a primitive root of p.
bool check_smallest_root(u64 p, u64 g, unsigned char artin);

// -j,--threads: the number of computing threads, 1 to 256 (0, the default: every core allowed).
void add_threads_option(CLI::App& command, unsigned& threads);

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
