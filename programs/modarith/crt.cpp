// modarith crt A1 N1 A2 N2 …: the common solution of x ≡ Ai (mod Ni), moduli not necessarily
// coprime, merged one congruence at a time, or the pair that forbids any.
#include "arithmp/crt.hpp"

#include <string>
#include <vector>

#include "arith64/integer.hpp"
#include "explorer.hpp"
#include "json.hpp"
#include "text.hpp"
#include "toolkit_numbers.hpp"

namespace explorer {
namespace {

struct Query {
  std::vector<arithmp::Congruence> system;  // residues as given, of either sign
  std::vector<arith64::Congruence> small;   // the reduced system, when every modulus fits
  // Turns false at the first modulus beyond 64 bits and stays so. small then holds only the
  // congruences before that one, so it may be read only while fits is true.
  bool fits = true;
};

Query read_query(const Numbers& args) {
  if (args.empty() || args.size() % 2 != 0)
    throw InputError("« crt » attend des paires A N (x ≡ A (mod N)), au moins une : " +
                     (args.empty()       ? std::string("aucun nombre donné")
                      : args.size() == 1 ? std::string("un nombre donné")
                                         : std::to_string(args.size()) + " nombres donnés"));
  Query q;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    // Messages number the pairs from 1: args[2] and args[3] are A2 and N2.
    const std::string k = std::to_string(i / 2 + 1);
    // The lower bound 1 keeps every later reduction modulo n away from a division by zero.
    Int n = big_number(args[i + 1], "N" + k, 1);
    Int a = big_signed_number(args[i], "A" + k);
    q.fits = q.fits && arithmp::fits_u64(n);
    // Must run before the moves below, which empty a and n. The residue fits a word because it is
    // smaller than n, even when A itself is larger or negative.
    if (q.fits) q.small.push_back({arithmp::to_u64(reduced(a, n)), arithmp::to_u64(n)});
    q.system.push_back({std::move(a), std::move(n)});
  }
  return q;
}

// solve fills crt by one of two routes, then check sets g on a clash and returns the verdict
// stored in ok.
struct Result {
  arithmp::CrtResult crt;
  Int g;  // no solution: the gcd of the clashing pair's moduli
  bool ok = false;
};

// Whether x solves every congruence, or (no solution) the pair disagrees modulo the gcd of its
// moduli, computed apart from the merges.
bool check(const Query& q, Result& r) {
  if (r.crt.solved) {
    // The lcm is built again from the moduli alone. Solving every congruence and lying in 0 … lcm
    // − 1 makes x the only such representative: for x ≡ 2 (mod 4) and x ≡ 4 (mod 6), lcm = 12 and
    // x = 10 leaves 2 and 4.
    Int lcm = 1;
    for (const arithmp::Congruence& c : q.system) {
      if (reduced(r.crt.x, c.modulus) != reduced(c.residue, c.modulus)) return false;
      mpz_lcm(lcm.get_mpz_t(), lcm.get_mpz_t(), c.modulus.get_mpz_t());
    }
    return lcm == r.crt.modulus && r.crt.x >= 0 && r.crt.x < lcm;
  }
  const arithmp::Congruence &c = q.system[r.crt.first], &d = q.system[r.crt.second];
  // Stores the gcd in r for the JSON and the explanation as well. For x ≡ 1 (mod 4) and x ≡ 2 (mod
  // 6) it is 2, and the residues 1 and 0 modulo 2 prove that no x exists.
  mpz_gcd(r.g.get_mpz_t(), c.modulus.get_mpz_t(), d.modulus.get_mpz_t());
  return r.crt.first < r.crt.second && reduced(c.residue, r.g) != reduced(d.residue, r.g);
}

Result solve(const Query& q, arithmp::CrtSteps* steps) {
  Result r;
  bool done = false;
  // The word-sized routine reports no merges, so a caller that wants the steps goes to the
  // multiprecision one even when each modulus fits. A status other than solved or clash leaves
  // done false and falls through to it too.
  if (q.fits && steps == nullptr) {
    const arith64::CrtResult c = arith64::crt(q.small);
    if (c.status == arith64::CrtResult::Status::solved) {
      r.crt.x = arithmp::from_u64(c.x);
      r.crt.modulus = arithmp::from_u64(c.modulus);
      done = true;
    } else if (c.status == arith64::CrtResult::Status::clash) {
      r.crt.solved = false;
      r.crt.first = c.first;
      r.crt.second = c.second;
      done = true;
    }
  }
  // Beyond 2^64, or an lcm that does not fit a word.
  if (!done) r.crt = arithmp::crt(q.system, steps);
  // Both routes are judged against the system as given, not against the reduced words in small.
  r.ok = check(q, r);
  return r;
}

// The merges, as a course writes them.
class MergeText : public arithmp::CrtSteps {
 public:
  MergeText(console::Writer& out, std::size_t width) : out_(out), w_(width) {}
  // Worked example: x ≡ 2 (mod 4) with x ≡ 4 (mod 6). The gcd is 2 = 4 · (−1) + 6 · 1, the
  // difference 4 − 2 = 2 is divisible by it, t ≡ 1 · (−1) ≡ 2 (mod 3), and x = 2 + 4 · 2 = 10 (mod
  // 12).
  void on_merge(const arithmp::CrtMerge& m) override {
    const std::string x0 = shown(m.x0, w_), m0 = shown(m.m0, w_), a = shown(m.a, w_),
                      n = shown(m.n, w_), g = shown(m.g, w_);
    // Bézout coefficients and differences can be negative; the parentheses keep a product such as
    // 4 · (−1) readable.
    const auto factor = [this](const Int& x) {
      return x < 0 ? "(" + signed_shown(x, w_) + ")" : shown(x, w_);
    };
    out_ << "Étape " << m.index << " : x ≡ " << x0 << " (mod " << m0 << ") et x ≡ " << a << " (mod "
         << n << ")\n";
    out_ << "  pgcd(" << m0 << ", " << n << ") = " << g << " = " << m0 << " · " << factor(m.u)
         << " + " << n << " · " << factor(m.v) << '\n';
    const Int difference = m.a - m.x0;
    const std::string d = signed_shown(difference, w_);
    // Without divisibility there is no t to solve for, so the lines about t and the merged x are
    // left out.
    if (!m.compatible) {
      out_ << "  " << a << " − " << x0 << " = " << d << " n'est pas divisible par " << g
           << " : ces deux congruences sont incompatibles.\n";
      return;
    }
    out_ << "  " << a << " − " << x0 << " = " << d << " est divisible par " << g
         << " : on cherche x = " << x0 << " + " << m0 << " · t.\n";
    // Dividing the congruence by g also divides its modulus, so t is determined only modulo n/g.
    const Int step = m.n / m.g;
    out_ << "  " << m0 << " · t ≡ " << d << " (mod " << n << ")";
    if (m.g != 1)
      out_ << ", soit " << shown(Int(m.m0 / m.g), w_) << " · t ≡ "
           << signed_shown(Int(difference / m.g), w_) << " (mod " << shown(step, w_) << ")";
    // From g = m0 · u + n · v, dividing by g gives (m0/g) · u ≡ 1 (mod n/g): u is the inverse that
    // isolates t. The divisions by g are exact, since the incompatible case has already returned.
    out_ << " : t ≡ " << factor(Int(difference / m.g)) << " · " << factor(m.u) << " ≡ "
         << shown(m.t, w_) << " (mod " << shown(step, w_) << ")\n";
    out_ << "  x = " << x0 << " + " << m0 << " · " << shown(m.t, w_) << " ≡ " << shown(m.x, w_)
         << " (mod " << shown(m.lcm, w_) << ")\n";
  }

 private:
  console::Writer& out_;
  std::size_t w_;
};

void write_quiet(Session& s, const Result& r) {
  if (r.crt.solved)
    s.out << arithmp::decimal(r.crt.x) << ' ' << arithmp::decimal(r.crt.modulus);
  else
    s.out << "aucune";
  s.end_result(r.ok);
}

// {"commande": "crt", "congruences": [{"a", "n"}], "x", "m" (null when there is none), and
// without solution "incompatibles": [i, j] (from 1) and "pgcd"}.
void write_json(Session& s, const Query& q, const Result& r) {
  json::Line o("crt");
  o.key("congruences").begin_array();
  for (const arithmp::Congruence& c : q.system) {
    // The residue is written as it was given, with its sign, not reduced.
    o.begin_object().key("a").integer(c.residue).key("n").integer(c.modulus).end_object();
  }
  o.end_array();
  if (r.crt.solved) {
    o.key("x").integer(r.crt.x).key("m").integer(r.crt.modulus);
  } else {
    o.key("x").null().key("m").null().key("incompatibles").begin_array();
    // first and second index the system from 0.
    o.integer(u64{r.crt.first + 1}).integer(u64{r.crt.second + 1}).end_array();
    o.key("pgcd").integer(r.g);
  }
  o.write(s, r.ok);
}

// The merges are printed while solve runs, so the starting congruence has to be written before
// that call and the verification after it.
void explain(Session& s, const Query& q) {
  console::Writer& out = s.out;
  const std::size_t w = s.width;
  out << "Restes chinois : le système\n";
  for (const arithmp::Congruence& c : q.system)
    out << "  x ≡ " << signed_shown(c.residue, w) << " (mod " << shown(c.modulus, w) << ")\n";
  out << "\nLes congruences sont fusionnées une à une. Deux congruences x ≡ a (mod m) et x ≡ b "
         "(mod n) ont une solution commune exactement quand pgcd(m, n) divise b − a ; elle est "
         "alors unique modulo ppcm(m, n).\n\n";
  // read_query refuses an empty list, so there is a first congruence.
  const Int& n1 = q.system[0].modulus;
  const Int a1 = reduced(q.system[0].residue, n1);
  out << "Départ : x ≡ " << shown(a1, w) << " (mod " << shown(n1, w) << ")\n";
  MergeText steps(out, w);
  const Result r = solve(q, &steps);
  out << '\n';
  if (r.crt.solved) {
    const std::string x = shown(r.crt.x, w);
    out << "Vérification, chaque congruence par une division :\n";
    for (const arithmp::Congruence& c : q.system) {
      // Subtracting the remainder first makes the division exact: 10 modulo 6 gives (10 − 4) / 6 =
      // 1, shown as 10 = 1 · 6 + 4.
      const Int quotient = (r.crt.x - reduced(r.crt.x, c.modulus)) / c.modulus;
      out << "  " << x << " = " << shown(quotient, w) << " · " << shown(c.modulus, w) << " + "
          << shown(reduced(r.crt.x, c.modulus), w) << " ≡ " << signed_shown(c.residue, w)
          << " (mod " << shown(c.modulus, w) << ")\n";
    }
    out << "  ppcm des modules = " << shown(r.crt.modulus, w) << '\n';
    out << "\nSolution : x ≡ " << arithmp::decimal(r.crt.x) << " (mod "
        << arithmp::decimal(r.crt.modulus) << ')';
  } else {
    const arithmp::Congruence &c = q.system[r.crt.first], &d = q.system[r.crt.second];
    const std::string g = shown(r.g, w);
    // Brings one congruence of the clashing pair down to the common modulus: x ≡ 1 (mod 4) gives 1
    // (mod 2), x ≡ 2 (mod 6) gives 0 (mod 2).
    const auto modulo_g = [&](const arithmp::Congruence& k) {
      out << "  x ≡ " << signed_shown(k.residue, w) << " (mod " << shown(k.modulus, w)
          << ") donne x ≡ " << shown(reduced(k.residue, r.g), w) << " (mod " << g << ")\n";
    };
    out << "Vérification : les modules des congruences " << r.crt.first + 1 << " et "
        << r.crt.second + 1 << " ont pour pgcd " << g << ", et\n";
    modulo_g(c);
    modulo_g(d);
    out << "  deux restes différents modulo " << g << ".\n";
    out << "\nSolution : aucune (congruences " << r.crt.first + 1 << " et " << r.crt.second + 1
        << " incompatibles)";
  }
  s.end_result(r.ok);
}

void crt_query(Session& s, const Numbers& args) {
  const Query q = read_query(args);
  // With both options set, JSON wins over the quiet form. Only explain asks for the merges.
  if (s.json)
    write_json(s, q, solve(q, nullptr));
  else if (s.quiet)
    write_quiet(s, solve(q, nullptr));
  else
    explain(s, q);
}

}  // namespace

void add_crt_command(CLI::App& app, Session& session) {
  CommandDefinition d{
      "crt",
      "La solution commune des congruences x ≡ Ai (mod Ni) par les restes chinois, les modules "
      "n'étant pas forcément premiers entre eux : chaque fusion montrée, ou la paire "
      "incompatible.",
      {{"A1 N1 A2 N2 …", "des paires : Ai de signe quelconque, de toute taille, Ni ≥ 1"}},
      crt_query,
      true,
      "Forme courte (-q) : « x m » avec 0 ≤ x < m = ppcm(Ni), ou « aucune ». Avec --batch, un "
      "système par ligne."};
  d.repeated = true;
  add_command(app, session, std::move(d));
}

}  // namespace explorer
