// The discrete logarithm of 7 to the first primitive root of 17, by baby steps and giant steps
// with K = 4, every stage written and the result verified.
#pragma once

#include "console.hpp"

namespace bsgs_dlog {

inline constexpr int modulus = 17;
inline constexpr int target = 7;
inline constexpr int steps = 4;

inline constexpr int baby_table_size = 40;
inline constexpr int table_size = 20;

// K. Every stage clamps it to 0 .. table_size, so no step leaves the tables.
extern int step_count;
// Entries 0 .. K - 1: g^e mod 17, ascending once sorted, and the exponent e beside each.
extern int baby_steps[baby_table_size];
extern int baby_exponents[table_size];
// Entry j: 7 * g^(-K * j) mod 17 once giant step j is taken; 0 for steps not taken.
extern int giant_steps[table_size];
// L, once a lookup has matched; 0 until then.
extern int log_result;

// The first i in 1 .. p - 2 none of whose powers i^2 .. i^15 is 1 modulo p (a primitive root
// for p = 17; not for every p, the exponents do not follow p). 0 when no candidate passes,
// which covers p <= 2 and the primes 3 .. 13.
int first_primitive_root(int p);

// For a >= 0 and m >= 1: the x in 0 .. m - 1 with a * x = gcd(a, m) mod m, the inverse of a when
// they are coprime. 0 for m <= 0.
int mod_inverse(int a, int m);

// Looks y up among the first K baby steps, which must be ascending; j (0 .. K - 1) is the giant
// step that gave y. On a match stores L = e + K * j in log_result, writes the match and returns
// 1; else 0.
int lookup_baby_step(console::Writer& out, int y, int j);

// The stages of the run, in order; each reads the tables the ones before it filled.

// Baby steps g^0 .. g^(K-1) (g in 1 .. 17), written as A, numbered 0 .. K - 1.
void take_baby_steps(console::Writer& out, int g);
// Exchange sort of the baby steps by value, their exponents moving with them.
void sort_baby_steps();
void write_sorted_baby_steps(console::Writer& out);
// Writes and returns g^(-K) mod 17, the factor from one giant step to the next.
int giant_step_factor(console::Writer& out, int g);
// Giant steps 7 * w^j (w in 1 .. 17) until one is among the baby steps or K are taken.
void take_giant_steps(console::Writer& out, int w);
void write_giant_steps(console::Writer& out);
// Recomputes g^L and marks it when it is not 7.
void verify(console::Writer& out, int g);

// Zeroes the tables and scalars, as they are when the program starts.
void clear_state();

// The whole run. It never pauses and reads nothing.
void run(console::Writer& out);

}  // namespace bsgs_dlog
