// Discrete logarithms in U(n) for 2 <= n < 2^64.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "arith64/factor.hpp"
#include "arith64/index_calculus.hpp"

namespace arith64 {

// How a prime-order subproblem was solved.
enum class DlogMethod { direct, bsgs, rho, index_calculus };

// What dlog() can report. Values are ordinary residues. Every method has an empty default; a
// null observer costs nothing.
struct DlogSteps {
  virtual ~DlogSteps() = default;
  // λ(n) and its factorisation, from which the order m of g is found (from the q-parts
  // g^(λ/q^e), each raised to q until it is 1).
  virtual void on_lambda(u64 /*lambda*/, const Factorization& /*fl*/) {}
  // m = ord(g) and its factorisation.
  virtual void on_order(u64 /*m*/, const Factorization& /*fm*/) {}
  // h^m ≢ 1 (value): the order of h does not divide m, so h is not a power of g.
  virtual void on_h_outside(u64 /*value*/) {}
  // For q^e ‖ m: g_q = g^c of order q^e and h_q = h^c, with c = λ/q^e' (q^e' ‖ λ, so c is prime
  // to q); x ≡ log h_q in base g_q (mod q^e).
  virtual void on_prime_power(u64 /*q*/, unsigned /*e*/, u64 /*c*/, u64 /*g_q*/, u64 /*h_q*/) {}
  // Digit j of x mod q^e: gamma^d ≡ delta, gamma of order q, solved modulo `modulus` (a prime
  // or prime-power factor of n where gamma is not 1; n itself when n is a prime power).
  virtual void on_digit_problem(u64 /*q*/, unsigned /*j*/, u64 /*gamma*/, u64 /*delta*/,
                                u64 /*modulus*/) {}
  // The d found in a factor of n fails in n itself: gamma^d ≡ value ≢ delta (mod n).
  virtual void on_digit_rejected(u64 /*q*/, unsigned /*j*/, u64 /*d*/, u64 /*value*/) {}
  // No d: delta is not a power of gamma, so h ∉ ⟨g⟩.
  virtual void on_digit_none(u64 /*q*/, unsigned /*j*/) {}
  // Baby-step giant-step with b baby steps: the table of (gamma^i, i) sorted by value, and the
  // giant factor gamma^-b.
  virtual void on_bsgs_table(u64 /*b*/, const std::vector<std::pair<u64, u64>>& /*sorted*/,
                             u64 /*giant_factor*/) {}
  // Giant step j: delta·gamma^(-b·j) ≡ y.
  virtual void on_giant_step(u64 /*j*/, u64 /*y*/) {}
  // y of giant step j is gamma^i in the table: d = i + b·j.
  virtual void on_bsgs_match(u64 /*i*/, u64 /*j*/, u64 /*b*/, u64 /*d*/) {}
  // Pollard's rho: walks parallel adding walks, distinguished points have distinguished_bits
  // zero bits, about expected_steps steps expected in all.
  virtual void on_rho_start(u64 /*q*/, unsigned /*walks*/, unsigned /*distinguished_bits*/,
                            double /*expected_steps*/) {}
  // After the first steps, the measured speed gives this estimate of the whole run.
  virtual void on_rho_estimate(double /*seconds*/, double /*expected_steps*/) {}
  // While it runs: steps taken so far, distinguished points stored.
  virtual void on_rho_progress(u64 /*steps*/, u64 /*distinguished*/, double /*expected_steps*/) {}
  // Two walks met at a distinguished point: gamma^a1·delta^b1 ≡ gamma^a2·delta^b2; useful when
  // b1 ≢ b2, otherwise the walk starts again.
  virtual void on_rho_collision(u64 /*steps*/, u64 /*distinguished*/, bool /*useful*/) {}
  // The exponents of a useful meeting, each in 0 .. q-1: gamma^a·delta^b ≡ gamma^a2·delta^b2.
  virtual void on_rho_exponents(u64 /*a*/, u64 /*b*/, u64 /*a2*/, u64 /*b2*/) {}
  // Digit j of x mod q^e is d, found by method.
  virtual void on_digit(u64 /*q*/, unsigned /*j*/, u64 /*d*/, DlogMethod /*method*/) {}
  // x ≡ residue (mod q^e).
  virtual void on_residue(u64 /*q*/, unsigned /*e*/, u64 /*residue*/) {}
  // The Chinese remainder theorem combined the residues: x mod m.
  virtual void on_combined(u64 /*x*/, u64 /*m*/) {}
  // The observer index calculus reports to, when it runs.
  virtual IndexCalculusSteps* index_calculus_steps() { return nullptr; }
};

struct DlogOptions {
  u64 seed = 1;  // rho's walks and index calculus: the same seed gives the same run
};

// The least x >= 0 with g^x ≡ h (mod n), for 2 <= n < 2^64 and units g and h (reduced first),
// given n's factorisation; x < ord(g). nullopt when h is not in the subgroup g generates, or
// when g or h is not a unit, or n < 2. Pohlig–Hellman over the prime powers of ord(g); each
// prime-order subproblem is solved in one prime or prime-power factor of n where it is not
// trivial (index calculus for a large prime order in F_p when it applies, else baby-step
// giant-step for a small prime, Pollard's rho for a large one), checked in U(n), and the
// residues are combined by the Chinese remainder theorem.
std::optional<u64> dlog(u64 g, u64 h, u64 n, const Factorization& fn,
                        const DlogOptions& options = {}, DlogSteps* steps = nullptr);

// dlog()'s answer with the order of g found on the way, which a proof of the answer needs.
struct DlogSolution {
  std::optional<u64> x;         // as dlog() returns it
  u64 order = 0;                // m = ord(g); 0 when n < 2 or g or h is not a unit
  Factorization order_factors;  // m's factorisation
};
DlogSolution solve_dlog(u64 g, u64 h, u64 n, const Factorization& fn,
                        const DlogOptions& options = {}, DlogSteps* steps = nullptr);

// The primes q below which a subproblem is solved by baby-step giant-step, from which by rho.
inline constexpr u64 kRhoThreshold = u64{1} << 24;

// The d in 0 .. q-1 with gamma^d ≡ delta (mod modulus), for 1 <= modulus < 2^64, gamma of prime
// order q and q <= 2^48 (the table has ⌈√q⌉ entries); residues reduced first. nullopt when delta
// is not a power of gamma. Baby-step giant-step; the table is sorted for on_bsgs_table only when
// there is an observer.
std::optional<u64> bsgs_log(u64 gamma, u64 delta, u64 q, u64 modulus, DlogSteps* steps = nullptr);

// The same for an odd prime or odd prime power modulus (U(modulus) cyclic) and an odd prime q,
// by Pollard's rho with parallel adding walks and distinguished points, deterministic for a
// given seed. nullopt when delta^q ≢ 1, i.e. delta is not a power of gamma.
std::optional<u64> rho_log(u64 gamma, u64 delta, u64 q, u64 modulus, u64 seed = 1,
                           DlogSteps* steps = nullptr);

}  // namespace arith64
