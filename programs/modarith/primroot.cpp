// modarith primroot N: the smallest generator of U(N), a built one (--construct), or all of them
// (--all), each checked by plain powers.
#include "arith64/primroot.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "arith64/group.hpp"
#include "explorer.hpp"
#include "group_mp.hpp"
#include "json.hpp"
#include "progress.hpp"
#include "roots_checks.hpp"
#include "text.hpp"

namespace explorer {

namespace {

// Filled by the command-line parser, which binds to these fields by reference; the query callback
// reads them once parsing is done, so the object has to live as long as both. The flags construct
// and all never come together: the command declares them exclusive.
struct Options {
  bool construct = false;
  bool all = false;
  // Empty when no factors were given, which is what primroot_query tests.
  std::string factors;
};

// φ(n) and its factorisation, checked against φ's formula.
struct Phi {
  // The value comes from the product formula and f from factor_phi, two separate computations that
  // phi_of compares.
  u64 value;
  Factorization f;
  bool ok;
};

// A mismatch between value and f does not stop the query: it clears ok, which the callers join to
// their final verdict. For N = 14 = 2 · 7 the value is 6 and f is 2 · 3.
Phi phi_of(const Factorization& fn) {
  Phi p{phi_formula(fn), arith64::factor_phi(fn), false};
  p.ok = check_factorization(p.value, p.f);
  return p;
}

// Writes the distinct primes without their exponents, since the generator test needs one power per
// prime: φ = 12 = 2^2 · 3 gives "2, 3". An empty factorisation writes nothing, so callers with
// text around the list test for φ = 1 first.
void write_primes(console::Writer& out, const Factorization& f) {
  for (std::size_t i = 0; i < f.size(); ++i) out << (i == 0 ? "" : ", ") << f[i].p;
}

// Needs phi already computed, so it serves the cyclic queries only.
void write_header(console::Writer& out, u64 n, const Factorization& fn, const Phi& phi) {
  write_modulus_factorization(out, n, fn);
  out << "φ(" << n << ") = ";
  write_factored(out, phi.value, phi.f);
  out << '\n';
}

// What the three queries share: N, its factorisation proved, and φ when U(N) is cyclic.
struct Query {
  u64 n;
  Factorization fn;
  bool n_ok;  // fn proved
  // Zero and empty until primroot_query has found U(N) cyclic; the non-cyclic answers must not
  // read it.
  Phi phi;
};

// No root, U(N) not being cyclic, in either form: U(N)'s invariant factors checked, and none,
// whether the query's own routine found none too.
struct NotCyclic {
  arith64::Structure st;
  bool ok;
};

// Four facts must agree: the structure passes its own check, it has at least two invariant
// factors, N's factorisation is proved, and the caller's routine found no root. For N = 15, U(15)
// ≅ C(2) × C(4), so λ = 4 < φ = 8 and no element reaches order 8.
NotCyclic not_cyclic(const Query& q, bool none) {
  NotCyclic r{arith64::structure(q.n, q.fn), false};
  const StructureCheck check = check_structure(q.n, q.fn, r.st, arith64::factor(r.st.lambda));
  r.ok = check.ok && r.st.invariants.size() >= 2 && q.n_ok && none;
  return r;
}

void answer_not_cyclic(Session& s, const Query& q, bool none) {
  const u64 n = q.n;
  const NotCyclic answer = not_cyclic(q, none);
  const arith64::Structure& st = answer.st;
  if (s.quiet) {
    s.out << "aucune";
  } else {
    s.out << "U(" << n << ") n'est pas cyclique : N n'est ni 2, ni 4, ni p^k, ni 2p^k (p premier "
          << "impair).\nU(" << n << ") ≅ ";
    // The first factor opens with "C(" and the later ones with the product sign, so a single loop
    // writes the whole decomposition.
    for (std::size_t i = 0; i < st.invariants.size(); ++i)
      s.out << (i == 0 ? "C(" : " × C(") << st.invariants[i] << ')';
    s.out << " : λ = " << st.lambda << " < φ = " << st.phi
          << ", aucun élément n'est d'ordre φ.\n\nracine primitive modulo " << n << " : aucune";
  }
  s.end_result(answer.ok);
}

// {"commande": "primroot", "n", "variante", ...}: the object the three variants share.
json::Line primroot_object(const Query& q, std::string_view variant) {
  // Returns the object still open: the caller adds its own fields, then must call write with the
  // verdict.
  json::Line o("primroot");
  o.key("n").integer(q.n).key("variante").text(variant);
  return o;
}

// No root: "racine" null (or "racines" empty), with U(N)'s invariant factors as the witness.
void not_cyclic_json(Session& s, const Query& q, std::string_view variant, bool none) {
  const NotCyclic answer = not_cyclic(q, none);
  json::Line o = primroot_object(q, variant);
  // This literal must stay equal to the key of the variant all. That variant answers with a list,
  // so finding nothing is an empty array there, and null for the two that answer with a single
  // root.
  if (variant == "toutes")
    o.key("racines").integers({});
  else
    o.key("racine").null();
  o.key("facteurs_invariants").integers(answer.st.invariants).write(s, answer.ok);
}

// "racine": g, with φ and its primes q, for which g^(φ/q) ≢ 1 was checked.
void root_json(Session& s, const Query& q, std::string_view variant, u64 g) {
  json::Line o = primroot_object(q, variant);
  o.key("racine").integer(g).key("phi").integer(q.phi.value).key("premiers_phi").begin_array();
  // With these primes a reader can redo the test on g without having to factor φ.
  for (const arith64::PrimePower& pp : q.phi.f) o.integer(pp.p);
  // The powers g^(φ/q) prove something only if φ and its list of primes are right, and φ itself
  // rests on N's factorisation, so the three verdicts are joined.
  const bool ok = q.n_ok && q.phi.ok && check_generator(g, q.n, q.phi.value, q.phi.f).ok;
  o.end_array().write(s, ok);
}

// The quiet form of one root g: checked a generator by plain powers.
void write_root(Session& s, const Query& q, u64 g) {
  s.out << g;
  s.end_result(q.n_ok && q.phi.ok && check_generator(g, q.n, q.phi.value, q.phi.f).ok);
}

// Writes the powers that the check has recorded and computes none itself. For N = 7, g = 3 and φ =
// 6, the lines show 3^(6/2) = 3^3 ≡ 6 and 3^(6/3) = 3^2 ≡ 2, both ≢ 1. With no recorded power it
// writes nothing.
void write_generator_check(console::Writer& out, u64 g, u64 phi, const GeneratorCheck& c) {
  for (auto [q, v] : c.powers)
    out << "  " << g << "^(" << phi << '/' << q << ") = " << g << '^' << phi / q << " ≡ " << v
        << (v == 1 ? " ≡ 1\n" : " ≢ 1\n");
}

// Records the search's steps and writes them.
class SearchText : public arith64::PrimitiveRootSteps {
 public:
  SearchText(console::Writer& out, u64 phi) : out_(out), phi_(phi) {}
  void on_not_unit(u64 g) override { out_ << "  " << g << " : pas une unité\n"; }
  // The division is exact, q being a prime factor of φ, so the exponent written is the one tested.
  void on_fails(u64 g, u64 q) override {
    out_ << "  " << g << " : " << g << "^(φ/" << q << ") = " << g << '^' << phi_ / q
         << " ≡ 1, échoue pour q = " << q << '\n';
  }
  // Here g = a · b, and a and b both fail for the same q, so g fails without a power of its own.
  // Modulo 23, φ = 22 and 2^11 = 2048 ≡ 1, so 2 fails for q = 2 and 4 = 2^2 fails with it. Equal
  // factors are written as a square.
  void on_fails_by_product(u64 g, u64 q, u64 a, u64 b) override {
    if (a == b)
      out_ << "  " << g << " = " << a << "^2 : " << a << " échoue pour q = " << q << ", donc " << g
           << " aussi\n";
    else
      out_ << "  " << g << " = " << a << " · " << b << " : " << a << " et " << b
           << " échouent pour q = " << q << ", donc " << g << " aussi\n";
  }
  void on_found(u64 g) override {
    // φ = 1 has no prime q: U(2) = {1}, and 1 generates it.
    if (phi_ == 1)
      out_ << "  " << g << " : φ = 1 n'a aucun facteur premier, U(2) = {1} est engendré par 1\n";
    else
      out_ << "  " << g << " : " << g << "^(φ/q) ≢ 1 pour chaque q, c'est un générateur\n";
  }

 private:
  console::Writer& out_;
  u64 phi_;
};

// Keeps the current prime and the last t tried between calls, so it relies on the trials for one q
// coming together and with t increasing.
class ConstructionText : public arith64::ConstructionSteps {
 public:
  ConstructionText(console::Writer& out, u64 phi) : out_(out), phi_(phi) {}
  // x = t^(φ/q^e) satisfies x^(q^e) = t^φ ≡ 1, so its order divides q^e; it is exactly q^e when
  // the check x^(q^(e−1)) is not 1. For N = 19, φ = 18, q^e = 9 and t = 2: x = 2^2 = 4 and 4^3 =
  // 64 ≡ 7, so 4 has order 9.
  void on_trial(u64 q, unsigned e, u64 t, u64 element, u64 check, bool accepted) override {
    const u64 qe = static_cast<u64>(arith64::product({{q, e}}));  // q^e | φ < 2^64
    // A new prime starts its own heading and its trials start over; last_t_ goes back to 1 because
    // the first candidate is t = 2.
    if (q != last_q_) {
      last_q_ = q;
      last_t_ = 1;
      out_ << "  q^e = ";
      write_prime_power(out_, {q, e});
      out_ << " :\n";
    }
    // The trials go through the units in order: what lies between is no unit.
    if (t > last_t_ + 1) {
      out_ << "    t = ";
      for (u64 skipped = last_t_ + 1; skipped < t; ++skipped)
        out_ << (skipped == last_t_ + 1 ? "" : ", ") << skipped;
      // A difference of 2 means exactly one value was skipped, hence the singular: after t = 2, a
      // trial at t = 4 reports only 3.
      out_ << (t - last_t_ == 2 ? " : pas une unité\n" : " : pas des unités\n");
    }
    // Set after the gap has been written, since the gap is measured from the previous trial.
    last_t_ = t;
    out_ << "    essai t = " << t << " : x = " << t << "^(" << phi_ << '/' << qe << ") ≡ "
         << element << ", x^" << qe / q << " ≡ " << check;
    if (accepted)
      out_ << " ≢ 1 : x est d'ordre exactement " << qe << '\n';
    else
      out_ << " : ordre trop petit, essai suivant\n";
  }
  void on_product(u64, unsigned, u64 product) override {
    out_ << "    produit jusqu'ici : " << product << '\n';
  }

 private:
  console::Writer& out_;
  u64 phi_;
  // 0 is no prime, so the first trial always opens a heading.
  u64 last_q_ = 0;
  u64 last_t_ = 1;
};

// 0 can stand for "no root" because 0 is not a unit modulo N ≥ 2. The form without φ's factors is
// called because this runs on a non-cyclic U(N), before Query::phi is filled. construct_none works
// the same way, on its own routine.
bool smallest_none(u64 n, const Factorization& fn) {
  return arith64::smallest_primitive_root(n, fn) == 0;
}

void smallest_quiet(Session& s, const Query& q) {
  write_root(s, q, arith64::smallest_primitive_root(q.n, q.fn, q.phi.f));
}

void smallest_json(Session& s, const Query& q) {
  root_json(s, q, "plus_petite", arith64::smallest_primitive_root(q.n, q.fn, q.phi.f));
}

void smallest_explain(Session& s, const Query& q) {
  console::Writer& out = s.out;
  const u64 n = q.n;
  const Factorization& fn = q.fn;
  const Phi& phi = q.phi;
  const bool n_ok = q.n_ok;
  out << "Plus petite racine primitive modulo " << n << "\n\n";
  write_header(out, n, fn, phi);
  out << "U(" << n
      << ") est cyclique.\ng l'engendre si et seulement si g^(φ/q) ≢ 1 pour chaque premier "
         "q | φ";
  // φ = 1, for N = 2, has no prime to list, and the parenthesis would be empty.
  if (!phi.f.empty()) {
    out << " (q = ";
    write_primes(out, phi.f);
    out << ')';
  }
  out << ".\nLes x tels que x^(φ/q) ≡ 1 forment un sous-groupe : un produit de candidats qui "
         "échouent pour un même q échoue aussi.\n\nCandidats, dans l'ordre :\n";
  // The steps are written while the search runs, so the heading for the candidates has to be out
  // before the call.
  SearchText steps(out, phi.value);
  const u64 g = arith64::smallest_primitive_root(n, fn, phi.f, &steps);

  out << "\nVérification, par des puissances calculées à part :\n";
  const GeneratorCheck c = check_generator(g, n, phi.value, phi.f);
  write_generator_check(out, g, phi.value, c);
  // Filled by check_minimal with the reason each smaller candidate fails: a prime q, or q = 0 for
  // a candidate that is not a unit.
  std::vector<Failure> failures;
  const bool minimal = check_minimal(g, n, phi.value, phi.f, &failures);
  if (g == 1) {
    out << "  U(2) = {1} : 1 l'engendre.\n";
  } else if (!failures.empty()) {
    out << "  chaque candidat plus petit échoue :";
    for (const Failure& f : failures) {
      // The first entry is recognised by its address, so the loop must go by reference; with a
      // copy, the test would never hold.
      out << (&f == &failures.front() ? " " : ", ") << f.a;
      if (f.q == 0)
        out << " (pas une unité)";
      else
        out << " (" << f.a << "^(φ/" << f.q << ") ≡ 1)";
    }
    out << '\n';
  }
  // Written only when both halves are proved: g generates, and nothing smaller does. The answer
  // line below is written in either case, and the verdict given to end_result carries a failure.
  if (c.ok && minimal) out << "  donc " << g << " est la plus petite racine primitive.\n";
  out << "\nplus petite racine primitive modulo " << n << " : " << g;
  s.end_result(n_ok && phi.ok && c.ok && minimal);
}

bool construct_none(u64 n, const Factorization& fn) {
  return arith64::construct_primitive_root(n, fn) == 0;
}

void construct_quiet(Session& s, const Query& q) {
  write_root(s, q, arith64::construct_primitive_root(q.n, q.fn, q.phi.f));
}

void construct_json(Session& s, const Query& q) {
  root_json(s, q, "construite", arith64::construct_primitive_root(q.n, q.fn, q.phi.f));
}

// Same course as smallest_explain but with no minimality check, since the root built need not be
// the smallest. For N = 19, t = 2 gives 18 of order 2 and 4 of order 9, whose product 72 ≡ 15 is a
// generator, while the smallest one is 2.
void construct_explain(Session& s, const Query& q) {
  console::Writer& out = s.out;
  const u64 n = q.n;
  const Factorization& fn = q.fn;
  const Phi& phi = q.phi;
  const bool n_ok = q.n_ok;
  out << "Construction d'une racine primitive modulo " << n << "\n\n";
  write_header(out, n, fn, phi);
  out << "Pour chaque q^e ‖ φ, on cherche un élément d'ordre exactement q^e : on essaie les "
         "unités\nt = 2, 3, … et on pose x = t^(φ/q^e), d'ordre q^e dès que x^(q^(e−1)) ≢ 1.\n"
         "Le produit de ces éléments, d'ordres premiers entre eux, est d'ordre φ : c'est un "
         "générateur.\n\n";
  ConstructionText steps(out, phi.value);
  const u64 g = arith64::construct_primitive_root(n, fn, phi.f, &steps);
  // With φ = 1 there is no q^e to build an element for, so this line stands in for the trials.
  if (phi.f.empty()) out << "  φ = 1 : U(" << n << ") = {1}, engendré par 1.\n";
  out << "\nVérification, par des puissances calculées à part :\n";
  const GeneratorCheck c = check_generator(g, n, phi.value, phi.f);
  write_generator_check(out, g, phi.value, c);
  if (phi.f.empty())
    out << "  U(" << n << ") = {1} : 1 l'engendre.\n";
  else if (c.ok)
    out << "  donc " << g << " engendre U(" << n << ").\n";
  out << "\nracine primitive construite modulo " << n << " : " << g;
  s.end_result(n_ok && phi.ok && c.ok);
}

bool all_none(u64 n, const Factorization& fn) {
  return arith64::all_primitive_roots(n, fn).empty();
}

// Every root, in increasing order, checked all there.
struct AllRoots {
  std::vector<u64> roots;
  bool ok;
};

// check_all is reached only when N's factorisation and φ's are both proved, as it is given φ and
// its primes to test the list against.
AllRoots all_roots(const Query& q) {
  AllRoots r{arith64::all_primitive_roots(q.n, q.fn, q.phi.f), false};
  r.ok = q.n_ok && q.phi.ok && check_all(q.n, q.phi.value, q.phi.f, r.roots);
  return r;
}

void all_quiet(Session& s, const Query& q) {
  const AllRoots r = all_roots(q);
  for (std::size_t i = 0; i < r.roots.size(); ++i) s.out << (i == 0 ? "" : " ") << r.roots[i];
  s.end_result(r.ok);
}

// "racines": every root in increasing order, "nombre": how many (φ(φ(N))).
void all_json(Session& s, const Query& q) {
  const AllRoots r = all_roots(q);
  json::Line o = primroot_object(q, "toutes");
  o.key("racines").integers(r.roots).key("nombre").integer(u64{r.roots.size()});
  o.key("phi").integer(q.phi.value).write(s, r.ok);
}

void all_explain(Session& s, const Query& q) {
  // Millions of roots: a stopping signal ends the list between two lines.
  InterruptGuard interrupt(s);
  console::Writer& out = s.out;
  const u64 n = q.n;
  const Factorization& fn = q.fn;
  const Phi& phi = q.phi;
  // Computed after the guard is in place, so that a signal arriving during this long step is also
  // seen at the first test in the loop below.
  const AllRoots found = all_roots(q);
  const std::vector<u64>& roots = found.roots;
  const bool ok = found.ok;
  out << "Racines primitives modulo " << n << "\n\n";
  write_header(out, n, fn, phi);
  // front() on an empty vector is undefined, so an empty list shows 0, which is no unit.
  const u64 g = roots.empty() ? 0 : roots.front();
  // g^k has order φ/gcd(k, φ), so the generators are the powers with k prime to φ. For N = 19, g =
  // 2 and φ = 18, k = 1, 5, 7, 11, 13, 17 give 2, 13, 14, 15, 3, 10: φ(18) = 6 roots.
  out << "La plus petite racine primitive est " << g << " ; les générateurs sont les " << g
      << "^k avec pgcd(k, φ) = 1, soit φ(φ(" << n << ")) = φ(" << phi.value
      << ") = " << roots.size() << (roots.size() == 1 ? " racine :\n" : " racines :\n");
  // Characters already on the current line; 0 means that the next root starts a line and takes no
  // blank.
  std::size_t column = 0;
  for (u64 r : roots) {
    // A stop returns without the count or a verdict, as the list is then incomplete.
    if (stop_between_lines(s)) return;
    const std::string text = std::to_string(r);
    // The 1 is for the separating blank. With seven-digit roots, nine fill 7 + 8 · 8 = 71
    // characters and a tenth would reach 79, so it goes to the next line.
    if (column > 0 && column + 1 + text.size() > 78) {
      out << '\n';
      column = 0;
    }
    out << (column == 0 ? "" : " ") << text;
    column += (column == 0 ? 0 : 1) + text.size();
  }
  out << "\n\nVérification, à part : " << roots.size() << " = φ(φ(N)) par la formule";
  // In a cyclic group an element fails to generate exactly when it is a q-th power for some prime
  // q | φ. Together with the count this covers both sides: no listed root is wrong and none is
  // missing. φ = 1 has no q, so the clause is left out.
  if (!phi.f.empty()) {
    out << ", et aucune de ces racines n'est une puissance q-ième (q = ";
    write_primes(out, phi.f);
    out << ") d'une unité";
  }
  out << ".\n\nnombre de racines primitives modulo " << n << " : " << roots.size();
  s.end_result(ok);
}

// One of the three queries: whether its routine finds no root for a non-cyclic U(N), and its two
// forms for a cyclic one.
struct Variant {
  // Called with N and its factorisation alone, when U(N) is not cyclic. The three functions after
  // it take a Query whose phi must be filled.
  bool (*none)(u64 n, const Factorization& fn);
  void (*quiet)(Session& s, const Query& q);
  void (*explain)(Session& s, const Query& q);
  void (*json)(Session& s, const Query& q);
  std::string_view key;  // "variante" in --json
};

// The initialisers go by position: none, quiet, explain, json, key. The middle three have the same
// type, so swapping two of them would still compile and write the wrong form.
constexpr Variant smallest = {smallest_none, smallest_quiet, smallest_explain, smallest_json,
                              "plus_petite"};
constexpr Variant constructed = {construct_none, construct_quiet, construct_explain, construct_json,
                                 "construite"};
constexpr Variant all = {all_none, all_quiet, all_explain, all_json, "toutes"};

// Beyond 2^64: the search's and the construction's steps on numbers of any size.
class SearchTextMp : public arithmp::PrimitiveRootSteps {
 public:
  explicit SearchTextMp(Session& s) : s_(s) {}
  void on_not_unit(u64 g) override { s_.out << "  " << g << " : pas une unité\n"; }
  // The exponent stays written as φ/q instead of being worked out as in SearchText, and the
  // primes, which can be long, go through shown with the session's width. The candidates
  // themselves still fit in 64 bits.
  void on_fails(u64 g, const mp::Int& q) override {
    s_.out << "  " << g << " : " << g << "^(φ/" << shown(q, s_.width)
           << ") ≡ 1, échoue pour q = " << shown(q, s_.width) << '\n';
  }
  void on_fails_by_product(u64 g, const mp::Int& q, u64 a, u64 b) override {
    const std::string qs = shown(q, s_.width);
    if (a == b)
      s_.out << "  " << g << " = " << a << "^2 : " << a << " échoue pour q = " << qs << ", donc "
             << g << " aussi\n";
    else
      s_.out << "  " << g << " = " << a << " · " << b << " : " << a << " et " << b
             << " échouent pour q = " << qs << ", donc " << g << " aussi\n";
  }
  // No case for φ = 1 is needed as in SearchText: with N beyond 2^64, φ is greater than 1 and has
  // a prime factor.
  void on_found(u64 g) override {
    s_.out << "  " << g << " : " << g << "^(φ/q) ≢ 1 pour chaque q, c'est un générateur\n";
  }

 private:
  Session& s_;
};

class ConstructionTextMp : public arithmp::ConstructionSteps {
 public:
  explicit ConstructionTextMp(Session& s) : s_(s) {}
  void on_trial(const mp::Int& q, unsigned e, u64 t, const mp::Int& element, const mp::Int& check,
                bool accepted) override {
    // last_q_ starts at 0, GMP's default value, so the first prime opens a heading. Unlike
    // ConstructionText, this class does not track t, and the values skipped as non-units are not
    // listed.
    if (q != last_q_) {
      last_q_ = q;
      s_.out << "  q^e = " << shown(q, s_.width) << (e > 1 ? "^" + std::to_string(e) : "")
             << " :\n";
    }
    s_.out << "    essai t = " << t << " : x = " << t << "^(φ/q^e) ≡ " << shown(element, s_.width)
           << ", x^(q^(e−1)) ≡ " << shown(check, s_.width)
           << (accepted ? " ≢ 1 : x est d'ordre exactement q^e\n"
                        : " : ordre trop petit, essai suivant\n");
  }
  void on_product(const mp::Int&, unsigned, const mp::Int& product) override {
    s_.out << "    produit jusqu'ici : " << shown(product, s_.width) << '\n';
  }

 private:
  Session& s_;
  mp::Int last_q_;
};

// g generates U(n): g^(φ/q) ≢ 1 for each prime q of φ, on powers of its own.
struct GeneratorCheckMp {
  bool ok = false;
  std::vector<std::pair<mp::Int, mp::Int>> powers;  // q, g^(φ/q)
};

GeneratorCheckMp check_generator_mp(const mp::Int& g, const mp::Int& n, const mp::Int& phi,
                                    const mp::Factorization& fphi) {
  GeneratorCheckMp c;
  // If the listed factors multiply to φ and each is prime, no prime of φ is missing from the loop.
  // g = 0 is refused outright because its powers are 0, which would pass the test v ≠ 1.
  bool ok = g != 0 && arithmp::product(fphi) == phi;
  for (const arithmp::PrimeFactor& q : fphi.primes) {
    const mp::Int v = mp::power_mod(g, phi / q.p, n);
    // The primality of q is tested again here, by a probable-prime test, and skipped once
    // something has failed.
    ok = ok && v != 1 && arithmp::is_probable_prime(q.p);
    // Recorded even after a failure, so that the explained form can show the power that is 1.
    c.powers.emplace_back(q.p, v);
  }
  c.ok = ok;
  return c;
}

void primroot_mp(Session& s, const mp::Int& n, const Options& options) {
  // Refused before any factoring, which can be long at this size. The code below can therefore
  // assume a single root is asked for, and its non-cyclic JSON always uses "racine".
  if (options.all)
    throw InputError("N = " + arithmp::decimal(n) +
                     " : --all énumère les racines primitives pour N ≤ 10^7 seulement");
  const std::string_view variant = options.construct ? "construite" : "plus_petite";
  const std::string title = (options.construct ? "Construction d'une racine primitive modulo "
                                               : "Plus petite racine primitive modulo ") +
                            shown(n, s.width);
  const mp::Group g = mp::group_of(n, options.factors, true);
  // Everything below needs the complete factorisations, so a partial one is reported and the query
  // ends here.
  if (!g.complete()) return mp::write_incomplete(s, "primroot", title, g);
  const bool n_ok = mp::check_factorization(n, g.fn);
  const mp::Int phi = arithmp::phi(g.fn);
  if (!arithmp::is_cyclic(n, g.fn)) {
    const arithmp::Structure st = arithmp::structure(n, g.fn, g.units);
    // The routine that would have given the root is run all the same: its 0 is a witness separate
    // from is_cyclic and from the invariant factors.
    const bool none = options.construct ? arithmp::construct_primitive_root(n, g.fn, g.fphi) == 0
                                        : arithmp::smallest_primitive_root(n, g.fn, g.fphi) == 0;
    const bool ok = n_ok && none && st.invariants.size() >= 2 && st.lambda < phi;
    if (s.json) {
      json::Line o("primroot");
      o.key("n").integer(n).key("variante").text(variant).key("racine").null();
      o.key("facteurs_invariants").begin_array();
      for (const mp::Int& d : st.invariants) o.integer(d);
      o.end_array().write(s, ok);
      return;
    }
    if (s.quiet) {
      s.out << "aucune";
    } else {
      s.out << "U(" << shown(n, s.width) << ") n'est pas cyclique : N n'est ni 2, ni 4, ni p^k, "
            << "ni 2p^k (p premier impair).\nU(N) ≅ ";
      for (std::size_t i = 0; i < st.invariants.size(); ++i)
        s.out << (i == 0 ? "C(" : " × C(") << shown(st.invariants[i], s.width) << ')';
      s.out << " : λ = " << shown(st.lambda, s.width) << " < φ = " << shown(st.phi, s.width)
            << ", aucun élément n'est d'ordre φ.\n\nracine primitive modulo " << arithmp::decimal(n)
            << " : aucune";
    }
    s.end_result(ok);
    return;
  }
  // Only the text depends on this; the computations and checks are the same in the three forms.
  const bool explained = !s.quiet && !s.json;
  std::string primes;
  for (const arithmp::PrimeFactor& q : g.fphi.primes)
    primes += (primes.empty() ? "" : ", ") + shown(q.p, s.width);
  if (explained) {
    s.out << title << "\n\n";
    mp::write_modulus_factorization(s, g.fn, n);
    s.out << "φ(N) = " << mp::factored_text(phi, g.fphi, s.width) << '\n';
    if (options.construct)
      s.out << "Pour chaque q^e ‖ φ, on cherche un élément d'ordre exactement q^e : on essaie les "
               "unités\nt = 2, 3, … et on pose x = t^(φ/q^e), d'ordre q^e dès que x^(q^(e−1)) ≢ "
               "1.\nLe produit de ces éléments, d'ordres premiers entre eux, est d'ordre φ : "
               "c'est un générateur.\n\n";
    else
      s.out << "U(N) est cyclique.\ng l'engendre si et seulement si g^(φ/q) ≢ 1 pour chaque "
               "premier q | φ (q = "
            << primes
            << ").\nLes x tels que x^(φ/q) ≡ 1 forment un sous-groupe : un produit de "
               "candidats qui échouent pour un même q échoue aussi.\n\nCandidats, dans "
               "l'ordre :\n";
  }
  mp::Int root;
  bool ok = n_ok && arithmp::product(g.fphi) == phi;
  std::vector<std::string> failures;  // the smaller candidates, each with why it fails
  if (options.construct) {
    // The steps object exists only for the explained form; otherwise a null pointer is passed and
    // the construction runs without writing. The search below does the same.
    std::optional<ConstructionTextMp> steps;
    if (explained) steps.emplace(s);
    root = arithmp::construct_primitive_root(n, g.fn, g.fphi, steps ? &*steps : nullptr);
  } else {
    std::optional<SearchTextMp> steps;
    if (explained) steps.emplace(s);
    const u64 r = arithmp::smallest_primitive_root(n, g.fn, g.fphi, steps ? &*steps : nullptr);
    root = arithmp::from_u64(r);
    // Each smaller candidate fails, on its own powers: not a unit, or c^(φ/q) ≡ 1 for some q,
    // tested modulo m = p² for p^k (k ≥ 3), where the same q fail (see the header's proof).
    const auto [m, phi_m] = arithmp::primitive_root_test(n, g.fn, phi);
    // Starts at 2 because 1 generates only a group of one element. If the search returned 0, the
    // loop does not run and check_generator_mp rejects the root.
    for (u64 c = 2; c < r; ++c) {
      mp::Int d, cc = arithmp::from_u64(c);
      mpz_gcd(d.get_mpz_t(), cc.get_mpz_t(), n.get_mpz_t());
      if (d != 1) {
        failures.push_back(std::to_string(c) + " (pas une unité)");
        continue;
      }
      // For a power of p the test must be modulo p² and not p: 14 generates U(29), yet 14^28 ≡ 1
      // modulo 29² = 841, so it does not generate U(841). The first prime that fails is enough as
      // the reason.
      const arithmp::PrimeFactor* failing = nullptr;
      for (const arithmp::PrimeFactor& q : g.fphi.primes)
        if (mp::power_mod(cc, phi_m / q.p, m) == 1) {
          failing = &q;
          break;
        }
      // A unit that fails for no q is itself a generator, so r is not the smallest: the verdict
      // becomes false, and c is left out of the list of failures.
      if (!failing) {
        ok = false;
        continue;
      }
      failures.push_back(std::to_string(c) + " (" + std::to_string(c) + "^(φ/" +
                         shown(failing->p, s.width) + ") ≡ 1)");
    }
  }
  // Uses N and φ themselves, not the reduced modulus m of the minimality test.
  const GeneratorCheckMp check = check_generator_mp(root, n, phi, g.fphi);
  ok = ok && check.ok;
  if (s.json) {
    json::Line o("primroot");
    o.key("n").integer(n).key("variante").text(variant).key("racine").integer(root);
    o.key("phi").integer(phi).key("premiers_phi").begin_array();
    for (const arithmp::PrimeFactor& q : g.fphi.primes) o.integer(q.p);
    o.end_array().key("facteurs");
    mp::json_factorization(o, g.fn);
    o.write(s, ok);
    return;
  }
  if (s.quiet) {
    s.out << arithmp::decimal(root);
    s.end_result(ok);
    return;
  }
  const std::string rs = shown(root, s.width);
  s.out << "\nVérification, par des puissances calculées à part :\n";
  for (const auto& [q, v] : check.powers)
    s.out << "  " << rs << "^(φ/" << shown(q, s.width) << ") ≡ " << shown(v, s.width)
          << (v == 1 ? " ≡ 1\n" : " ≢ 1\n");
  // Empty for a construction, which claims no minimality, and when the smallest root is 2.
  if (!failures.empty()) {
    s.out << "  chaque candidat plus petit échoue :";
    for (std::size_t i = 0; i < failures.size(); ++i) s.out << (i ? ", " : " ") << failures[i];
    s.out << '\n';
  }
  if (ok)
    s.out << (options.construct ? "  donc " + rs + " engendre U(N).\n"
                                : "  donc " + rs + " est la plus petite racine primitive.\n");
  mp::write_prime_statuses(s, {&g.fn, &g.fphi});
  s.out << (options.construct ? "\nracine primitive construite modulo "
                              : "\nplus petite racine primitive modulo ")
        << arithmp::decimal(n) << " : " << arithmp::decimal(root);
  s.end_result(ok);
}

void primroot_query(Session& s, const Numbers& args, const Options& options) {
  if (mp::beyond_64(args[0])) return primroot_mp(s, big_number(args[0], "N", 2), options);
  // Below 2^64 the given factors still go through given_factors, but nothing it returns is kept:
  // the factorisation used is the one arith64::factor computes.
  if (!options.factors.empty()) mp::given_factors(big_number(args[0], "N", 2), options.factors);
  const u64 n = mp::modulus_below_64(args[0], "N");
  // Tested before factoring and before the list of roots, which grows with N, is built.
  if (options.all && n > arith64::kAllRootsLimit)
    throw InputError("N = " + std::to_string(n) +
                     " : --all énumère les racines primitives pour N ≤ 10^7 seulement");
  const Variant& variant = options.all ? all : options.construct ? constructed : smallest;
  // phi is left empty here because the non-cyclic branch has no use for it.
  Query q{n, arith64::factor(n), false, {}};
  q.n_ok = check_factorization(n, q.fn);
  if (!arith64::is_cyclic(n, q.fn)) {
    if (s.json)
      not_cyclic_json(s, q, variant.key, variant.none(n, q.fn));
    else
      answer_not_cyclic(s, q, variant.none(n, q.fn));
    return;
  }
  // Must come before the dispatch, since each form of each variant reads q.phi. JSON takes
  // precedence over quiet when both are set.
  q.phi = phi_of(q.fn);
  (s.json ? variant.json : s.quiet ? variant.quiet : variant.explain)(s, q);
}

}  // namespace

void add_primroot_command(CLI::App& app, Session& session) {
  // Shared with the callback, which keeps the options alive after this function returns; the
  // parser's references to the fields stay valid as long as that callback does.
  auto options = std::make_shared<Options>();
  CLI::App* sub = add_command(
      app, session,
      {"primroot",
       "La plus petite racine primitive modulo N (un générateur de U(N)), quand U(N) est "
       "cyclique.",
       {{"N", "le module, N ≥ 2"}},
       [options](Session& s, const Numbers& args) { primroot_query(s, args, *options); },
       true,
       "Forme courte (-q) : la plus petite racine primitive, ou « aucune » quand U(N) n'est pas "
       "cyclique ; avec --all, toutes les racines séparées par une espace."});
  // The handle is kept so that --all can be declared incompatible with it below.
  CLI::Option* construct = sub->add_flag(
      "--construct", options->construct,
      "construit une racine primitive à partir d'éléments d'ordre q^e, un par q^e ‖ φ(N)");
  sub->add_flag("--all", options->all,
                "toutes les racines primitives, en ordre croissant (N ≤ 10^7)")
      ->excludes(construct);
  mp::add_factors_option(sub, options->factors);
}

}  // namespace explorer
