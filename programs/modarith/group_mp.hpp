// What order, structure, primroot and dlog share beyond 2^64: --factors, the factorisations of N
// and of each p − 1, the answer when one of them is incomplete, and the checks on plain powers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "arithmp/group.hpp"
#include "explorer.hpp"
#include "json.hpp"

namespace explorer::mp {

using arithmp::Factorization;
using arithmp::Int;

// Whether text reads as a number of 2^64 or more: such a modulus takes the path of any size.
// False for a malformed one too, which the 64-bit path then refuses with its own message.
bool beyond_64(std::string_view text);

// A modulus below 2^64, read by modulus(); one below 2 is refused with the range of any size
// (2 ≤ N ≤ 10^100000 − 1), which these commands take.
u64 modulus_below_64(std::string_view text, std::string_view name);

// N's factorisation from --factors ("p1^e1 p2^e2 …"; empty: none given), checked: each p prime,
// proved or probable, none repeated, the product N. Throws InputError, saying what is wrong.
Factorization given_factors(const Int& n, const std::string& text);

// N's factorisation: --factors when given, else factor(); and when the routine needs them, the
// factorisations of the p − 1 and of λ(N) and φ(N) from them.
struct Group {
  Int n;
  Factorization fn;
  arithmp::UnitFactors units;
  Factorization fl, fphi;
  // The number that could not be factored completely (N, or some p − 1), its name and the
  // composite part left; unfactored is 0 when every one is complete.
  Int unfactored;
  std::string name;
  Int left;
  bool complete() const { return unfactored == 0; }
};
Group group_of(const Int& n, const std::string& factors, bool units);

// The answer when g is not complete, in the session's form: explained (title, then which number
// and what is left), -q ("incomplet : …") or --json; the status becomes exit_incomplete.
void write_incomplete(Session& s, std::string_view command, std::string_view title, const Group& g);

// "p1^e1 · p2" with the primes through shown(); "1" when empty.
std::string factorization_text(const Factorization& f, std::size_t width);
// "Factorisation du module : N = …" (or "… : N est premier") and a newline.
void write_modulus_factorization(Session& s, const Factorization& fn, const Int& n);
// value, then " = factorisation" unless it would only repeat it.
std::string factored_text(const Int& value, const Factorization& f, std::size_t width);
// The status of each prime above 2^64 of the factorisations, for the checks (those below are
// proved by the exact 64-bit test): "  p : premier (prouvé)" or "  p : probablement premier
// (BPSW)", each distinct prime once.
void write_prime_statuses(Session& s, const std::vector<const Factorization*>& fs);
// [{"p", "e", "statut": "prouve" | "probable"}, …].
void json_factorization(json::Line& o, const Factorization& f);

// a^e mod n.
Int power_mod(const Int& a, const Int& e, const Int& n);

struct OrderCheck {
  struct Power {
    Int q, exponent, value;  // a^(k/q) ≢ 1 when ok
  };
  bool ok = false;
  Int power;  // a^k: 1 when ok
  std::vector<Power> reduced;
};
// Whether k >= 1 is the order of a modulo n: fk's product is k and its primes pass BPSW,
// a^k ≡ 1 and a^(k/q) ≢ 1 for each prime q | k, on powers of their own.
OrderCheck check_order(const Int& a, const Int& n, const Int& k, const Factorization& fk);
// The factorisation of a divisor k of a number whose factorisation is multiple (k's primes are
// among its primes), by division.
Factorization divisor_factors(const Int& k, const Factorization& multiple);
// Whether fn is n's factorisation: product and BPSW for each prime.
bool check_factorization(const Int& n, const Factorization& fn);

// The --factors option on a command.
void add_factors_option(CLI::App* command, std::string& factors);

}  // namespace explorer::mp
