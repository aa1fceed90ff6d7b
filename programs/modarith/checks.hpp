// The checks the explorer runs on every result before printing it. They share no code path
// with the routines that found the results: powers by plain 128-bit products (mul_mod, not the
// Montgomery form), φ and λ by their formulas, factors multiplied back in 128 bits.
#pragma once

#include <vector>

#include "arith64/factor.hpp"
#include "arith64/group.hpp"
#include "number.hpp"

namespace explorer {

using arith64::Factorization;
using arith64::u128;
using arith64::u64;

// a^e mod n for n >= 1, by square-and-multiply on plain 128-bit products and divisions.
u64 plain_pow(u64 a, u64 e, u64 n);

// True when f proves n's factorisation: primes in strictly increasing order, each proved prime
// (is_prime), exponents >= 1, and the product, taken in 128 bits so that it cannot wrap, equal
// to n (the empty list for n = 1). False for n = 0.
bool check_factorization(u64 n, const Factorization& f);

// The factorisation of a divisor k of a number whose prime factors are those of hint, by
// division; factor(k) when hint does not cover k. Not itself a proof: check_order verifies it.
Factorization divisor_factorization(u64 k, const Factorization& hint);

// φ(n) and λ(n) by their formulas over n's factorisation (λ(2^e) = 2^(e−2) for e >= 3).
u64 phi_formula(const Factorization& fn);
u64 lambda_formula(const Factorization& fn);

struct OrderCheck {
  struct Power {
    u64 q;         // a prime factor of k
    u64 exponent;  // k / q
    u64 value;     // a^(k/q) mod n, never 1 when ok
  };
  bool ok = false;
  u64 power = 0;  // a^k mod n: 1 when ok
  std::vector<Power> reduced;
};

// Whether k is the multiplicative order of a modulo n (n >= 2): fk is k's factorisation (checked
// here: product and primality), a^k ≡ 1 and a^(k/q) ≢ 1 for every prime q | k. Not ok for k = 0.
OrderCheck check_order(u64 a, u64 n, u64 k, const Factorization& fk);

struct StructureCheck {
  bool ok = false;
  std::vector<OrderCheck> elements;  // one per invariant factor
  bool chain = false;                // d1 | d2 | … | dk, every di >= 2
  u128 product = 1;                  // d1 · … · dk
  u64 phi = 0, lambda = 0;           // by their formulas
};

// The structure s of U(n) (n >= 2, fn its checked factorisation): each elements[i] has order
// invariants[i] exactly, the invariants form a divisor chain, their product is φ(n), s.phi and
// s.lambda agree with the formulas, and λ(n) = dk (1 with no factor). fl: λ(n)'s factorisation
// (a hint for the factorisations of the di).
StructureCheck check_structure(u64 n, const Factorization& fn, const arith64::Structure& s,
                               const Factorization& fl);

struct SymbolCheck {
  // (A/p) for each p^e ‖ N: p = 2 from A mod 8; an odd p by Euler's criterion,
  // power = (A mod p)^((p−1)/2) mod p, which is 1, p − 1 or 0 for a prime p.
  struct Prime {
    arith64::PrimePower pp;
    u64 residue = 0;  // A mod 8 for p = 2, else A mod p, in 0 … modulus − 1
    u64 power = 0;    // odd p: residue^((p−1)/2) mod p
    int symbol = 0;   // (A/p)
  };
  bool ok = false;
  int value = 0;  // the product of the (A/p)^e: (A/N)
  std::vector<Prime> primes;
};

// Whether symbol is the Kronecker symbol (a/n), n >= 1, from n's factorisation fn (checked here:
// product and primality) and, for each prime p of n, (a/p) by Euler's criterion on a plain power
// (p odd) or by a mod 8 (p = 2). Not ok for n = 0.
SymbolCheck check_symbol(SignedValue a, u64 n, const Factorization& fn, int symbol);

}  // namespace explorer
