// Sieves the primes, lists the numbers between them, then scans a window of that list for the
// moduli n whose unit group U(n) is not cyclic, with the maximal order of a unit and
// q = phi(n) / maximal order, marking and pausing on every new record of q.
#pragma once

#include "console.hpp"

namespace noncyclic_scan {

constexpr int list_size = 10000;

// The primes found by the sieve, then the sentinel 10000 after the last of them.
extern int prime_list[list_size];
extern int prime_count;
// The numbers lying strictly between consecutive entries of prime_list, from the second on.
extern int nonprime_list[list_size];
extern int nonprime_count;

// phi(n), the number of units modulo n, for 1 <= n < list_size; 0 for any other n.
int unit_count(int n);

// The largest order of a unit modulo n, for 1 <= n < list_size; 0 for any other n. It is the
// exponent of U(n) (Carmichael's function), which every group U(n) reaches.
int maximal_order(int n);

// The whole run: writes to out and pauses after every new record and at the end.
void run(console::Writer& out, const console::Pause& pause);

}  // namespace noncyclic_scan
