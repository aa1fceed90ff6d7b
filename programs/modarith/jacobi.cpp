// modarith jacobi A N: the Kronecker symbol (A/N) by quadratic reciprocity, each rule named; the
// Legendre symbol for an odd prime N, the Jacobi symbol for an odd N.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "arith64/factor.hpp"
#include "arith64/prime.hpp"
#include "arith64/symbol.hpp"
#include "checks.hpp"
#include "explorer.hpp"
#include "json.hpp"
#include "text.hpp"

namespace explorer {
namespace {

struct Query {
  SignedValue a;
  u64 n = 1;
  Factorization fn;
};

Query read_query(const Numbers& args) {
  Query q;
  q.n = number(args[1], "N", 1, max_u64);
  q.a = signed_number(args[0], "A");
  q.fn = arith64::factor(q.n);
  return q;
}

struct Result {
  int symbol = 0;
  SymbolCheck check;
};

Result solve(const Query& q, arith64::SymbolSteps* steps) {
  Result r;
  r.symbol = arith64::kronecker(q.a.negative, q.a.magnitude, q.n, steps);
  r.check = check_symbol(q.a, q.n, q.fn, r.symbol);
  return r;
}

std::string signed_text(bool negative, u64 magnitude) {
  return (negative ? "−" : "") + std::to_string(magnitude);
}

std::string value_text(int value) {
  return value < 0 ? "−1" : std::to_string(value);
}

// "(a/n)"
std::string symbol_text(const std::string& a, u64 n) {
  return "(" + a + "/" + std::to_string(n) + ")";
}

bool odd_prime(const Query& q) {
  return q.n % 2 == 1 && q.fn.size() == 1 && q.fn[0].e == 1;
}

// What a course calls (A/N) for this N.
std::string kind(const Query& q) {
  if (q.n % 2 == 0) return "symbole de Kronecker";
  return odd_prime(q) ? "symbole de Legendre" : "symbole de Jacobi";
}

// "(2/29) = −1", or with k > 1 "(2/29)^3 = (−1)^3 = −1".
std::string power_text(const std::string& symbol, unsigned k, int value) {
  if (k == 1) return symbol + " = " + value_text(value);
  const std::string e = "^" + std::to_string(k);
  const int power = value < 0 && k % 2 == 1 ? -1 : 1;
  return symbol + e + " = " + (value < 0 ? "(−1)" : "1") + e + " = " + value_text(power);
}

// The steps as rows "= ±(a/n)" with the rule that gives each, laid out in two columns.
class SymbolText : public arith64::SymbolSteps {
 public:
  explicit SymbolText(const Query& q)
      : a_(signed_text(q.a.negative, q.a.magnitude)),
        n_(q.n),
        first_(symbol_text(a_, q.n)),
        a_given_(a_),
        negative_(q.a.negative),
        magnitude_(q.a.magnitude) {}

  void on_even_modulus(unsigned v, u64 m, int two, int sign) override {
    const std::string a2 = symbol_text(a_given_, 2);
    const u64 n = m << v;
    std::string rule = "facteur 2 de N : " + std::to_string(n) + " = 2" +
                       (v == 1 ? "" : "^" + std::to_string(v)) + " · " + std::to_string(m);
    if (two == 0) {
      row("0", rule + ", et " + a2 + " = 0 car A est pair");
      return;
    }
    const u64 r = magnitude_ % 8 == 0 || !negative_ ? magnitude_ % 8 : 8 - magnitude_ % 8;
    rule +=
        ", " + power_text(a2, v, two) + " car " + a_given_ + " ≡ " + std::to_string(r) + " (mod 8)";
    n_ = m;
    row(expression(sign), rule);
  }
  void on_negative(u64 n, int minus_one, int sign) override {
    a_ = std::to_string(magnitude_);
    row(expression(sign), "signe : " + symbol_text("−1", n) + " = " + value_text(minus_one) +
                              " car " + std::to_string(n) + " ≡ " + std::to_string(n % 4) +
                              " (mod 4)");
  }
  void on_reduced(u64 a, u64 n, u64 r, int sign) override {
    a_ = std::to_string(r);
    row(expression(sign),
        "réduction : " + std::to_string(a) + " ≡ " + a_ + " (mod " + std::to_string(n) + ")");
  }
  void on_factor_two(u64 a, unsigned k, u64 b, u64 n, int two, int sign) override {
    a_ = std::to_string(b);
    const std::string power = k == 1 ? "" : "^" + std::to_string(k);
    const std::string rule = "facteur 2 : " + std::to_string(a) + " = 2" + power + " · " + a_ +
                             ", " + power_text(symbol_text("2", n), k, two) + " car " +
                             std::to_string(n) + " ≡ " + std::to_string(n % 8) + " (mod 8)";
    row(expression(sign), rule);
  }
  void on_reciprocity(u64 a, u64 n, int factor, int sign) override {
    a_ = std::to_string(n);
    n_ = a;
    std::string rule = "réciprocité : ";
    if (factor < 0)
      rule += std::to_string(a) + " ≡ " + std::to_string(n) + " ≡ 3 (mod 4), le signe change";
    else
      rule += std::to_string(a % 4 == 1 ? a : n) + " ≡ 1 (mod 4)";
    row(expression(sign), rule);
  }
  void on_end(u64 /*a*/, u64 n, int value) override {
    // Straight from (A/N), the value needs no rule of its own.
    const std::string last = rows_.empty() ? "" : symbol_text(a_, n);
    if (value == 0)
      row("0", last.empty() ? last : last + " = 0 : " + std::to_string(n) + " divise A et N");
    else
      row(value_text(value), last.empty() ? last : last + " = 1");
  }

  // "(a/n)" or "−(a/n)" for the symbol left to compute.
  std::string expression(int sign) const { return (sign < 0 ? "−" : "") + symbol_text(a_, n_); }

  // "(A/N) = expr   rule", the next rows under the "="; a wide (A/N) stands on its own line,
  // the rows under it.
  void write(console::Writer& out) const {
    std::size_t width = 0;
    for (const auto& [left, rule] : rows_) width = std::max(width, columns(left));
    const bool alone = columns(first_) > 24;
    if (alone) out << "  " << first_ << '\n';
    const std::size_t indent = alone ? 1 : columns(first_);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const auto& [left, rule] = rows_[i];
      out << "  " << (i == 0 && !alone ? first_ : std::string(indent, ' ')) << " = " << left;
      if (!rule.empty()) out << std::string(width - columns(left) + 3, ' ') << rule;
      out << '\n';
    }
  }

 private:
  void row(std::string left, std::string rule) {
    rows_.emplace_back(std::move(left), std::move(rule));
  }

  std::string a_;        // the numerator of the symbol left
  u64 n_;                // its denominator
  std::string first_;    // (A/N) as given
  std::string a_given_;  // A as given, with its sign
  bool negative_;
  u64 magnitude_;
  std::vector<std::pair<std::string, std::string>> rows_;
};

void write_quiet(Session& s, const Result& r) {
  s.out << (r.symbol < 0 ? "-1" : std::to_string(r.symbol));
  s.end_result(r.check.ok);
}

// {"commande": "jacobi", "a", "n", "symbole", "temoins": [{"p", "e", "symbole"}]}: the symbol
// at each prime of N.
void write_json(Session& s, const Query& q, const Result& r) {
  json::Line o("jacobi");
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

void write_check(console::Writer& out, const Query& q, const SymbolCheck& c) {
  const std::string a = signed_text(q.a.negative, q.a.magnitude);
  if (q.n == 1) {
    out << "  N = 1 n'a aucun facteur premier : (A/1) = 1.\n";
    return;
  }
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
    if (p.pp.p == 2) {
      out << a << " ≡ " << p.residue << " (mod 8)";
    } else {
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

  SymbolText steps(q);
  const Result r = solve(q, &steps);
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

void jacobi_query(Session& s, const Numbers& args) {
  const Query q = read_query(args);
  if (s.json)
    write_json(s, q, solve(q, nullptr));
  else if (s.quiet)
    write_quiet(s, solve(q, nullptr));
  else
    explain(s, q);
}

}  // namespace

void add_jacobi_command(CLI::App& app, Session& session) {
  add_command(
      app, session,
      {"jacobi",
       "Le symbole (A/N) par la réciprocité quadratique, chaque règle nommée : de Legendre "
       "quand N est un premier impair, de Jacobi quand N est impair, de Kronecker quand N "
       "est pair.",
       {{"A", "un entier de signe quelconque, |A| < 2^64 : -5, -2^61, ou après -- : -(2^61-1)"},
        {"N", "1 ≤ N < 2^64"}},
       jacobi_query,
       true,
       "Forme courte (-q) : -1, 0 ou 1."});
}

}  // namespace explorer
