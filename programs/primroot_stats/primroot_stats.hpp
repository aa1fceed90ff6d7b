// The smallest primitive root of every prime below 1000, then how many primes have each root
// and their share of all the primes counted.
#pragma once

#include "console.hpp"

namespace primroot_stats {

constexpr int limit = 1000;

// Entry i is i when i is prime, else 0.
extern int prime_table[limit + 1];
// Every prime met in prime_table, 2 included.
extern int prime_count;
// Entry j: how many primes have j as their smallest primitive root.
extern int root_histogram[limit];

// 1 when no power a^k with 1 <= k <= p - 2 is 1 modulo p, else 0; for 2 <= a < p, and
// 1 at once when p < 3 (no power to test). For an odd prime p that is 1 exactly when a is a
// primitive root.
int primitive_root_test(int a, int p);

// The whole run: writes to out and pauses twice, after the roots and at the end.
void run(console::Writer& out, const console::Pause& pause);

}  // namespace primroot_stats
