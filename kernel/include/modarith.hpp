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

// The sieve of Eratosthenes that leaves a dense list: seeds only the numbers 2 .. 1000 whatever
// the limit, strikes multiples up to the limit, sets count to the number of entries 0 .. limit
// that are not 0 and moves those entries, in increasing order, to the front of the table.
// Never touches an index outside the table.
void sieve_list(std::span<int> table, int& count, int limit);

// The marking sieve of Eratosthenes over 0 .. limit: afterwards entry i holds i when i is prime
// and 0 otherwise. Never touches an index outside the table.
void sieve_table(std::span<int> table, int limit);

}  // namespace modarith
