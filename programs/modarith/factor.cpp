// modarith factor N: the factorisation of N and how it was found.
#include "arith64/factor.hpp"

#include <algorithm>

#include "checks.hpp"
#include "explorer.hpp"
#include "json.hpp"
#include "text.hpp"

namespace explorer {
namespace {

const char* method_name(arith64::SplitMethod method) {
  switch (method) {
    case arith64::SplitMethod::pollard_brent:
      return "la méthode rho de Pollard, variante de Brent";
    case arith64::SplitMethod::ecm:
      return "la méthode des courbes elliptiques (ECM)";
    case arith64::SplitMethod::perfect_power:
      return "la recherche des puissances parfaites";
  }
  return "?";
}

// Each step of the factorisation, as it happens.
class FactorText : public arith64::FactorSteps {
 public:
  explicit FactorText(console::Writer& out) : out_(out) {}

  void on_trial_division(u64 n, u64 bound, const Factorization& found, u64 cofactor) override {
    bound_ = bound;
    for (const arith64::PrimePower& pp : found) said_.push_back(pp.p);
    out_ << "Division par les nombres premiers p < " << bound
         << ", arrêtée dès que p² dépasse ce qui reste à factoriser : ";
    if (found.empty()) {
      out_ << "aucun facteur";
    } else {
      write_factorization(out_, found);
      out_ << " (chaque facteur trouvé ainsi est premier)";
    }
    if (cofactor == 1)
      out_ << " ; il ne reste rien à factoriser.\n";
    else if (cofactor == n)
      out_ << " ; " << n << " reste à factoriser.\n";
    else
      out_ << " ; il reste " << cofactor << " à factoriser.\n";
  }

  void on_split(u64 m, u64 d, arith64::SplitMethod method, u64 iterations) override {
    out_ << m << " est composé : ";
    if (method == arith64::SplitMethod::perfect_power) {
      unsigned k = 0;
      u128 power = 1;
      while (power < m && d > 1) power *= d, ++k;
      out_ << m << " = " << d << '^' << k << ", trouvé par " << method_name(method) << ".\n";
      return;
    }
    out_ << m << " = " << d << " · " << m / d << ", trouvé par " << method_name(method);
    // Rho counts the steps of its walk, ECM the curves it tried.
    if (iterations > 0 && method == arith64::SplitMethod::ecm)
      out_ << ", avec " << iterations << (iterations == 1 ? " courbe" : " courbes");
    else if (iterations > 0)
      out_ << ", en " << iterations << (iterations == 1 ? " itération" : " itérations");
    out_ << ".\n";
  }

  void on_prime(u64 p, bool by_trial_division) override {
    for (u64 q : said_)
      if (q == p) return;  // said with the trial division
    out_ << p << " est premier";
    if (by_trial_division)
      out_ << " (la division n'a trouvé aucun diviseur premier inférieur ou égal à sa racine "
              "carrée).\n";
    else
      out_ << " (test BPSW : pseudo-premier fort en base 2 et pseudo-premier de Lucas fort ; ce "
              "test n'a aucune exception sous 2^64).\n";
  }

 private:
  console::Writer& out_;
  u64 bound_ = 0;
  std::vector<u64> said_;
};

struct Result {
  Factorization f;
  bool ok = false;  // f proved
};

Result solve(u64 n, arith64::FactorSteps* steps) {
  Result r;
  r.f = arith64::factor(n, steps);
  r.ok = check_factorization(n, r.f);
  return r;
}

void write_quiet(Session& s, const Result& r) {
  write_factorization(s.out, r.f, " ");
  s.end_result(r.ok);
}

// How each prime was found: by trial division, by the last split of a cofactor it divided, or
// as the prime cofactor that trial division left.
class FactorMethods : public arith64::FactorSteps {
 public:
  void on_trial_division(u64, u64, const Factorization& found, u64) override {
    for (const arith64::PrimePower& pp : found) trial_.push_back(pp.p);
  }
  void on_split(u64 m, u64, arith64::SplitMethod method, u64) override {
    splits_.push_back({m, method});
  }
  std::string method(u64 p) const {
    if (std::find(trial_.begin(), trial_.end(), p) != trial_.end()) return "division";
    for (auto it = splits_.rbegin(); it != splits_.rend(); ++it) {
      if (it->first % p != 0) continue;
      switch (it->second) {
        case arith64::SplitMethod::pollard_brent:
          return "rho";
        case arith64::SplitMethod::ecm:
          return "ecm";
        case arith64::SplitMethod::perfect_power:
          return "puissance";
      }
    }
    return "reste";
  }

 private:
  std::vector<u64> trial_;
  std::vector<std::pair<u64, arith64::SplitMethod>> splits_;
};

// {"commande": "factor", "n", "facteurs": [{"p", "e", "methode"}]}
void write_json(Session& s, u64 n) {
  FactorMethods methods;
  const Result r = solve(n, &methods);
  json::Line o("factor");
  o.key("n").integer(n).key("facteurs").begin_array();
  for (const arith64::PrimePower& pp : r.f) {
    o.begin_object().key("p").integer(pp.p).key("e").integer(u64{pp.e});
    o.key("methode").text(methods.method(pp.p)).end_object();
  }
  o.end_array().write(s, r.ok);
}

void explain(Session& s, u64 n) {
  console::Writer& out = s.out;
  out << "Factorisation de N = " << n << "\n\n";
  if (n == 1) {
    out << "1 n'a aucun facteur premier : sa factorisation est le produit vide.\n\n1 = 1";
    s.end_result(check_factorization(n, {}));
    return;
  }
  FactorText steps(out);
  const Result r = solve(n, &steps);
  const Factorization& f = r.f;

  out << "\nVérification, indépendante du calcul :\n  ";
  const bool prime = f.size() == 1 && f[0].e == 1;
  // For a prime, the product is N itself: only its primality is left to check.
  if (!prime) {
    u128 product = 1;
    for (const arith64::PrimePower& pp : f)
      for (unsigned i = 0; i < pp.e && product <= n; ++i) product *= pp.p;
    write_factorization(out, f);
    out << " = ";
    out.u128(product);
    out << (product == n ? " = N (produit exact, en 128 bits)\n  " : " ≠ N\n  ");
  }
  for (std::size_t i = 0; i < f.size(); ++i) out << (i == 0 ? "" : ", ") << f[i].p;
  out << (f.size() == 1 ? " : premier" : " : chacun premier")
      << " (test de primalité déterministe pour tout nombre inférieur à 2^64)\n\n";
  if (prime) {
    out << n << " est premier";
  } else {
    out << n << " = ";
    write_factorization(out, f);
  }
  s.end_result(r.ok);
}

void factor_query(Session& s, const Numbers& args) {
  const u64 n = number(args[0], "N", 1, max_u64);
  if (s.json)
    write_json(s, n);
  else if (s.quiet)
    write_quiet(s, solve(n, nullptr));
  else
    explain(s, n);
}

}  // namespace

void add_factor_command(CLI::App& app, Session& session) {
  add_command(app, session,
              {"factor",
               "La factorisation de N en nombres premiers, et comment elle a été trouvée.",
               {{"N", "l'entier à factoriser, 1 ≤ N < 2^64"}},
               factor_query,
               true,
               "Forme courte (-q) : les facteurs premiers par ordre croissant, p ou p^e, séparés "
               "par une espace (360 donne « 2^3 3^2 5 », 1 donne « 1 »)."});
}

}  // namespace explorer
