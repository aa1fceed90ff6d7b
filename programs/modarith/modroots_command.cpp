/*
 * Solves x^K ≡ A (mod N) for the commands that take A N (K is then 2) or K A N. A query parses its
 * numbers, reduces A, factors N and picks 64-bit or GMP arithmetic; templates over both share the
 * rest. The number of roots is found from the factorization before any root is listed, which lets
 * an oversized list be refused early and gives the list something to be checked against. The JSON
 * and short forms print that result, while the long form also reruns the library one prime power
 * at a time with a receiver that prints its steps.
 */
#include "modroots_command.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "arith64/factor.hpp"
#include "arith64/integer.hpp"
#include "arith64/modroots.hpp"
#include "arithmp/factor.hpp"
#include "arithmp/modroots.hpp"
#include "checks.hpp"
#include "json.hpp"
#include "text.hpp"
#include "toolkit_numbers.hpp"

namespace explorer {
namespace {

using arithmp::Int;

// The library and the checks on each size of numbers, by overloads.
Int as_int(u64 v) {
  return arithmp::from_u64(v);
}
// Returns a reference to its argument: a temporary passed here lives only to the end of the full
// expression, so don't keep the result.
const Int& as_int(const Int& v) {
  return v;
}

const arith64::Factorization& prime_powers(const arith64::Factorization& f) {
  return f;
}
const std::vector<arithmp::PrimeFactor>& prime_powers(const arithmp::Factorization& f) {
  return f.primes;
}
arith64::Factorization single(const arith64::PrimePower& pp) {
  return {pp};
}
// One prime power as a whole factorization, so that the counting and listing routines can be rerun
// modulo that factor alone; the second member stays empty.
arithmp::Factorization single(const arithmp::PrimeFactor& pp) {
  return {{pp}, {}};
}

u64 count_roots(u64 k, u64 a, const arith64::Factorization& f, arith64::RootSteps<u64>* steps) {
  return arith64::count_roots_mod(k, a, f, steps);
}
Int count_roots(u64 k, const Int& a, const arithmp::Factorization& f, arithmp::RootSteps* steps) {
  return arithmp::count_roots_mod(k, a, f, steps);
}
std::vector<u64> list_roots(u64 k, u64 a, u64 n, const arith64::Factorization& f,
                            arith64::RootSteps<u64>* steps) {
  return arith64::roots_mod(k, a, n, f, steps);
}
std::vector<Int> list_roots(u64 k, const Int& a, const Int& n, const arithmp::Factorization& f,
                            arithmp::RootSteps* steps) {
  return arithmp::roots_mod(k, a, n, f, steps);
}

// x^k mod n apart from the roots' routines: plain products for 64 bits, GMP's power above.
u64 power_mod(u64 x, u64 k, u64 n) {
  return plain_pow(x, k, n);
}
Int power_mod(const Int& x, u64 k, const Int& n) {
  Int r;
  mpz_powm_ui(r.get_mpz_t(), x.get_mpz_t(), k, n.get_mpz_t());
  return r;
}

// Called with a prime power that divides N, so in the 64-bit case the result fits.
u64 prime_power(u64 p, unsigned e) {
  return arith64::int_pow(p, e);
}
Int prime_power(const Int& p, unsigned e) {
  Int r;
  mpz_pow_ui(r.get_mpz_t(), p.get_mpz_t(), e);
  return r;
}

struct RootsOptions {
  bool count = false;  // --count: only the number of roots
};

template <class T, class Factors>
struct Problem {
  u64 k = 2;
  bool sqrt = true;
  // In 0..n − 1, which the checks rely on: a computed power is compared with it directly.
  T a{};  // A reduced modulo n
  T n{};
  // The complete factorization of n; empty when n is 1.
  Factors f;
  // A as given, when it is not a: −magnitude when negative.
  bool a_reduced = false, a_negative = false;
  Int a_magnitude;
};

template <class T>
struct Result {
  // The roots lie in 0..n − 1, so their number is at most n and fits the same type.
  T count{};
  std::vector<T> roots;
  // Tells an empty list that was not asked for from one that was filled; it also stays false when
  // the count is 0, since nothing is listed then.
  bool listed = false;
  bool ok = false;
};

// Checks every root by its own power, their order, and their number against the count found
// without listing them.
template <class T, class Factors>
Result<T> solve(const Problem<T, Factors>& q, bool count_only) {
  Result<T> r;
  r.count = count_roots(q.k, q.a, q.f, nullptr);
  r.ok = true;
  // With no list there is nothing to compare, so ok stays true for a count alone and for an
  // equation without roots.
  if (count_only || r.count == 0) return r;
  r.roots = list_roots(q.k, q.a, q.n, q.f, nullptr);
  r.listed = true;
  r.ok = T(r.roots.size()) == r.count;
  // Strict increase also rules out duplicates, so a matching size means that many distinct roots.
  // For x² ≡ 1 (mod 8) the count is 4 and the list 1, 3, 5, 7 passes. The loop stops at the first
  // failure.
  for (std::size_t i = 0; i < r.roots.size() && r.ok; ++i)
    r.ok = r.roots[i] < q.n && (i == 0 || r.roots[i - 1] < r.roots[i]) &&
           power_mod(r.roots[i], q.k, q.n) == q.a;
  return r;
}

std::string decimal_of(u64 v) {
  return std::to_string(v);
}
std::string decimal_of(const Int& v) {
  return arithmp::decimal(v);
}

// "aucune racine", "1 racine", "12 racines".
std::string roots_count(const std::string& count) {
  if (count == "0") return "aucune racine";
  return count + (count == "1" ? " racine" : " racines");
}

// "le carré", "la puissance 5-ième".
std::string power_name(u64 k) {
  return k == 2 ? "le carré" : k == 3 ? "le cube" : "la puissance " + std::to_string(k) + "-ième";
}

// "x²" or "x^k".
std::string power_text(const std::string& x, u64 k) {
  return k == 2 ? x + "²" : x + "^" + std::to_string(k);
}

// The steps, one line each, modulo one prime power at a time.
template <class T>
class RootsText : public arith64::RootSteps<T> {
 public:
  // Keeps K because the callbacks don't receive it. Lines go straight to the writer as the library
  // calls back, so a heading must be written before the call that produces the steps under it.
  RootsText(console::Writer& out, u64 k, std::size_t width) : out_(out), k_(k), width_(width) {}

  // The roots are the multiples of p^c, p^(e − c) of them modulo p^e. For x² ≡ 0 (mod 2^4), c = 2
  // and the text reads "2^2 = 4 racines"; when e − c is 1 or less the power would only repeat the
  // count, so it is left out.
  void on_zero(const T& p, unsigned e, unsigned c, const T& count) override {
    out_ << "  A ≡ 0 (mod " << pe(p, e) << ") : " << power_text("x", k_) << " ≡ 0 exactement quand "
         << pe(p, c) << " divise x, soit " << (e - c > 1 ? pe(p, e - c) + " = " : std::string())
         << roots_count(num(count)) << " modulo " << pe(p, e) << ".\n";
  }
  void on_valuation(const T& p, unsigned e, unsigned v, const T& a, bool divisible) override {
    out_ << "  A ≡ " << pe(p, v) << " · " << num(a) << " (mod " << pe(p, e) << "), " << num(a)
         << " premier avec " << num(p) << " : ";
    if (!divisible) {
      out_ << "la valuation " << num(p) << "-adique de " << power_text("x", k_)
           << " est un multiple de " << k_ << " ou au moins " << e << ", jamais " << v
           << " : aucune racine.\n";
      return;
    }
    // The division is exact here, since v is a multiple of K. For x² ≡ 4 (mod 2^5), v = 2 and w =
    // 1: x = 2y with y² ≡ 1 (mod 2^3), and each of the four y modulo 8 gives 2^(2 − 1) = 2 roots
    // modulo 32, 8 in all.
    const unsigned w = static_cast<unsigned>(v / k_);
    out_ << "x = " << pe(p, w) << " · y avec y inversible et " << power_text("y", k_) << " ≡ "
         << num(a) << " (mod " << pe(p, e - v) << ") ; chaque tel y donne " << pe(p, v - w)
         << (v == w ? " racine" : " racines") << " modulo " << pe(p, e) << ".\n";
  }
  // In a cyclic group, a is a K-th power exactly when a^(φ/g) is 1, and it then has g roots.
  // Modulo 7 with K = 3: φ = 6, g = 3, and 6^2 ≡ 1, so 6 has three cube roots, 3, 5 and 6.
  void on_unit_criterion(const T& p, unsigned f, const T& a, const T& g, const T& power) override {
    const std::string m = pe(p, f);
    // Euler's criterion is the case g = 2 modulo an odd prime, where the power can only be 1 or
    // −1; 2^3 ≡ 1 (mod 7) makes 2 a square.
    if (k_ == 2 && f == 1) {
      out_ << "  Critère d'Euler : " << num(a) << "^((" << num(p) << " − 1)/2) ≡ "
           << (power == 1 ? "1" : "−1") << " (mod " << m << ") : " << num(a)
           << (power == 1 ? " est un carré, 2 racines.\n"
                          : " n'est pas un carré, aucune racine.\n");
      return;
    }
    out_ << "  U(" << m << ") est cyclique d'ordre φ = " << phi_text(p, f) << ", et gcd(" << k_
         << ", φ) = " << num(g) << " : " << num(a) << " est " << power_name(k_)
         << " d'un inversible exactement quand " << num(a) << "^(φ/" << num(g) << ") ≡ 1 (mod " << m
         << ") ; " << num(a) << "^(φ/" << num(g) << ") ≡ " << num(power) << ", "
         << (power == 1 ? roots_count(num(g)) : roots_count("0")) << ".\n";
  }
  // The units modulo 2^f are not cyclic from f = 3 on, hence a test by congruence instead of a
  // power. For squares modulo 2^3, c = 3: a must be 1 modulo 8 and then has 2^(3 − 1) = 4 roots.
  void on_two(unsigned f, unsigned m, unsigned c, const T& residue) override {
    if (f == 1) return;  // every odd number is 1 modulo 2
    const std::string what =
        m == 1 ? std::string("carrés") : "puissances " + pe(T(2), m) + "-ièmes";
    // K without its factor 2^m: for K = 12, m = 2 and the odd part is 3. An odd exponent only
    // permutes the units, so it changes neither which residues are powers nor how many roots they
    // have.
    const u64 odd = k_ >> m;
    out_ << "  Modulo " << pe(T(2), f) << ", ";
    if (odd > 1) out_ << "x ↦ x^" << odd << " (exposant impair) permute les inversibles, et ";
    out_ << "les " << what << " d'inversibles sont les a ≡ 1 (mod " << pe(T(2), c) << ") ; ici a ≡ "
         << num(residue) << " (mod " << pe(T(2), c) << "), "
         << (residue == 1 ? roots_count(num(T(1) << (c - 1))) : roots_count("0")) << ".\n";
  }
  void on_count(const T& p, unsigned e, const T& count) override {
    out_ << "  → " << roots_count(num(count)) << " modulo " << pe(p, e) << ".\n";
  }
  // The meaning of z depends on the method: the non-residue for Tonelli–Shanks, the constant c for
  // Cipolla. The corrections are reported for the first only. As an example of s, 17 − 1 = 2^4 · 1
  // gives s = 4 and t = 1.
  void on_square_root(const T& p, const T& a, arith64::SquareRootMethod method, unsigned s,
                      const T& z, unsigned rounds, const T& r) override {
    const std::string m = num(p);
    const std::string split = m + " − 1 = 2^" + std::to_string(s) + " · t, t impair";
    if (method == arith64::SquareRootMethod::tonelli_shanks) {
      out_ << "  Tonelli–Shanks, car s = " << s << " est petit (" << split
           << ") : non-résidu z = " << num(z) << ", "
           << (rounds == 0
                   ? std::string("aucune correction")
                   : std::to_string(rounds) + (rounds > 1 ? " corrections" : " correction"));
    } else {
      out_ << "  Cipolla, car s = " << s << " est grand (" << split
           << ") : Tonelli–Shanks ferait jusqu'à s²/2 = " << s * s / 2
           << " carrés de plus, Cipolla environ 7 produits par chiffre binaire de " << m
           << " ; c = " << num(z) << ", c² − " << num(a) << " non-résidu, r = (c + √(c² − "
           << num(a) << "))^((" << m << " + 1)/2)";
    }
    out_ << " ; " << power_text(num(r), 2) << " ≡ " << num(a) << " (mod " << m
         << "), l'autre racine est " << m << " − " << num(r) << ".\n";
  }
  // One root r gives all g of them, as r·ζ^i. For x³ ≡ 6 (mod 7), r = 3 and ζ = 2 give 3, 6 and 12
  // ≡ 5.
  void on_prime_roots(const T& p, const T& a, const T& g, const T& r, const T& zeta) override {
    out_ << "  Modulo " << num(p) << ", gcd(" << k_ << ", " << num(p) << " − 1) = " << num(g)
         << " : une racine par un logarithme discret dans chaque sous-groupe de Sylow "
            "(Adleman–Manders–Miller), "
         << power_text(num(r), k_) << " ≡ " << num(a) << ", puis ses produits par les puissances "
         << "de ζ = " << num(zeta) << ", racine primitive " << num(g) << "-ième de l'unité.\n";
  }
  // Since K·d ≡ 1 modulo p − 1, raising a^d to the power K gives back a. For x³ ≡ 2 (mod 5), d = 3
  // and the root is 2^3 ≡ 3, whose cube 27 is 2 modulo 5.
  void on_unique_prime_root(const T& p, const T& a, const T& d, const T& r) override {
    out_ << "  Modulo " << num(p) << ", gcd(" << k_ << ", " << num(p) << " − 1) = 1 : x ↦ x^" << k_
         << " est une bijection, la racine est " << num(a) << "^d avec d = " << k_ << "⁻¹ mod ("
         << num(p) << " − 1) = " << num(d) << " : " << num(r) << ".\n";
  }
  // When p divides K a root may lift in p ways or in none: for x³ ≡ 1, the root 1 modulo 3 lifts
  // to 1, 4 and 7 modulo 9.
  void on_lifted(const T& p, unsigned f, bool unique, std::size_t before,
                 std::size_t after) override {
    out_ << "  Relèvement de Hensel jusqu'à " << pe(p, f) << " : "
         << (unique ? num(p) + " ne divise pas " + std::to_string(k_) +
                          ", chaque racine se relève d'une seule façon"
                    : num(p) + " divise " + std::to_string(k_) +
                          ", à chaque puissance une racine se relève de " + num(p) +
                          " façons ou d'aucune")
         << " ; " << before << " → " << roots_count(std::to_string(after)) << ".\n";
  }

  std::string num(const T& v) const { return shown(as_int(v), width_); }
  // An exponent of 1 is not written: "2", but "2^3".
  std::string pe(const T& p, unsigned e) const {
    return e == 1 ? num(p) : num(p) + "^" + std::to_string(e);
  }
  // φ(p^f) = p^(f − 1)·(p − 1): "7 − 1" for f = 1, "7 · (7 − 1)" for f = 2.
  std::string phi_text(const T& p, unsigned f) const {
    const std::string p1 = "(" + num(p) + " − 1)";
    return f == 1 ? num(p) + " − 1" : pe(p, f - 1) + " · " + p1;
  }

 private:
  console::Writer& out_;
  u64 k_;
  std::size_t width_;
};

// "x² ≡ A (mod N)" for the title and the answer.
template <class T, class Factors>
std::string equation(const Problem<T, Factors>& q, std::size_t width) {
  return power_text("x", q.k) + " ≡ " + shown(as_int(q.a), width) + " (mod " +
         shown(as_int(q.n), width) + ")";
}

// Factors appears in no parameter, so it can't be deduced and callers must name both types.
template <class T, class Factors>
void write_roots(console::Writer& out, const Result<T>& r) {
  if (r.roots.empty()) {
    out << "aucune";
    return;
  }
  for (std::size_t i = 0; i < r.roots.size(); ++i) out << (i ? " " : "") << decimal_of(r.roots[i]);
}

template <class T, class Factors>
void write_quiet(Session& s, const Result<T>& r, bool count_only) {
  if (count_only)
    s.out << decimal_of(r.count);
  else
    write_roots<T, Factors>(s.out, r);
  s.end_result(r.ok);
}

// {"commande", "k" (root), "a", "n", "nombre", "racines" (unless --count)}.
template <class T, class Factors>
void write_json(Session& s, const Problem<T, Factors>& q, const Result<T>& r) {
  json::Line o(q.sqrt ? "sqrt" : "root");
  if (!q.sqrt) o.key("k").integer(q.k);
  o.key("a")
      .integer(as_int(q.a))
      .key("n")
      .integer(as_int(q.n))
      .key("nombre")
      .integer(as_int(r.count));
  // A count of 0 already determines the list, so --count still writes an empty array in that case;
  // with a nonzero count the key is absent.
  if (r.listed || r.count == 0) {
    o.key("racines").begin_array();
    for (const T& x : r.roots) o.integer(as_int(x));
    o.end_array();
  }
  o.write(s, r.ok);
}

template <class T, class Factors>
void explain(Session& s, const Problem<T, Factors>& q, bool count_only) {
  console::Writer& out = s.out;
  const std::size_t w = s.width;
  const std::string n = shown(as_int(q.n), w);
  out << (q.sqrt     ? "Racines carrées"
          : q.k == 3 ? "Racines cubiques"
                     : "Racines " + std::to_string(q.k) + "-ièmes")
      << " modulo " << n << " : les x de 0 à " << n << " − 1 avec " << equation(q, w) << "\n\n";
  // Shown only when A was changed by the reduction: −1 modulo 7 prints "A = −1 ≡ 6 (mod 7)".
  if (q.a_reduced)
    out << "A = " << (q.a_negative ? "−" : "") << shown(q.a_magnitude, w) << " ≡ "
        << shown(as_int(q.a), w) << " (mod " << n << ")\n";
  const auto& pps = prime_powers(q.f);
  if (pps.empty()) {
    out << "N = 1 : tout entier convient, et la seule racine modulo 1 est 0.\n";
  } else {
    out << "Factorisation du module : " << n;
    if (pps.size() == 1 && pps[0].e == 1) {
      out << " est premier\n";
    } else {
      out << " =";
      for (std::size_t i = 0; i < pps.size(); ++i)
        out << (i ? " · " : " ") << shown(as_int(T(pps[i].p)), w)
            << (pps[i].e == 1 ? "" : "^" + std::to_string(pps[i].e));
      out << '\n';
    }
  }
  RootsText<T> text(out, q.k, w);
  // The result comes from a run on the whole modulus without steps; the runs on each factor below
  // only produce text and the counts of the product.
  const Result<T> r = solve(q, count_only);
  std::string product;
  for (const auto& pp : pps) {
    const T p = pp.p;
    out << "\nModulo " << text.pe(p, pp.e) << " :\n";
    const auto one = single(pp);
    // q.a is reduced modulo N, not modulo this factor, so it may exceed p^e.
    const T c = count_roots(q.k, q.a, one, &text);
    product += (product.empty() ? "" : " · ") + text.num(c);
    // Called for its steps; the roots modulo the factor are dropped. Skipped under --count and
    // when N has no root, where only the counting steps appear.
    if (r.listed) (void)list_roots(q.k, q.a, prime_power(p, pp.e), one, &text);
  }
  // Counts modulo coprime factors multiply: x² ≡ 1 (mod 24) has 4 roots modulo 2^3 and 2 modulo 3,
  // printed as "4 · 2 = 8 racines". With one prime power its own count is already the answer.
  if (pps.size() > 1)
    out << "\nPar le théorème chinois, chaque choix d'une racine modulo chaque facteur donne une "
           "racine modulo "
        << n << " : " << product << " = " << roots_count(text.num(r.count)) << ".\n";
  if (r.listed) {
    out << "\nVérification, chaque racine élevée "
        << (q.k == 2 ? std::string("au carré") : "à la puissance " + std::to_string(q.k))
        << " modulo " << n << " :\n";
    constexpr std::size_t shown_roots = 10;
    // Only the display stops at ten; solve goes through the rest of the list too.
    for (std::size_t i = 0; i < r.roots.size() && i < shown_roots; ++i)
      out << "  " << power_text(text.num(r.roots[i]), q.k) << " ≡ "
          << text.num(power_mod(r.roots[i], q.k, q.n)) << '\n';
    if (r.roots.size() > shown_roots)
      out << "  et de même pour les " << r.roots.size() - shown_roots << " autres\n";
  } else if (r.count == 0) {
    out << "\nUne racine modulo " << n
        << " en serait une modulo chacun de ses facteurs : "
           "aucune racine.\n";
  }
  out << '\n';
  if (count_only) {
    out << "Nombre de racines de " << equation(q, w) << " : " << decimal_of(r.count);
  } else {
    out << "Racines de " << equation(q, w) << " : ";
    write_roots<T, Factors>(out, r);
  }
  s.end_result(r.ok);
}

template <class T, class Factors>
void answer(Session& s, const Problem<T, Factors>& q, const RootsOptions& options) {
  if (!options.count) {
    // Counting first keeps a huge list from being built: x² ≡ 0 (mod 10^12) has 10^6 roots. A
    // count equal to the limit passes, and the exception comes before this query writes any
    // result.
    const T count = count_roots(q.k, q.a, q.f, nullptr);
    if (count > T(max_listed_roots))
      throw InputError(equation(q, 0) + " a " + decimal_of(count) +
                       " racines, plus que les 10^5 que la commande écrit : --count donne "
                       "seulement leur nombre");
  }
  if (s.json)
    write_json(s, q, solve(q, options.count));
  else if (s.quiet)
    write_quiet<T, Factors>(s, solve(q, options.count), options.count);
  else
    explain(s, q, options.count);
}

void roots_query(Session& s, const Numbers& args, bool with_k, const RootsOptions& options) {
  const std::size_t ai = with_k ? 1 : 0;
  const u64 k = with_k ? number(args[0], "K", 1, max_u64) : 2;
  // The lower bound is 0 here because this parse only chooses the arithmetic. The second parse of
  // N below, with bound 1, has to come before A is reduced, as there is no reduction modulo 0.
  const Int n = big_number(args[ai + 1], "N", 0);
  if (arithmp::fits_u64(n)) {
    Problem<u64, arith64::Factorization> q;
    q.k = k;
    q.sqrt = !with_k;
    q.n = number(args[ai + 1], "N", 1, max_u64);
    const Int a = big_signed_number(args[ai], "A");
    q.a = arithmp::to_u64(reduced(a, n));
    // Keeps the sign and the magnitude of A as typed for the explanation, since q.a has lost both:
    // A = −1 with N = 7 leaves q.a = 6 and a magnitude of 1.
    if (a != q.a) q.a_reduced = true, q.a_negative = a < 0, q.a_magnitude = abs(a);
    q.f = arith64::factor(q.n);
    answer(s, q, options);
    return;
  }
  Problem<Int, arithmp::Factorization> q;
  q.k = k;
  q.sqrt = !with_k;
  q.n = n;
  const Int a = big_signed_number(args[ai], "A");
  q.a = reduced(a, n);
  if (q.a != a) q.a_reduced = true, q.a_negative = a < 0, q.a_magnitude = abs(a);
  q.f = arithmp::factor(n);
  // Both the count and the roots need every prime factor, so a composite part left over ends the
  // query with a message and its own status, with no partial answer.
  if (!q.f.complete()) {
    s.err << "modarith: N = " << arithmp::decimal(n) << " : la factorisation laisse la partie "
          << "composée " << arithmp::decimal(q.f.composites[0].m)
          << ", et les racines se cherchent modulo chaque facteur premier\n";
    s.err.flush();
    s.raise(exit_incomplete);
    return;
  }
  answer(s, q, options);
}

// The short form and the limit, in the help of sqrt and root.
const char* const roots_details =
    "Forme courte (-q) : les racines par ordre croissant, séparées par une espace, ou « aucune » "
    "; --count : leur nombre seulement. Plus de 10^5 racines ne s'écrivent qu'avec --count.";

}  // namespace

// The options are on the heap because the parser writes the flag through a reference, and the
// query reads it, after this function has returned; the copy held by the query keeps them alive.
// The argument count must be read, and the query and details set, before the definition is moved
// away.
void add_roots_command(CLI::App& app, Session& session, CommandDefinition definition) {
  const auto options = std::make_shared<RootsOptions>();
  const bool with_k = definition.arguments.size() == 3;
  definition.query = [options, with_k](Session& s, const Numbers& args) {
    roots_query(s, args, with_k, *options);
  };
  definition.details = roots_details;
  CLI::App* command = add_command(app, session, std::move(definition));
  command->add_flag("--count", options->count, "seulement le nombre de racines");
}

}  // namespace explorer
