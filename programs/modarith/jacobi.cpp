// modarith jacobi A N: the Kronecker symbol (A/N) by quadratic reciprocity, each rule named; the
// Legendre symbol for an odd prime N, the Jacobi symbol for an odd N.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "arith64/factor.hpp"
#include "arith64/prime.hpp"
#include "arith64/symbol.hpp"
#include "arithmp/prime.hpp"
#include "arithmp/symbol.hpp"
#include "checks.hpp"
#include "explorer.hpp"
#include "json.hpp"
#include "text.hpp"

namespace explorer {
namespace {

// a_big and n_big are set for both paths, since the text of the steps is built from them at either
// size. a, n and fn are filled only when wide is false; otherwise they keep their defaults, so
// wide has to be tested before reading them.
struct Query {
  arithmp::Int a_big, n_big;  // as given
  bool wide = false;          // |A| or N past 64 bits: the multi-precision path
  SignedValue a;              // when not wide
  u64 n = 1;
  Factorization fn;
};

// The sizes are judged on N and on |A|, so a negative A stays on the 64-bit path as long as its
// magnitude fits. One large number is enough to make the query wide: N may still be small when A
// alone is past 64 bits.
Query read_query(const Numbers& args) {
  Query q;
  q.n_big = big_number(args[1], "N", 1);
  q.a_big = big_signed_number(args[0], "A");
  q.wide = !arithmp::fits_u64(q.n_big) || !arithmp::fits_u64(abs(q.a_big));
  if (q.wide) return q;
  q.n = arithmp::to_u64(q.n_big);
  q.a = {sgn(q.a_big) < 0, arithmp::to_u64(q.a_big)};
  // The factors of N serve the check, the choice of the symbol's name and the explained text. The
  // wide path has returned before this, so it works without any factorization.
  q.fn = arith64::factor(q.n);
  return q;
}

struct Result {
  int symbol = 0;
  SymbolCheck check;  // the 64-bit path's
};

// steps may be null, as the JSON and short outputs pass it; otherwise it is told each rule while
// the symbol is computed, so its rows are complete once this returns. The check gets the symbol
// just found and the factors of N.
Result solve(const Query& q, arith64::SymbolSteps* steps) {
  Result r;
  r.symbol = arith64::kronecker(q.a.negative, q.a.magnitude, q.n, steps);
  r.check = check_symbol(q.a, q.n, q.fn, r.symbol);
  return r;
}

// Past 64 bits: the symbol by the same walk on Int, checked by a second computation apart from it
// (the binary algorithm of the multi-precision library), or by Euler's criterion when N is prime.
struct WideResult {
  int symbol = 0;
  // explain_wide replaces it with the value from Euler's criterion when N is prime, where 2 marks
  // a power that is none of 0, 1 and −1 and so never equals a symbol.
  int other = 0;  // the second computation's symbol
  bool ok = false;
};

// The check here is the second computation whatever N is. Only explain_wide tests N for primality,
// so the JSON and short outputs do not pay for a proof.
WideResult solve_wide(const Query& q, arithmp::SymbolSteps* steps) {
  WideResult r;
  r.symbol = arithmp::kronecker(q.a_big, q.n_big, steps);
  r.other = mpz_kronecker(q.a_big.get_mpz_t(), q.n_big.get_mpz_t());
  r.ok = r.symbol == r.other;
  return r;
}

std::string signed_text(bool negative, u64 magnitude) {
  return (negative ? "−" : "") + std::to_string(magnitude);
}

// A with "−" for its minus, its digits as shown() writes them.
std::string signed_shown(const arithmp::Int& a, std::size_t digits) {
  return (sgn(a) < 0 ? "−" : "") + shown(abs(a), digits);
}

std::string value_text(int value) {
  return value < 0 ? "−1" : std::to_string(value);
}

// "(a/n)"
std::string symbol_text(const std::string& a, const std::string& n) {
  return "(" + a + "/" + n + ")";
}
std::string symbol_text(const std::string& a, u64 n) {
  return symbol_text(a, std::to_string(n));
}

// The exponent matters: 9 = 3^2 has a single prime but is no prime. size() is tested before fn[0]
// is read, so an empty factorization is never indexed.
bool odd_prime(const Query& q) {
  return q.n % 2 == 1 && q.fn.size() == 1 && q.fn[0].e == 1;
}

// What a course calls (A/N) for this N.
std::string kind(const Query& q) {
  // Even N comes first, so that N = 2, though prime, is given the Kronecker name.
  if (q.n % 2 == 0) return "symbole de Kronecker";
  return odd_prime(q) ? "symbole de Legendre" : "symbole de Jacobi";
}

// "(2/29) = −1", or with k > 1 "(2/29)^3 = (−1)^3 = −1".
std::string power_text(const std::string& symbol, unsigned k, int value) {
  // For k > 1 the value must be 1 or −1, since a 0 would be written as 1. The callers keep to
  // this: on_even_modulus returns early on 0, and 2 is prime to an odd n. With value −1 and k = 2
  // the text ends in "(−1)^2 = 1".
  if (k == 1) return symbol + " = " + value_text(value);
  const std::string e = "^" + std::to_string(k);
  const int power = value < 0 && k % 2 == 1 ? -1 : 1;
  return symbol + e + " = " + (value < 0 ? "(−1)" : "1") + e + " = " + value_text(power);
}

// The steps as rows "= ±(a/n)" with the rule that gives each, laid out in two columns; each
// number as shown() writes it in digits columns (0: whole), so that a row of huge numbers stays
// readable.
class SymbolText : public arithmp::SymbolSteps {
 public:
  // A is turned to text here, before any step changes it. mpz_fdiv_ui rounds down, so the residue
  // modulo 8 lies in 0 … 7 for a negative A too: −5 gives 3.
  SymbolText(const arithmp::Int& a, const arithmp::Int& n, std::size_t digits)
      : digits_(digits),
        a_(signed_shown(a, digits)),
        n_(shown(n, digits)),
        first_(symbol_text(a_, n_)),
        a_given_(a_),
        a_mod_8_(mpz_fdiv_ui(a.get_mpz_t(), 8)),
        magnitude_(shown(abs(a), digits)) {}

  // N = 2^v · m, and m << v gives N back for the text. For A = 3 and N = 20, v = 2 and m = 5:
  // (3/2) = −1 because 3 ≡ 3 (mod 8), its square is 1, and (3/5) is left.
  void on_even_modulus(unsigned long v, const arithmp::Int& m, int two, int sign) override {
    const std::string a2 = symbol_text(a_given_, "2");
    std::string rule = "facteur 2 de N : " + text(m << v) + " = 2" +
                       (v == 1 ? "" : "^" + std::to_string(v)) + " · " + text(m);
    // An even A makes the whole symbol 0, so there is no symbol left to write and n_ is not
    // updated.
    if (two == 0) {
      row("0", rule + ", et " + a2 + " = 0 car A est pair");
      return;
    }
    rule += ", " + power_text(a2, static_cast<unsigned>(v), two) + " car " + a_given_ + " ≡ " +
            std::to_string(a_mod_8_) + " (mod 8)";
    // expression() reads a_ and n_, so each handler updates them before it adds its row.
    n_ = text(m);
    row(expression(sign), rule);
  }
  // Takes the minus sign out of A: (−1/n) is 1 for n ≡ 1 (mod 4) and −1 for n ≡ 3. From (−5/7), 7
  // ≡ 3 (mod 4) gives −(5/7).
  void on_negative(const arithmp::Int& n, int minus_one, int sign) override {
    a_ = magnitude_;
    row(expression(sign), "signe : " + symbol_text("−1", text(n)) + " = " + value_text(minus_one) +
                              " car " + text(n) + " ≡ " + std::to_string(mod(n, 4)) + " (mod 4)");
  }
  void on_reduced(const arithmp::Int& a, const arithmp::Int& n, const arithmp::Int& r,
                  int sign) override {
    a_ = text(r);
    row(expression(sign), "réduction : " + text(a) + " ≡ " + a_ + " (mod " + text(n) + ")");
  }
  // a = 2^k · b, and (2/n) is 1 for n ≡ ±1 (mod 8), −1 for n ≡ ±3. From (12/29), 12 = 2^2 · 3 and
  // 29 ≡ 5 (mod 8), so (−1)^2 = 1 leaves the sign alone and (3/29) remains.
  void on_factor_two(const arithmp::Int& a, unsigned long k, const arithmp::Int& b,
                     const arithmp::Int& n, int two, int sign) override {
    a_ = text(b);
    const std::string power = k == 1 ? "" : "^" + std::to_string(k);
    const std::string rule = "facteur 2 : " + text(a) + " = 2" + power + " · " + a_ + ", " +
                             power_text(symbol_text("2", text(n)), static_cast<unsigned>(k), two) +
                             " car " + text(n) + " ≡ " + std::to_string(mod(n, 8)) + " (mod 8)";
    row(expression(sign), rule);
  }
  // The two numbers change places, and the sign changes only when both are ≡ 3 (mod 4): (3/7)
  // becomes −(7/3).
  void on_reciprocity(const arithmp::Int& a, const arithmp::Int& n, int factor, int sign) override {
    a_ = text(n);
    n_ = text(a);
    std::string rule = "réciprocité : ";
    if (factor < 0)
      rule += text(a) + " ≡ " + text(n) + " ≡ 3 (mod 4), le signe change";
    else
      rule += text(mod(a, 4) == 1 ? a : n) + " ≡ 1 (mod 4)";
    row(expression(sign), rule);
  }
  // value is the symbol of (A/N) itself, sign included, while the rule speaks of the last symbol
  // alone. After a row −(1/5) the last row is therefore −1, with the rule "(1/5) = 1".
  void on_end(const arithmp::Int& /*a*/, const arithmp::Int& n, int value) override {
    // Straight from (A/N), the value needs no rule of its own.
    const std::string last = rows_.empty() ? "" : symbol_text(a_, text(n));
    if (value == 0)
      row("0", last.empty() ? last : last + " = 0 : " + text(n) + " divise A et N");
    else
      row(value_text(value), last.empty() ? last : last + " = 1");
  }

  // "(a/n)" or "−(a/n)" for the symbol left to compute.
  std::string expression(int sign) const { return (sign < 0 ? "−" : "") + symbol_text(a_, n_); }

  // "(A/N) = expr   rule", the next rows under the "="; a wide (A/N) stands on its own line,
  // the rows under it.
  void write(console::Writer& out) const {
    // Widths are taken by columns() and not by size(), because "−" takes several bytes in UTF-8
    // but one place on the line. The widest left side gets three spaces before its rule, the
    // others as many more as they are shorter.
    std::size_t width = 0;
    for (const auto& [left, rule] : rows_) width = std::max(width, columns(left));
    const bool alone = columns(first_) > 24;
    if (alone) out << "  " << first_ << '\n';
    // Later rows are indented by the width of (A/N), which puts their "=" under the first one:
    // five spaces more for (3/5). When the symbol stands alone, one space is enough.
    const std::size_t indent = alone ? 1 : columns(first_);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const auto& [left, rule] = rows_[i];
      out << "  " << (i == 0 && !alone ? first_ : std::string(indent, ' ')) << " = " << left;
      if (!rule.empty()) out << std::string(width - columns(left) + 3, ' ') << rule;
      out << '\n';
    }
  }

 private:
  std::string text(const arithmp::Int& v) const { return shown(v, digits_); }
  // The remainder is in 0 … m − 1 whatever the sign of v; m must not be 0.
  static unsigned long mod(const arithmp::Int& v, unsigned long m) {
    return mpz_fdiv_ui(v.get_mpz_t(), m);
  }
  void row(std::string left, std::string rule) {
    rows_.emplace_back(std::move(left), std::move(rule));
  }

  // Members are initialized in the order of their declaration: first_ is built from a_ and n_, and
  // a_given_ copies a_, so those two must stay declared before them.
  std::size_t digits_;
  std::string a_;        // the numerator of the symbol left
  std::string n_;        // its denominator
  std::string first_;    // (A/N) as given
  std::string a_given_;  // A as given, with its sign
  // Kept because on_even_modulus is not given A, whose residue modulo 8 decides (A/2).
  unsigned long a_mod_8_;
  std::string magnitude_;  // |A|
  std::vector<std::pair<std::string, std::string>> rows_;
};

// The 64-bit walk's steps handed to the text, which takes them at any size.
class NarrowSteps : public arith64::SymbolSteps {
 public:
  explicit NarrowSteps(arithmp::SymbolSteps& to) : to_(to) {}
  void on_even_modulus(unsigned v, u64 m, int two, int sign) override {
    to_.on_even_modulus(v, arithmp::from_u64(m), two, sign);
  }
  void on_negative(u64 n, int minus_one, int sign) override {
    to_.on_negative(arithmp::from_u64(n), minus_one, sign);
  }
  void on_reduced(u64 a, u64 n, u64 r, int sign) override {
    to_.on_reduced(arithmp::from_u64(a), arithmp::from_u64(n), arithmp::from_u64(r), sign);
  }
  void on_factor_two(u64 a, unsigned k, u64 b, u64 n, int two, int sign) override {
    to_.on_factor_two(arithmp::from_u64(a), k, arithmp::from_u64(b), arithmp::from_u64(n), two,
                      sign);
  }
  void on_reciprocity(u64 a, u64 n, int factor, int sign) override {
    to_.on_reciprocity(arithmp::from_u64(a), arithmp::from_u64(n), factor, sign);
  }
  void on_end(u64 a, u64 n, int value) override {
    to_.on_end(arithmp::from_u64(a), arithmp::from_u64(n), value);
  }

 private:
  // Held by reference, so the receiver must outlive this adapter. The Int values passed on are
  // temporaries that end with each call; SymbolText keeps only strings made from them.
  arithmp::SymbolSteps& to_;
};

void write_quiet(Session& s, const Result& r) {
  // A plain ASCII "-1", as the command's help promises, and not the "−" that value_text writes.
  s.out << (r.symbol < 0 ? "-1" : std::to_string(r.symbol));
  s.end_result(r.check.ok);
}

// {"commande": "jacobi", "a", "n", "symbole", "temoins": [{"p", "e", "symbole"}]}: the symbol
// at each prime of N.
void write_json(Session& s, const Query& q, const Result& r) {
  json::Line o("jacobi");
  // The sign and the magnitude go in separately: −1 becomes true and 1.
  const auto symbol = [&o](int v) { o.signed_integer(v < 0, static_cast<u64>(v < 0 ? -v : v)); };
  o.key("a").signed_integer(q.a.negative, q.a.magnitude).key("n").integer(q.n).key("symbole");
  symbol(r.symbol);
  o.key("temoins").begin_array();
  for (const SymbolCheck::Prime& p : r.check.primes) {
    o.begin_object().key("p").integer(p.pp.p).key("e").integer(u64{p.pp.e}).key("symbole");
    symbol(p.symbol);
    o.end_object();
  }
  o.end_array().write(s, r.check.ok);
}

// Writes one line for each prime of N, then the product. For A = 3 and N = 20 = 2^2 · 5: (3/2) =
// −1 by 3 mod 8, and 3^2 = 9 ≡ 4 ≡ −1 (mod 5) gives (3/5) = −1. The last line then reads (3/2)^2 ·
// (3/5) = (−1)^2 · (−1) = −1.
void write_check(console::Writer& out, const Query& q, const SymbolCheck& c) {
  const std::string a = signed_text(q.a.negative, q.a.magnitude);
  if (q.n == 1) {
    out << "  N = 1 n'a aucun facteur premier : (A/1) = 1.\n";
    return;
  }
  // For an odd prime N the single line of Euler's criterion is the whole check, so both the
  // factorization and the product are left out.
  const bool prime = odd_prime(q);
  if (!prime) {
    out << "  " << q.n << " = ";
    write_factorization(out, q.fn);
    out << '\n';
  }
  std::string product, values;
  for (const SymbolCheck::Prime& p : c.primes) {
    const std::string symbol = symbol_text(a, p.pp.p);
    out << "  " << symbol << " : ";
    // Euler's criterion needs an odd prime; for 2 the residue is the one modulo 8.
    if (p.pp.p == 2) {
      out << a << " ≡ " << p.residue << " (mod 8)";
    } else {
      // The congruence is left out when A is already its own residue. A = −5 at p = 7 does get it:
      // −5 ≡ 2 (mod 7).
      if (!(p.residue == q.a.magnitude && !q.a.negative))
        out << a << " ≡ " << p.residue << " (mod " << p.pp.p << "), ";
      out << p.residue << "^((" << p.pp.p << " − 1)/2) = " << p.residue << '^' << (p.pp.p - 1) / 2
          << " ≡ " << p.power;
      if (p.power == p.pp.p - 1) out << " ≡ −1";
      out << " (mod " << p.pp.p << ')';
    }
    out << " : " << value_text(p.symbol) << '\n';
    const std::string power = p.pp.e == 1 ? "" : "^" + std::to_string(p.pp.e);
    product += (product.empty() ? "" : " · ") + symbol + power;
    // The parentheses make an exponent apply to −1 and not to 1 alone.
    values +=
        (values.empty() ? "" : " · ") + (p.symbol < 0 ? "(−1)" : value_text(p.symbol)) + power;
  }
  if (!prime)
    out << "  " << symbol_text(a, q.n) << " = " << product << " = " << values << " = "
        << value_text(c.value) << '\n';
}

void explain(Session& s, const Query& q) {
  console::Writer& out = s.out;
  const std::string a = signed_text(q.a.negative, q.a.magnitude);
  const std::string name = kind(q);
  std::string title = name;
  // Each name that kind() returns starts with a one-byte "s", so replacing one char is enough; an
  // accented initial would need more. name itself stays in lower case for the last line.
  title[0] = 'S';
  out << title << ' ' << symbol_text(a, q.n) << "\n\n";
  // What the symbol says for this N, wrapped as a paragraph.
  const std::string n = std::to_string(q.n);
  std::string about;
  if (odd_prime(q)) {
    about = n + " est premier : (A/" + n + ") vaut 1 quand A est un carré non nul modulo " + n +
            ", −1 quand il n'en est pas un, 0 quand " + n + " divise A.";
  } else if (q.n == 1) {
    about = "N = 1 : (A/1) = 1 pour tout A.";
  } else if (q.n % 2 == 1) {
    std::string factors;
    for (const arith64::PrimePower& pp : q.fn)
      factors += (factors.empty() ? "" : " · ") + std::to_string(pp.p) +
                 (pp.e == 1 ? "" : "^" + std::to_string(pp.e));
    about = "N est impair et composé : " + n + " = " + factors + ", et (A/" + n +
            ") est le produit des symboles de Legendre de ses facteurs ; il ne dit pas à lui "
            "seul si A est un carré.";
  } else {
    about =
        "N est pair : le symbole de Kronecker étend celui de Jacobi par (A/2) = 0 pour A pair, 1 "
        "pour A ≡ ±1 (mod 8), −1 pour A ≡ ±3 (mod 8).";
  }
  out << about << '\n';

  SymbolText steps(q.a_big, q.n_big, 0);
  NarrowSteps narrow(steps);
  // The walk fills steps through narrow during this call, so steps.write() has to come after it.
  const Result r = solve(q, &narrow);
  out << "\nPar la réciprocité quadratique, une règle à chaque étape :\n";
  steps.write(out);

  out << '\n'
      << (odd_prime(q) ? "Vérification par le critère d'Euler, une puissance calculée à part :"
                       : "Vérification par les facteurs premiers de N, chacun par le critère "
                         "d'Euler (une puissance calculée à part) ou, pour 2, par A mod 8 :")
      << '\n';
  write_check(out, q, r.check);
  out << '\n' << name << ' ' << symbol_text(a, q.n) << " : " << value_text(r.symbol);
  s.end_result(r.check.ok);
}

// The explained text past 64 bits: the same walk and the same rows, each number cut to half
// of the width; the check by Euler's criterion when N is prime (proved or probable), else by the
// second computation.
void explain_wide(Session& s, const Query& q) {
  console::Writer& out = s.out;
  // A width of 0 gives 0 digits, which shown() takes as no cut at all.
  const std::size_t digits = s.width / 2;
  const std::string a = signed_shown(q.a_big, digits), n = shown(q.n_big, digits);
  const bool even = mpz_even_p(q.n_big.get_mpz_t()) != 0;
  // An even N is named without a primality proof, which can be costly at this size. A probable
  // prime is treated as a prime below, with its doubt stated in the text.
  const arithmp::Primality primality =
      even ? arithmp::Primality::composite : arithmp::prove_prime(q.n_big).status;
  const bool prime = primality != arithmp::Primality::composite;
  const std::string name = even    ? "symbole de Kronecker"
                           : prime ? "symbole de Legendre"
                                   : "symbole de Jacobi";
  std::string title = name;
  title[0] = 'S';
  out << title << ' ' << symbol_text(a, n) << "\n\n";
  if (prime)
    out << n
        << (primality == arithmp::Primality::proved
                ? " est premier"
                : " est probablement premier (BPSW ; au-delà de 2^64, ce n'est pas une preuve)")
        << " : (A/" << n << ") vaut 1 quand A est un carré non nul modulo " << n
        << ", −1 quand il n'en est pas un, 0 quand " << n << " divise A.\n";
  else if (!even)
    out << "N est impair et composé : (A/" << n
        << ") est le produit des symboles de Legendre de ses facteurs premiers ; il ne dit pas à "
           "lui seul si A est un carré.\n";
  else
    out << "N est pair : le symbole de Kronecker étend celui de Jacobi par (A/2) = 0 pour A "
           "pair, 1 pour A ≡ ±1 (mod 8), −1 pour A ≡ ±3 (mod 8).\n";

  SymbolText steps(q.a_big, q.n_big, digits);
  // Not const: for a prime N, other and ok are replaced below by the outcome of Euler's criterion.
  WideResult r = solve_wide(q, &steps);
  out << "\nPar la réciprocité quadratique, une règle à chaque étape :\n";
  steps.write(out);
  out << '\n';
  if (prime) {
    // Euler's criterion: A^((p − 1)/2) ≡ (A/p) (mod p) for a prime p.
    arithmp::Int residue, power;
    // mpz_mod gives a residue in 0 … N − 1 for a negative A too.
    mpz_mod(residue.get_mpz_t(), q.a_big.get_mpz_t(), q.n_big.get_mpz_t());
    // prime implies that N is odd here, so the division by 2 is exact.
    const arithmp::Int half = (q.n_big - 1) / 2;
    mpz_powm(power.get_mpz_t(), residue.get_mpz_t(), half.get_mpz_t(), q.n_big.get_mpz_t());
    const bool minus_one = power == q.n_big - 1;
    // With A ≡ 3 and N = 7, 3^3 = 27 ≡ 6 = N − 1 gives −1; with A ≡ 2, 2^3 = 8 ≡ 1 gives 1. For a
    // prime N no other nonzero power can occur, so 2 makes the comparison with the symbol fail.
    r.other = power == 0 ? 0 : power == 1 ? 1 : minus_one ? -1 : 2;  // 2: N is not prime
    r.ok = r.symbol == r.other;
    const std::string symbol = symbol_text(a, n);
    out << "Vérification par le critère d'Euler, une puissance calculée à part :\n  " << symbol
        << " : ";
    if (residue != q.a_big) out << a << " ≡ " << shown(residue, digits) << " (mod " << n << "), ";
    out << shown(residue, digits) << "^((" << n << " − 1)/2) ≡ "
        << (minus_one ? std::string("−1") : shown(power, digits)) << " (mod " << n << ')';
    out << " : " << (r.other == 2 ? std::string("ni 0, ni 1, ni −1") : value_text(r.other)) << '\n';
  } else {
    out << "Vérification par un second calcul, indépendant des étapes ci-dessus (l'algorithme "
           "binaire des entiers multi-précision) :\n  "
        << symbol_text(a, n) << " = " << value_text(r.other) << '\n';
  }
  // The closing line writes A and N whole, even when the text above has cut them.
  out << '\n'
      << name << ' ' << symbol_text(signed_shown(q.a_big, 0), arithmp::decimal(q.n_big)) << " : "
      << value_text(r.symbol);
  s.end_result(r.ok);
}

// {"commande": "jacobi", "a", "n", "symbole", "temoins": []}: past 64 bits the check is the
// second computation, with no witness of its own.
void write_json_wide(Session& s, const Query& q, const WideResult& r) {
  json::Line o("jacobi");
  o.key("a").integer(q.a_big).key("n").integer(q.n_big).key("symbole");
  o.signed_integer(r.symbol < 0, static_cast<u64>(r.symbol < 0 ? -r.symbol : r.symbol));
  // The empty array keeps the same keys as the 64-bit output, so a reader of the JSON meets one
  // shape.
  o.key("temoins").begin_array().end_array().write(s, r.ok);
}

// wide is settled first because the 64-bit fields mean nothing on that path. On both paths JSON
// takes precedence over the short form, and only the explained text asks for the steps.
void jacobi_query(Session& s, const Numbers& args) {
  const Query q = read_query(args);
  if (q.wide) {
    if (s.json) {
      write_json_wide(s, q, solve_wide(q, nullptr));
    } else if (s.quiet) {
      const WideResult r = solve_wide(q, nullptr);
      s.out << (r.symbol < 0 ? "-1" : std::to_string(r.symbol));
      s.end_result(r.ok);
    } else {
      explain_wide(s, q);
    }
    return;
  }
  if (s.json)
    write_json(s, q, solve(q, nullptr));
  else if (s.quiet)
    write_quiet(s, solve(q, nullptr));
  else
    explain(s, q);
}

}  // namespace

// read_query takes A from args[0] and N from args[1], the order in which the two arguments are
// declared here; a change to one needs the same change to the other.
void add_jacobi_command(CLI::App& app, Session& session) {
  add_command(app, session,
              {"jacobi",
               "Le symbole (A/N) par la réciprocité quadratique, chaque règle nommée : de Legendre "
               "quand N est un premier impair, de Jacobi quand N est impair, de Kronecker quand N "
               "est pair.",
               {{"A",
                 "un entier de signe quelconque, de toute taille : -5, -2^61, ou après -- : "
                 "-(2^127-1)"},
                {"N", "1 ≤ N < 10^100000"}},
               jacobi_query,
               true,
               "Forme courte (-q) : -1, 0 ou 1."});
}

}  // namespace explorer
