// The checks of primroot and dlog, apart from the routines that find the answers: plain powers
// (mul_mod), φ by its formula, and for "none" a proof in the prime-power factors of N.
#pragma once

#include <utility>
#include <vector>

#include "checks.hpp"

namespace explorer {

// Whether g generates U(n): g is a unit below n and g^(φ/q) ≢ 1 for every prime q of fphi
// (φ's factorisation). powers: (q, g^(φ/q) mod n) for each q.
struct GeneratorCheck {
  bool ok = false;
  std::vector<std::pair<u64, u64>> powers;
};
GeneratorCheck check_generator(u64 g, u64 n, u64 phi, const Factorization& fphi);

// Why a candidate below the root is not one: not a unit (q = 0), or a^(φ/q) ≡ 1.
struct Failure {
  u64 a;
  u64 q;
};
// True when every a in 2 .. g-1 fails, each shown by its own plain power (appended to failures
// when given); false as soon as one does not.
bool check_minimal(u64 g, u64 n, u64 phi, const Factorization& fphi,
                   std::vector<Failure>* failures = nullptr);

// For n <= 10^7 with U(n) cyclic: roots is strictly increasing, has φ(φ(n)) entries, and holds
// units that are no q-th power of a unit for any prime q | φ (the generators of a cyclic group).
bool check_all(u64 n, u64 phi, const Factorization& fphi, const std::vector<u64>& roots);

// Whether h ∈ ⟨g⟩ in U(pk), pk a prime power, where g has order m modulo pk.
bool in_subgroup(u64 g, u64 h, u64 pk, u64 m);

// True when no x gives g^x ≡ h modulo n (fn its factorisation, g and h units, m the order of g,
// proved): h^m ≢ 1, or, U(n) not being cyclic, h ∉ ⟨g⟩ in one prime-power factor, or the
// logarithms in the factors, each checked by its power, disagree modulo the gcd of two factors'
// orders. False when h is a power of g. why, when given, receives the factor or factors that
// show it.
struct NoneWitness {
  struct Log {
    arith64::PrimePower factor;  // p^k ‖ n
    u64 g = 0, h = 0;            // g and h modulo p^k
    u64 x = 0, m = 0;            // g^x ≡ h there, m the order of g there
  };
  bool outside = false;  // h ∉ ⟨g⟩ modulo first.factor (first.x unused)
  bool clash = false;    // x ≡ first.x (mod first.m) and x ≡ second.x (mod second.m) disagree
  Log first, second;
};
bool check_none(u64 g, u64 h, u64 n, u64 m, const Factorization& fn, u64 seed = 1,
                NoneWitness* why = nullptr);

}  // namespace explorer
