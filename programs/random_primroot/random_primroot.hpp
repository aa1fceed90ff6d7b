// Ten random primes between 20000 and 39999, a primitive root of each built step by step from
// the factorisation of p - 1, and a check of every root.
#pragma once

#include "console.hpp"

namespace random_primroot {

inline constexpr int table_limit = 40000;

// Entry i holds i when i is prime, else 0, once the run has sieved.
extern int prime_table[table_limit + 1];

// factor_count[n]: the number of distinct prime factors of n, for every n factored so far.
extern int factor_count[table_limit + 1];
// The last number factored: its distinct primes in increasing order, their exponents and prime
// powers, in entries 0 .. count - 1. Later entries keep what earlier calls left there.
extern int factor_prime[table_limit + 1];
extern int factor_exponent[table_limit + 1];
extern int factor_power[table_limit + 1];

// a raised to count by plain multiplication; 1 when count <= 0.
int int_power(int a, int count);

// Factors n, 0 <= n <= 40000, into the factor tables. Any other n writes nothing.
void factorize(int n);

// A primitive root modulo the prime p, built as a product of one element of each prime-power
// order dividing p - 1; writes one step line per prime factor of p - 1. 1 for p = 2. For p below
// 2 or p - 1 above 40000, 0 and nothing written.
int build_primitive_root(console::Writer& out, int p);

// 1 when a (reduced modulo p first) is a primitive root modulo the prime p, else 0. 0 for
// a = 0 mod p, for p below 2 and for p - 1 above 40000. The test is a^((p - 1) / q) != 1 for
// every prime q dividing p - 1, which for a composite p says nothing about U(p).
int verify_primitive_root(int a, int p);

// The test a block applies to its root: check(root, p), 1 when the root passes.
using Check = int (*)(int a, int p);

// The output of one prime: its step lines, its result line and, when check fails, the marker.
void write_block(console::Writer& out, int p, Check check);

// The whole run: sieves, seeds the C library's generator with seed, writes ten primes' blocks
// and pauses once, at the end.
void run(console::Writer& out, const console::Pause& pause, unsigned seed);

}  // namespace random_primroot
