// The group commands' pieces beyond 2^64; see group_mp.hpp.
#include "group_mp.hpp"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "arithmp/prime.hpp"
#include "text.hpp"

namespace explorer::mp {

namespace {

// mpz_pow_ui fills r through its raw GMP handle; the exponent stays a machine integer, so only the
// base can be large.
Int power(const Int& p, unsigned e) {
  Int r;
  mpz_pow_ui(r.get_mpz_t(), p.get_mpz_t(), e);
  return r;
}

// The composite parts of an incomplete factorisation, multiplied.
Int composite_part(const Factorization& f) {
  // Starting at 1 makes a factorisation without composite parts give 1; each part counts with its
  // multiplicity.
  Int m = 1;
  for (const arithmp::CompositeFactor& c : f.composites) m *= power(c.m, c.e);
  return m;
}

// Every status but proved reads as probable, so a composite has to be refused earlier, as
// given_factors does.
const char* status_text(arithmp::Primality p) {
  return p == arithmp::Primality::proved ? "premier (prouvé)" : "probablement premier (BPSW)";
}

}  // namespace

bool beyond_64(std::string_view text) {
  // Up to 19 digits is below 2^64: the common case needs no second reading.
  if (text.size() <= 19 && !text.empty() &&
      std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
    return false;
  // A text of 20 digits can fall on either side of 2^64 ≈ 1.8·10^19, so it is read in full. An
  // empty text comes here too, since all_of would accept it.
  try {
    return !arithmp::fits_u64(big_number(text, "N", 0));
  } catch (const InputError&) {
    return false;
  }
}

u64 modulus_below_64(std::string_view text, std::string_view name) {
  try {
    return modulus(text, name);
  } catch (const InputError&) {
    big_number(text, name, 2);  // throws for N < 2, with the range of any size
    // Reached when big_number accepts the text: the error of modulus() is still the one being
    // handled and goes on unchanged.
    throw;
  }
}

// Each p is tested as it is read; repetition and product wait until all are in. For N = 12, "2^2
// 3" passes, "2 2 3" is refused as repeated although its product is 12, and "2 3" fails with
// product 6.
Factorization given_factors(const Int& n, const std::string& text) {
  Factorization f;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    // "p^e" when what follows the last ^ is all digits; otherwise the whole word is p.
    const std::size_t hat = word.rfind('^');
    std::string base = word;
    unsigned e = 1;
    // The bounds on hat keep "^3" and "7^" whole, for big_number to judge. The last hat splits, so
    // "2^3^2" has base "2^3" and e = 2.
    if (hat != std::string::npos && hat > 0 && hat + 1 < word.size() &&
        std::all_of(word.begin() + static_cast<long>(hat) + 1, word.end(),
                    [](unsigned char c) { return std::isdigit(c) != 0; })) {
      base = word.substr(0, hat);
      e = static_cast<unsigned>(number(word.substr(hat + 1), "--factors", 1, 100'000));
    }
    const Int p = big_number(base, "--factors", 2);
    const arithmp::PrimalityProof proof = arithmp::prove_prime(p);
    if (proof.status == arithmp::Primality::composite)
      throw InputError("--factors : " + arithmp::decimal(p) + " n'est pas premier");
    f.primes.push_back({p, e, proof.status});
  }
  if (f.primes.empty()) throw InputError("--factors : aucun facteur donné");
  // Equal primes become neighbours, which the duplicate test below relies on.
  std::sort(f.primes.begin(), f.primes.end(),
            [](const arithmp::PrimeFactor& a, const arithmp::PrimeFactor& b) { return a.p < b.p; });
  for (std::size_t i = 1; i < f.primes.size(); ++i)
    if (f.primes[i].p == f.primes[i - 1].p)
      throw InputError("--factors : le premier " + arithmp::decimal(f.primes[i].p) +
                       " est répété (écrire p^e)");
  const Int product = arithmp::product(f);
  if (product != n)
    throw InputError("--factors : le produit des facteurs, " + arithmp::decimal(product) +
                     ", n'est pas N = " + arithmp::decimal(n));
  return f;
}

// Works in stages, N, then the p − 1, then λ(N) and φ(N), each built on the earlier ones, and
// returns as soon as one is incomplete. Callers must test complete() before using units, fl or
// fphi.
Group group_of(const Int& n, const std::string& factors, bool units) {
  Group g;
  g.n = n;
  g.fn = factors.empty() ? arithmp::factor(n) : given_factors(n, factors);
  if (!g.fn.complete()) {
    // A non-zero unfactored is what makes complete() false, so both early returns set it.
    g.unfactored = n;
    g.name = "N";
    g.left = composite_part(g.fn);
    return g;
  }
  if (!units) return g;
  g.units = arithmp::factor_units(g.fn);
  if (!g.units.complete()) {
    g.unfactored = g.units.unfactored;
    g.name = "p − 1";
    for (const Factorization& f : g.units.p_minus_1)
      if (!f.complete()) {
        g.left = composite_part(f);
        break;
      }
    return g;
  }
  g.fl = arithmp::factor_carmichael_lambda(g.fn, g.units);
  g.fphi = arithmp::factor_phi(g.fn, g.units);
  return g;
}

void write_incomplete(Session& s, std::string_view command, std::string_view title,
                      const Group& g) {
  // Raised before the output form is chosen, so all three forms end with the same status.
  s.raise(exit_incomplete);
  if (s.json) {
    json::Line o(command);
    o.key("n").integer(g.n).key("incomplet").begin_object();
    o.key("nombre").integer(g.unfactored).key("reste").integer(g.left).end_object();
    o.write(s, true);
    return;
  }
  if (s.quiet) {
    s.out << "incomplet : " << g.name << " = " << arithmp::decimal(g.unfactored)
          << " non factorisé, reste " << arithmp::decimal(g.left) << '\n';
    return;
  }
  s.out << title << "\n\n";
  // When some p − 1 is what failed, N itself is fully factored and its line can be shown first.
  if (g.name != "N") write_modulus_factorization(s, g.fn, g.n);
  s.out << "La factorisation de " << g.name << " = " << shown(g.unfactored, s.width)
        << " est incomplète : la partie composée " << shown(g.left, s.width)
        << " n'a pas pu être décomposée dans les limites.\n\n"
        << "réponse inconnue : " << g.name << " n'est pas factorisé\n";
}

std::string factorization_text(const Factorization& f, std::size_t width) {
  if (f.primes.empty()) return "1";
  std::string t;
  for (const arithmp::PrimeFactor& pp : f.primes) {
    if (!t.empty()) t += " · ";
    t += shown(pp.p, width);
    if (pp.e > 1) t += "^" + std::to_string(pp.e);
  }
  return t;
}

std::string factored_text(const Int& value, const Factorization& f, std::size_t width) {
  std::string t = shown(value, width);
  // 7 gives "7" and 1 gives "1", while 8 gives "8 = 2^3".
  if (f.primes.size() > 1 || (f.primes.size() == 1 && f.primes[0].e > 1))
    t += " = " + factorization_text(f, width);
  return t;
}

void write_modulus_factorization(Session& s, const Factorization& fn, const Int& n) {
  s.out << "Factorisation du module : ";
  // Only the primes are looked at, so fn must be complete: a composite part would not appear.
  if (fn.primes.size() == 1 && fn.primes[0].e == 1)
    s.out << shown(n, s.width) << " est premier\n";
  else
    s.out << shown(n, s.width) << " = " << factorization_text(fn, s.width) << '\n';
}

void write_prime_statuses(Session& s, const std::vector<const Factorization*>& fs) {
  std::set<Int> seen;
  for (const Factorization* f : fs)
    for (const arithmp::PrimeFactor& pp : f->primes) {
      // The size test comes first, so small primes never enter the set; insert().second is true
      // only the first time, across all the factorisations.
      if (!arithmp::fits_u64(pp.p) && seen.insert(pp.p).second)
        s.out << "  " << shown(pp.p, s.width) << " : " << status_text(pp.status) << '\n';
    }
}

void json_factorization(json::Line& o, const Factorization& f) {
  o.begin_array();
  for (const arithmp::PrimeFactor& pp : f.primes) {
    o.begin_object().key("p").integer(pp.p).key("e").integer(u64{pp.e});
    o.key("statut").text(pp.status == arithmp::Primality::proved ? "prouve" : "probable");
    o.end_object();
  }
  o.end_array();
}

Int power_mod(const Int& a, const Int& e, const Int& n) {
  Int r;
  mpz_powm(r.get_mpz_t(), a.get_mpz_t(), e.get_mpz_t(), n.get_mpz_t());
  return r;
}

OrderCheck check_order(const Int& a, const Int& n, const Int& k, const Factorization& fk) {
  OrderCheck c;
  // Returns with ok false; this also keeps power_mod from a modulus below 2.
  if (k < 1 || n < 2) return c;
  // If a^k ≡ 1 and no a^(k/q) is 1, no proper divisor of k can be the order. For a = 2, n = 7, k =
  // 3 passes (2^1 = 2), but k = 6 fails, as 2^(6/2) = 8 ≡ 1.
  bool ok = arithmp::product(fk) == k && fk.complete();
  for (const arithmp::PrimeFactor& q : fk.primes) ok = ok && arithmp::is_probable_prime(q.p);
  c.power = power_mod(a, k, n);
  ok = ok && c.power == 1;
  // The loop goes on after a failure, so reduced holds a power for each prime of fk.
  for (const arithmp::PrimeFactor& q : fk.primes) {
    OrderCheck::Power p{q.p, k / q.p, 0};
    p.value = power_mod(a, p.exponent, n);
    ok = ok && p.value != 1;
    c.reduced.push_back(std::move(p));
  }
  c.ok = ok;
  return c;
}

Factorization divisor_factors(const Int& k, const Factorization& multiple) {
  Factorization f;
  // For k = 12 and multiple = 2^3 · 3 · 5, the divisions take rest through 6, 3 and 1 and give 2^2
  // · 3; 5 is left out, and each status is copied without a new test.
  Int rest = k;
  for (const arithmp::PrimeFactor& q : multiple.primes) {
    unsigned e = 0;
    while (mpz_divisible_p(rest.get_mpz_t(), q.p.get_mpz_t())) rest /= q.p, ++e;
    if (e > 0) f.primes.push_back({q.p, e, q.status});
  }
  return f;
}

bool check_factorization(const Int& n, const Factorization& fn) {
  // The product is compared before the primality tests, which are then run only on a matching
  // list.
  if (!fn.complete() || arithmp::product(fn) != n) return false;
  for (const arithmp::PrimeFactor& pp : fn.primes)
    if (!arithmp::is_probable_prime(pp.p)) return false;
  return true;
}

// The option writes into factors by reference, so the string must outlive the parsing.
void add_factors_option(CLI::App* command, std::string& factors) {
  command->add_option("--factors", factors,
                      "la factorisation de N, « p1^e1 p2^e2 … », vérifiée avant usage (le "
                      "produit, et chaque p premier, prouvé ou probable)");
}

}  // namespace explorer::mp
