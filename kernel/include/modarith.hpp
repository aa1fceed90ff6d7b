// The arithmetic kernel shared by the programs: gcd, multiplicative order, modular power.
// Arguments are the candidate residue first, the modulus second.
#pragma once

#include <span>

namespace modarith {

// gcd(|a|, |b|) for any two ints; 0 when both are 0. The one gcd that does not fit an int,
// 2^31 (from INT_MIN with 0 or with INT_MIN), comes back as INT_MIN, the int whose magnitude
// it is, so that a test against 1 still answers no.
int binary_gcd(int a, int b);

// The multiplicative order of a modulo n: the least k >= 1 with a^k = 1 (mod n), where a is
// first reduced into 0 .. n-1 (non-negative remainder). 1 when n = 1; 0 when n <= 0 or when
// a is not a unit modulo n (gcd(a, n) != 1). Any positive int modulus works.
int unit_order(int a, int n);

// a^e modulo n, in 0 .. n-1, with a first reduced into 0 .. n-1 (non-negative remainder) and
// a^0 = 1 mod n. 0 when n <= 0 or e < 0.
int pow_mod(int a, int e, int n);

// The sieve of Eratosthenes that leaves a dense list. It seeds only the numbers 2 .. 1000,
// whatever the limit, strikes their multiples up to the limit, sets count to the number of
// entries 0 .. limit left set and moves those, in increasing order, to the front of the table
// (0 when the limit is negative). Seeded entries above a limit below 1000 stay as they are:
// neither struck, counted nor cleared. It first clears entries 0 .. max(limit, 1000), and
// never touches an index outside the table: a limit beyond it counts as its last index.
void sieve_list(std::span<int> table, int& count, int limit);

// The marking sieve of Eratosthenes over 0 .. limit: afterwards entry i holds i when i is prime
// and 0 otherwise, whatever it held before. Entries above the limit are left alone, and no index
// outside the table is touched: a limit beyond it counts as its last index.
void sieve_table(std::span<int> table, int limit);

}  // namespace modarith
