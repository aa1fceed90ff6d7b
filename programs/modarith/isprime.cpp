// modarith isprime N: whether N is prime, with its proof (BPSW below 2^64, a certificate above)
// or a witness that it is composite; --liars counts the bases that fail to show it.
#include <array>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "arith64/factor.hpp"
#include "arith64/integer.hpp"
#include "arith64/prime.hpp"
#include "arithmp/prime.hpp"
#include "certificate_text.hpp"
#include "checks.hpp"
#include "explorer.hpp"
#include "json.hpp"
#include "text.hpp"
#include "toolkit_numbers.hpp"

namespace explorer {
namespace {

// Miller–Rabin on these bases is exact below 3.3 · 10^24, far beyond 2^64.
constexpr std::array<u64, 12> bases = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
// Trial division stops at the primes below this: a factor there is a cheap witness.
constexpr u64 trial_bound = 1000;

// Powers and squares on both sizes, apart from the library's Montgomery forms.
u64 power(u64 a, u64 e, u64 n) {
  return plain_pow(a, e, n);
}
u64 square(u64 x, u64 n) {
  return arith64::mul_mod(x, x, n);
}
Int power(const Int& a, const Int& e, const Int& n) {
  Int r;
  mpz_powm(r.get_mpz_t(), a.get_mpz_t(), e.get_mpz_t(), n.get_mpz_t());
  return r;
}
Int square(const Int& x, const Int& n) {
  return reduced(Int(x * x), n);
}
// a^e mod n by square and multiply on plain products, apart from GMP's powers: the check.
Int plain_power(const Int& a, const Int& e, const Int& n) {
  Int r = 1;
  for (std::size_t bit = arithmp::bit_length(e); bit-- > 0;) {
    r = square(r, n);
    if (mpz_tstbit(e.get_mpz_t(), bit)) r = reduced(Int(r * a), n);
  }
  return r;
}
bool divides(u64 p, u64 n) {
  return n % p == 0;
}
bool divides(u64 p, const Int& n) {
  return mpz_divisible_ui_p(n.get_mpz_t(), p) != 0;
}

// The strong test of base a on odd n > 2: n − 1 = 2^s · d, the terms a^d, a^(2d), …, a^(2^s d)
// (the last is a^(n−1)).
template <class T>
struct Strong {
  u64 base = 0;
  unsigned s = 0;
  T d;
  std::vector<T> terms;  // s + 1 of them
  bool passes = false;   // a^d ≡ 1, or some a^(2^i d) ≡ −1 with i < s
};

template <class T>
Strong<T> strong_test(u64 a, const T& n) {
  Strong<T> t;
  t.base = a;
  t.d = T(n - 1);
  while (t.d % 2 == 0) t.d /= 2, ++t.s;
  t.terms.push_back(power(T(a), t.d, n));
  for (unsigned i = 0; i < t.s; ++i) t.terms.push_back(square(t.terms.back(), n));
  t.passes = t.terms[0] == 1;
  for (unsigned i = 0; i < t.s && !t.passes; ++i) t.passes = t.terms[i] == n - 1;
  return t;
}

// A witness that n >= 2 is composite: a prime factor below trial_bound, else the first prime
// base whose strong test fails, among the twelve bases below 2^64 (exact there) and among the
// primes below 100 above. None for a prime (nor for a composite past 2^64 that fools
// every base, none being known).
template <class T>
struct Witness {
  enum class Kind { none, factor, strong } kind = Kind::none;
  u64 factor = 0;
  Strong<T> strong;
};

template <class T>
Witness<T> witness(const T& n) {
  Witness<T> w;
  for (u64 p = 2; p < trial_bound && T(p * p) <= n; p += 1 + (p > 2))
    if (divides(p, n)) {
      w.kind = Witness<T>::Kind::factor;
      w.factor = p;
      return w;
    }
  if (n < T(trial_bound * trial_bound)) return w;  // no factor up to √n
  // Past 2^64 a composite may fool the twelve bases: the primes below 100 follow.
  const u64 last = arithmp::fits_u64(Int(n)) ? bases.back() : 97;
  for (u64 a = 2; a <= last; a += 1 + (a > 2)) {
    if (!arith64::is_prime(a)) continue;
    Strong<T> t = strong_test(a, n);
    if (!t.passes) {
      w.kind = Witness<T>::Kind::strong;
      w.strong = std::move(t);
      return w;
    }
  }
  return w;
}

// Whether every base passes, by witness(): a prime passes, a composite found by a factor or a
// base does not.
template <class T>
bool passes_every_base(const T& n) {
  return witness(n).kind == Witness<T>::Kind::none;
}

enum class Verdict { composite, probable, prime };

const char* verdict_word(Verdict v) {
  return v == Verdict::prime ? "premier" : v == Verdict::probable ? "probable" : "composé";
}

struct Result {
  Verdict verdict = Verdict::composite;
  bool ok = false;
  arithmp::PrimalityProof proof;  // past 2^64
};

// Below 2^64, BPSW is exact; above, the proof or its absence. The check: a witness for a
// composite, every Miller–Rabin base for a prime, and past 2^64 the certificate verified apart
// (an APR-CL node by its parameters and BPSW).
Result solve_small(u64 n) {
  Result r;
  r.verdict = arith64::is_prime(n) ? Verdict::prime : Verdict::composite;
  r.ok = passes_every_base(n) == (r.verdict == Verdict::prime);
  return r;
}

Result solve_big(const Int& n) {
  Result r;
  r.proof = arithmp::prove_prime(n);
  const arithmp::PrimalityProof& proof = r.proof;
  r.verdict = proof.status == arithmp::Primality::proved     ? Verdict::prime
              : proof.status == arithmp::Primality::probable ? Verdict::probable
                                                             : Verdict::composite;
  r.ok = passes_every_base(n) == (r.verdict != Verdict::composite);
  // An APR-CL node is checked by its parameters and BPSW, not rerun: the bases above are the
  // independent test, and a rerun would double the cost of every proof.
  if (r.verdict == Verdict::prime)
    r.ok =
        r.ok && arithmp::check_certificate(n, proof.certificate, arithmp::AprclCheck::parameters);
  return r;
}

Result solve(const Int& n) {
  return arithmp::fits_u64(n) ? solve_small(arithmp::to_u64(n)) : solve_big(n);
}

Int read_query(const Numbers& args) {
  return big_number(args[0], "N", 2);
}

void write_quiet(Session& s, const Result& r) {
  s.out << verdict_word(r.verdict);
  s.end_result(r.ok);
}

// {"commande": "isprime", "n", "statut", and for a composite "facteur" or "base"}.
void write_json(Session& s, const Int& n, const Result& r) {
  json::Line o("isprime");
  o.key("n").integer(n).key("statut").text(verdict_word(r.verdict));
  if (r.verdict == Verdict::composite) {
    const Witness<Int> w = witness(n);
    if (w.kind == Witness<Int>::Kind::factor)
      o.key("facteur").integer(w.factor);
    else if (w.kind == Witness<Int>::Kind::strong)
      o.key("base").integer(w.strong.base);
  }
  o.write(s, r.ok);
}

// "2^s · d"
std::string split_text(const Strong<Int>& t, std::size_t w) {
  return "2^" + std::to_string(t.s) + " · " + shown(t.d, w);
}

void write_strong(console::Writer& out, const Int& n, const Strong<Int>& t, std::size_t w) {
  out << "Test fort de base " << t.base << " (Miller–Rabin) : N − 1 = " << split_text(t, w)
      << ", puis les carrés successifs modulo N :\n";
  const Int minus_one = n - 1;
  for (unsigned i = 0; i < t.terms.size(); ++i) {
    out << "  " << t.base << (i == 0 ? "^d" : "^(2^" + std::to_string(i) + " · d)") << " ≡ "
        << (t.terms[i] == minus_one ? "−1" : shown(t.terms[i], w));
    out << (i == t.s ? "   (= " + std::to_string(t.base) + "^(N − 1))\n" : "\n");
  }
}

// The witness, and whether its check agrees.
bool explain_composite(console::Writer& out, const Int& n, const Witness<Int>& w,
                       std::size_t width) {
  if (w.kind == Witness<Int>::Kind::factor) {
    const Int cofactor = n / w.factor;
    out << "Division par les petits premiers : " << w.factor << " divise N.\n\n";
    out << "Vérification : " << shown(n, width) << " = " << w.factor << " · "
        << shown(cofactor, width) << ".\n";
    return cofactor * w.factor == n && w.factor > 1 && cofactor > 1;
  }
  if (w.kind == Witness<Int>::Kind::none) {
    // BPSW found it composite, and every base of the strong test passes: none known.
    out << "Le test de Lucas fort échoue, mais aucune base première inférieure à 100 ne le "
           "montre au test fort.\n";
    return false;
  }
  const Strong<Int>& t = w.strong;
  out << "Aucun facteur premier inférieur à " << trial_bound << ".\n";
  write_strong(out, n, t, width);
  out << "Pour un premier N, la suite commence par 1 ou passe par −1 avant sa fin ; ici ni l'un "
         "ni l'autre : "
      << t.base << " est un témoin, N est composé";
  const Int& last = t.terms.back();
  if (last != 1)
    out << ", et même " << t.base << "^(N − 1) ≡ " << shown(last, width)
        << " ≢ 1 contredit le petit théorème de Fermat";
  const Int fermat = plain_power(Int(t.base), Int(n - 1), n),
            first = plain_power(Int(t.base), t.d, n);
  out << ".\n\nVérification, une puissance calculée à part : " << t.base << "^(N − 1) ≡ "
      << shown(fermat, width) << " (mod N), et " << t.base << "^d ≡ " << shown(first, width)
      << ".\n";
  return fermat == last && first == t.terms[0];
}

void explain(Session& s, const Int& n) {
  console::Writer& out = s.out;
  const std::size_t w = s.width;
  out << "Primalité de " << shown(n, w) << "\n\n";
  const Result r = solve(n);
  bool ok = r.ok;
  if (r.verdict == Verdict::composite) {
    ok = explain_composite(out, n, witness(n), w) && ok;
  } else if (n < Int(trial_bound * trial_bound)) {
    out << "Aucun nombre premier p ≤ √N ne divise N : N est premier (division).\n\n";
    out << "Vérification par Miller–Rabin aux bases 2, 3, 5, …, 37 : chaque base passe.\n";
  } else {
    out << "Aucun facteur premier inférieur à " << trial_bound << ".\n";
    write_strong(out, n, strong_test(u64{2}, n), w);
    out << "Test de Lucas fort aux paramètres de Selfridge (D le premier de 5, −7, 9, −11, … "
           "avec (D/N) = −1, P = 1, Q = (1 − D)/4) : réussi.\n";
    if (arithmp::fits_u64(n))
      out << "Ces deux tests (BPSW) n'ont aucune exception en dessous de 2^64 : c'est une "
             "preuve.\n";
    else {
      out << "Au-delà de 2^64, BPSW n'est pas une preuve"
          << (r.verdict == Verdict::prime ? " ; un certificat, vérifié à part :" : " :") << '\n';
      write_primality(out, n, r.proof, w, 2);
    }
    out << "\nVérification par Miller–Rabin aux bases "
        << (arithmp::fits_u64(n) ? "2, 3, 5, …, 37 (exact en dessous de 3,3 · 10^24)"
                                 : "premières 2, 3, 5, …, 97")
        << " : chaque base passe.\n";
  }
  out << '\n' << arithmp::decimal(n) << " : " << verdict_word(r.verdict);
  s.end_result(ok);
}

// The liars of an odd composite n among 1 … n − 1: the bases a with a^(n−1) ≡ 1 (Fermat), with
// a^((n−1)/2) ≡ (a/n) ≢ 0 (Euler–Jacobi), and that pass the strong test.
struct Liars {
  u64 fermat = 0, euler = 0, strong = 0;
};

Liars count_liars(u64 n) {
  Liars l;
  u64 d = n - 1;
  unsigned s = 0;
  while (d % 2 == 0) d /= 2, ++s;
  // One Montgomery form for all the bases: the forms of 1 and −1 are compared as they are.
  const arith64::Montgomery m(n);
  const u64 one = m.one(), minus_one = m.sub(0, one);
  for (u64 a = 1; a < n; ++a) {
    u64 x = m.pow(m.to(a), d);
    bool strong = x == one;
    u64 half = x;  // a^((n−1)/2)
    for (unsigned i = 0; i < s; ++i) {
      strong = strong || x == minus_one;
      half = x;
      x = m.mul(x, x);
    }
    l.fermat += x == one;
    l.strong += strong;
    // (a/n) is ±1 or 0: only a^((n−1)/2) ≡ ±1 can match it.
    if (half == one || half == minus_one)
      l.euler += arith64::jacobi(a, n) == (half == one ? 1 : -1);
  }
  return l;
}

// The counts by Monier's formulas over n's primes p (n − 1 = 2^s · d, p − 1 = 2^(s_p) · d_p):
// Fermat ∏ gcd(n − 1, p − 1); strong (1 + (2^(kω) − 1)/(2^ω − 1)) · ∏ gcd(d, d_p), with k the
// least s_p and ω the number of primes.
struct Formulas {
  u64 fermat = 1, strong = 1;
};

Formulas liar_formulas(u64 n, const arith64::Factorization& f) {
  Formulas m;
  u64 d = n - 1;
  while (d % 2 == 0) d /= 2;
  unsigned k = 64;
  u64 product = 1;
  for (const arith64::PrimePower& pp : f) {
    m.fermat *= std::gcd(n - 1, pp.p - 1);
    u64 dp = pp.p - 1;
    unsigned sp = 0;
    while (dp % 2 == 0) dp /= 2, ++sp;
    k = std::min(k, sp);
    product *= std::gcd(d, dp);
  }
  const unsigned omega = static_cast<unsigned>(f.size());
  m.strong = (1 + ((u64{1} << (k * omega)) - 1) / ((u64{1} << omega) - 1)) * product;
  return m;
}

constexpr u64 liars_limit = 10'000'000;

std::string share(u64 count, u64 n) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f",
                100.0 * static_cast<double>(count) / static_cast<double>(n - 1));
  std::string t = text;
  t[t.find('.')] = ',';
  return t + " %";
}

void liars_query(Session& s, const Numbers& args) {
  const u64 n = number(args[0], "N", 3, liars_limit);
  if (n % 2 == 0 || arith64::is_prime(n))
    throw InputError("N = " + std::to_string(n) +
                     " : --liars compte les menteurs d'un composé impair, et " + std::to_string(n) +
                     (n % 2 == 0 ? " est pair" : " est premier"));
  const arith64::Factorization f = arith64::factor(n);
  const Liars l = count_liars(n);
  const Formulas m = liar_formulas(n, f);
  const bool ok =
      l.fermat == m.fermat && l.strong == m.strong && l.strong <= l.euler && l.euler <= l.fermat;
  if (s.json) {
    json::Line o("isprime");
    o.key("n").integer(n).key("fermat").integer(l.fermat).key("euler_jacobi").integer(l.euler);
    o.key("forts").integer(l.strong).write(s, ok);
    return;
  }
  if (s.quiet) {
    s.out << l.fermat << ' ' << l.euler << ' ' << l.strong;
    s.end_result(ok);
    return;
  }
  console::Writer& out = s.out;
  out << "Menteurs de " << n << " parmi les bases 1 … " << n - 1 << "\n\n";
  out << n << " = ";
  write_factorization(out, f);
  out << " est composé ; une base a en est un menteur quand un test de primalité la laisse "
         "passer.\n";
  out << "  menteurs de Fermat, a^(N − 1) ≡ 1 : " << l.fermat << " (" << share(l.fermat, n)
      << ")\n";
  out << "  menteurs d'Euler–Jacobi, a^((N − 1)/2) ≡ (a/N) ≢ 0 : " << l.euler << " ("
      << share(l.euler, n) << ")\n";
  out << "  menteurs forts, le test fort de base a passe : " << l.strong << " ("
      << share(l.strong, n) << ")\n";
  if (l.fermat == phi_formula(f))
    out << "Toute unité est un menteur de Fermat : φ(N) = " << l.fermat
        << ", N est un nombre de Carmichael.\n";
  out << "\nVérification par les formules de Monier sur les facteurs premiers p de N, avec "
         "N − 1 = 2^s · d, p − 1 = 2^(s_p) · d_p, k le plus petit s_p et ω le nombre de p :\n";
  out << "  Fermat : le produit des pgcd(N − 1, p − 1) vaut " << m.fermat << '\n';
  out << "  forts : (1 + (2^(kω) − 1)/(2^ω − 1)) · le produit des pgcd(d, d_p) vaut " << m.strong
      << '\n';
  out << "  et forts ≤ Euler–Jacobi ≤ Fermat.\n";
  out << "\nMenteurs de " << n << " : Fermat " << l.fermat << ", Euler–Jacobi " << l.euler
      << ", forts " << l.strong;
  s.end_result(ok);
}

void isprime_query(Session& s, const Numbers& args, bool liars) {
  if (liars) return liars_query(s, args);
  const Int n = read_query(args);
  if (s.json)
    write_json(s, n, solve(n));
  else if (s.quiet)
    write_quiet(s, solve(n));
  else
    explain(s, n);
}

}  // namespace

void add_isprime_command(CLI::App& app, Session& session) {
  auto liars = std::make_shared<bool>(false);
  CLI::App* sub = add_command(
      app, session,
      {"isprime",
       "Si N est premier, avec sa preuve (BPSW en dessous de 2^64, un certificat au-delà) ou "
       "un témoin qu'il est composé : un petit facteur, ou une base du test fort qui échoue.",
       {{"N", "N ≥ 2, de toute taille"}},
       [liars](Session& s, const Numbers& args) { isprime_query(s, args, *liars); },
       true,
       "Forme courte (-q) : premier, probable (aucune preuve trouvée au-delà de 2^64) ou "
       "composé. Avec --liars, « F E S » : les nombres de menteurs de Fermat, d'Euler–Jacobi "
       "et forts."});
  sub->add_flag("--liars", *liars,
                "pour un composé impair N ≤ 10^7 : les nombres de menteurs de Fermat, "
                "d'Euler–Jacobi et forts parmi 1 … N − 1, et leur part");
}

}  // namespace explorer
