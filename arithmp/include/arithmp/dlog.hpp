// Discrete logarithms in U(n) for n of any size.
#pragma once

#include <optional>

#include "arith64/dlog.hpp"
#include "arithmp/factor.hpp"
#include "arithmp/index_calculus.hpp"

namespace arithmp {

using arith64::DlogMethod;

// What solve_dlog() can report, in the shape of the 64-bit observer. Values are residues.
struct DlogSteps {
  virtual ~DlogSteps() = default;
  // λ(n) and its factorisation, from which the order m of g is found.
  virtual void on_lambda(const Int& /*lambda*/, const Factorization& /*fl*/) {}
  // m = ord(g) and its factorisation.
  virtual void on_order(const Int& /*m*/, const Factorization& /*fm*/) {}
  // h^m ≡ value ≢ 1: h is not a power of g.
  virtual void on_h_outside(const Int& /*value*/) {}
  // For q^e ‖ m: g_q = g^c of order q^e and h_q = h^c, c = λ/q^e' (q^e' ‖ λ).
  virtual void on_prime_power(const Int& /*q*/, unsigned /*e*/, const Int& /*c*/,
                              const Int& /*g_q*/, const Int& /*h_q*/) {}
  // Digit j of x mod q^e: gamma^d ≡ delta, gamma of order q, solved modulo `modulus` (the
  // prime or prime-power factor of n where gamma is not 1).
  virtual void on_digit_problem(const Int& /*q*/, unsigned /*j*/, const Int& /*gamma*/,
                                const Int& /*delta*/, const Int& /*modulus*/) {}
  // The d found in a factor of n fails in n itself: gamma^d ≡ value ≢ delta (mod n).
  virtual void on_digit_rejected(const Int& /*q*/, unsigned /*j*/, const Int& /*d*/,
                                 const Int& /*value*/) {}
  // No d: delta is not a power of gamma, so h ∉ ⟨g⟩.
  virtual void on_digit_none(const Int& /*q*/, unsigned /*j*/) {}
  // Baby-step giant-step beyond 64 bits: b baby steps, a table keyed by the low 64 bits.
  virtual void on_bsgs(u64 /*q*/, u64 /*b*/) {}
  // Giant step j met baby step i: d = i + b·j.
  virtual void on_bsgs_match(u64 /*i*/, u64 /*j*/, u64 /*b*/, u64 /*d*/) {}
  // Pollard's rho beyond 64 bits, as the 64-bit one reports it.
  virtual void on_rho_start(const Int& /*q*/, unsigned /*walks*/, unsigned /*distinguished_bits*/,
                            double /*expected_steps*/) {}
  virtual void on_rho_estimate(double /*seconds*/, double /*expected_steps*/) {}
  virtual void on_rho_progress(u64 /*steps*/, u64 /*distinguished*/, double /*expected_steps*/) {}
  virtual void on_rho_collision(u64 /*steps*/, u64 /*distinguished*/, bool /*useful*/) {}
  // Digit j of x mod q^e is d, found by method.
  virtual void on_digit(const Int& /*q*/, unsigned /*j*/, const Int& /*d*/, DlogMethod /*method*/) {
  }
  // x ≡ residue (mod q^e).
  virtual void on_residue(const Int& /*q*/, unsigned /*e*/, const Int& /*residue*/) {}
  // The Chinese remainder theorem combined the residues: x mod m.
  virtual void on_combined(const Int& /*x*/, const Int& /*m*/) {}
  // The observer of a subproblem solved in a factor of n below 2^64 by the 64-bit routines
  // (baby-step giant-step, rho, index calculus).
  virtual arith64::DlogSteps* small_steps() { return nullptr; }
  // The observer of a subproblem solved by index calculus in a prime factor beyond 2^64.
  virtual IndexCalculusMpSteps* index_calculus_steps() { return nullptr; }
};

struct DlogOptions {
  u64 seed = 1;          // rho's walks and index calculus: the same seed gives the same run
  unsigned threads = 1;  // index calculus's sieve beyond 2^64; the answer does not depend on it
};

// The largest prime order rho takes beyond 64 bits (its exponents are kept in 128 bits); far
// beyond what it can finish anyway.
inline const Int kRhoLimit = Int(1) << 126;

struct DlogSolution {
  std::optional<Int> x;         // the least x >= 0 with g^x ≡ h; x < ord(g)
  Int order = 0;                // m = ord(g); 0 when n < 2 or g or h is not a unit
  Factorization order_factors;  // m's factorisation
  Int unsolved = 0;             // a prime of m beyond kRhoLimit, left unsolved (x is then nullopt)
};

// The least x >= 0 with g^x ≡ h (mod n), for n >= 2 and units g and h (reduced first), given n's
// complete factorisation fn and λ(n)'s complete factorisation fl. x is nullopt when h is not in
// ⟨g⟩, when g or h is not a unit, when n < 2, and when a prime of ord(g) is beyond kRhoLimit
// (unsolved says which). Pohlig–Hellman over the prime powers of ord(g), as the 64-bit
// routine: each prime-order subproblem is solved in one prime or prime-power factor of n where
// it is not trivial: directly when q = p in U(p^k) (that subgroup is {1 + p^(k-1)·t}), by the
// 64-bit routines when the factor fits 64 bits, otherwise by index calculus where
// index_calculus_pays() (rho when it gives up), by baby-step giant-step below kBsgsLimit and
// Pollard's rho above; checked in U(n).
DlogSolution solve_dlog(const Int& g, const Int& h, const Int& n, const Factorization& fn,
                        const Factorization& fl, const DlogOptions& options = {},
                        DlogSteps* steps = nullptr);

// Whether index calculus modulo a prime p beats rho for a subgroup of prime order q: only for
// 2^64 < p < 2^128, where it applies, and q large enough that rho's √(πq/4) steps cost more than
// the relations and the system, which grow with p alone. Measured by
// bench/index_calculus_mp_bench (one thread, medians, two runs): rho takes 31 to 34 ns a step at
// 80 and 100 bits and 40 to 43 at 128, index calculus 0.16 s at 80 bits, 0.7 to 0.9 s at 100
// and 10 to 15 s at 128, the cost of rho for q ≈ 2^44.6–2^44.9, 2^49.1–2^49.5 and
// 2^55.9–2^57.4: about where 4·bits(q) = bits(p) + 100.
bool index_calculus_pays(const Int& p, const Int& q);

// The primes q below which a subproblem beyond 64 bits is solved by baby-step giant-step: at
// most 2^20 table entries.
inline constexpr u64 kBsgsLimit = u64{1} << 40;

// The d in 0 .. q-1 with gamma^d ≡ delta (mod modulus), for an odd modulus >= 3, gamma of prime
// order q < kBsgsLimit; residues reduced first. nullopt when delta is not a power of gamma, and
// for an even modulus.
std::optional<u64> bsgs_log(const Int& gamma, const Int& delta, u64 q, const Int& modulus,
                            DlogSteps* steps = nullptr);

// The same by Pollard's rho (parallel adding walks, distinguished points, deterministic for a
// seed) for an odd prime q < kRhoLimit and a modulus where U(modulus) is cyclic (an odd prime
// power). nullopt when delta^q ≢ 1, i.e. delta is not a power of gamma, and for q outside.
std::optional<Int> rho_log(const Int& gamma, const Int& delta, const Int& q, const Int& modulus,
                           u64 seed = 1, DlogSteps* steps = nullptr);

}  // namespace arithmp
