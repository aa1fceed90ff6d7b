// modarith factor N: the factorisation of N and how it was found.
#include "arith64/factor.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>

#include "arith64/prime.hpp"
#include "arithmp/factor.hpp"
#include "certificate_text.hpp"
#include "checks.hpp"
#include "explorer.hpp"
#include "json.hpp"
#include "progress.hpp"
#include "text.hpp"

namespace explorer {
namespace {

// These phrases follow "trouvé par" in a sentence, hence the lower case and the article. The final
// "?" is reached only by a value outside the three enumerators.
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

  // The primes reported here go into said_, so that on_prime() stays silent when one of them comes
  // back later. The bound and the primes are printed first, then what is left of n.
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
    // A cofactor of 1 means that n is used up, and a cofactor equal to n that no prime was taken
    // out. For n = 1 both tests would hold, but explain() answers that case before any step is
    // reported.
    if (cofactor == 1)
      out_ << " ; il ne reste rien à factoriser.\n";
    else if (cofactor == n)
      out_ << " ; " << n << " reste à factoriser.\n";
    else
      out_ << " ; il reste " << cofactor << " à factoriser.\n";
  }

  // A perfect power is shown as d^k and returns early; the other methods are shown as a product of
  // two factors, with the work they took when the count is not 0.
  void on_split(u64 m, u64 d, arith64::SplitMethod method, u64 iterations) override {
    out_ << m << " est composé : ";
    if (method == arith64::SplitMethod::perfect_power) {
      // The exponent is not passed in, so it is counted by multiplying by d until m is reached:
      // for m = 343 and d = 7, power goes through 7, 49 and 343, and k ends at 3.
      unsigned k = 0;
      // 128 bits are needed. Before each product, power is below m and so below 2^64, and d is
      // too, so the result fits. The test d > 1 in the loop stops a d of 0 or 1 from running for
      // ever.
      u128 power = 1;
      while (power < m && d > 1) power *= d, ++k;
      out_ << m << " = " << d << '^' << k << ", trouvé par " << method_name(method) << ".\n";
      return;
    }
    // d divides m, so m / d is the exact other factor; neither of the two is claimed to be prime
    // here.
    out_ << m << " = " << d << " · " << m / d << ", trouvé par " << method_name(method);
    // Rho counts the steps of its walk, ECM the curves it tried.
    if (iterations > 0 && method == arith64::SplitMethod::ecm)
      out_ << ", avec " << iterations << (iterations == 1 ? " courbe" : " courbes");
    else if (iterations > 0)
      out_ << ", en " << iterations << (iterations == 1 ? " itération" : " itérations");
    out_ << ".\n";
  }

  // The flag chooses the reason given for primality: no divisor up to the square root, or the BPSW
  // test. A linear search of said_ is enough, since a number below 2^64 has at most 15 distinct
  // primes.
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
  // Primes already printed by the trial division line, which on_prime() must not announce twice.
  std::vector<u64> said_;
};

// ok starts false, so a result counts as proved only once the check has been run and has passed.
struct Result {
  Factorization f;
  bool ok = false;  // f proved
};

// The steps are reported while factor() runs, so a text observer has printed its lines before the
// check begins. The check reads only n and the factors, not the steps.
Result solve(u64 n, arith64::FactorSteps* steps) {
  Result r;
  r.f = arith64::factor(n, steps);
  r.ok = check_factorization(n, r.f);
  return r;
}

// The quiet answer. For a prime N, factor() would prove it prime and check_factorization() would
// prove it again, the same deterministic test on the same number, which can only agree with
// itself; here the test runs once. The answer N then passes the check by construction (its
// product is N), and is wrong only if the test is, which the second run could never have shown.
// Any other N goes through the factoriser, told that N is composite so that it does not test
// N again, and the whole check: the product, and each prime tested apart from the factoriser's
// own steps.
void write_quiet(Session& s, u64 n) {
  if (arith64::is_prime(n)) {
    s.out << n;
    s.end_result(true);
    return;
  }
  // 1 is neither prime nor composite: it must not reach factor_composite(), which is told that its
  // argument is composite. It gets the empty factorisation, whose product is 1.
  const Factorization f = n == 1 ? Factorization{} : arith64::factor_composite(n);
  // The space replaces the usual separator, so 360 comes out as "2^3 3^2 5". The factors are
  // written before they are checked; the verdict follows through end_result().
  write_factorization(s.out, f, " ");
  s.end_result(check_factorization(n, f));
}

// How each prime was found: by trial division, by the last split of a cofactor it divided, or
// as the prime cofactor that trial division left.
class FactorMethods : public arith64::FactorSteps {
 public:
  // Only the primes matter here, not their exponents: method() looks up p alone.
  void on_trial_division(u64, u64, const Factorization& found, u64) override {
    for (const arith64::PrimePower& pp : found) trial_.push_back(pp.p);
  }
  // The whole number m is kept rather than the factor d, because method() needs to know which
  // primes were still inside it when it was split. The order of the calls is kept too.
  void on_split(u64 m, u64, arith64::SplitMethod method, u64) override {
    splits_.push_back({m, method});
  }
  // To be called once the factorisation is over, since a later split can change the answer. Trial
  // division is looked up first, then the splits.
  std::string method(u64 p) const {
    if (std::find(trial_.begin(), trial_.end(), p) != trial_.end()) return "division";
    // Going backwards finds the split that finally set p apart. If rho splits p·q·r into p·q and
    // r, and ECM then splits p·q, the search gives "ecm" for p and q; r does not divide p·q, so it
    // falls back to the first split and gives "rho".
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
    // No split contained p: it is the prime that trial division left over, which may be N itself.
    return "reste";
  }

 private:
  std::vector<u64> trial_;
  std::vector<std::pair<u64, arith64::SplitMethod>> splits_;
};

// {"commande": "factor", "n", "facteurs": [{"p", "e", "methode"}]}
void write_json(Session& s, u64 n) {
  // The observer must be filled by solve() before the loop below asks it for the method of each
  // prime.
  FactorMethods methods;
  const Result r = solve(n, &methods);
  json::Line o("factor");
  o.key("n").integer(n).key("facteurs").begin_array();
  for (const arith64::PrimePower& pp : r.f) {
    // The braces widen the exponent to u64 and would not compile if the conversion could lose a
    // value.
    o.begin_object().key("p").integer(pp.p).key("e").integer(u64{pp.e});
    o.key("methode").text(methods.method(pp.p)).end_object();
  }
  o.end_array().write(s, r.ok);
}

// The order of the output follows the work: the heading, the steps as solve() reports them, the
// check spelt out, then the conclusion. The last line is left without a newline in each branch
// before end_result().
void explain(Session& s, u64 n) {
  console::Writer& out = s.out;
  out << "Factorisation de N = " << n << "\n\n";
  // Answered apart, since there are no steps to tell. The empty factorisation still goes through
  // the check, with a product of 1.
  if (n == 1) {
    out << "1 n'a aucun facteur premier : sa factorisation est le produit vide.\n\n1 = 1";
    s.end_result(check_factorization(n, {}));
    return;
  }
  FactorText steps(out);
  const Result r = solve(n, &steps);
  const Factorization& f = r.f;

  out << "\nVérification, indépendante du calcul :\n  ";
  // A single prime with exponent 1. This selects both the shorter check and the wording of the
  // conclusion.
  const bool prime = f.size() == 1 && f[0].e == 1;
  // For a prime, the product is N itself: only its primality is left to check.
  if (!prime) {
    // The product is worked out again for display. The loop stops once it passes n, so before each
    // multiplication it is at most n, below 2^64, and one more 64-bit prime cannot overflow 128
    // bits. A product that passes n is shown with "≠ N".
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
  // The verdict is the one from check_factorization() inside solve(), not the product displayed
  // above.
  s.end_result(r.ok);
}

// N >= 2^64: the multi-precision pipeline.

struct Limits {
  unsigned threads = 0;   // 0: every core allowed
  double time_limit = 0;  // seconds, 0 for none
};

// An exponent of 1 is left out: 3 with e = 2 gives "3^2", with e = 1 just "3". The width applies
// to the base alone, so the exponent is not shortened.
std::string power_text(const arithmp::Int& p, unsigned e, std::size_t width) {
  return e == 1 ? shown(p, width) : shown(p, width) + "^" + std::to_string(e);
}

// "p^e · q · C^e", each number shown to fit width (0: whole).
std::string parts_text(const arithmp::Factorization& f, std::size_t width,
                       std::string_view sep = " · ") {
  // Both loops add to the same string, and its being empty marks the first item, so the separator
  // also falls between the last prime and the first composite: 3^2 and a composite C give "3^2 ·
  // C". With no parts at all the result is "1", the empty product.
  std::string t;
  for (const arithmp::PrimeFactor& pp : f.primes)
    t += (t.empty() ? "" : std::string(sep)) + power_text(pp.p, pp.e, width);
  for (const arithmp::CompositeFactor& c : f.composites)
    t += (t.empty() ? "" : std::string(sep)) + power_text(c.m, c.e, width);
  return t.empty() ? "1" : t;
}

// Worded to follow "trouvé par" in the line for a successful attempt. Perfect powers have no
// entry, as on_perfect_power() writes its own sentence.
const char* big_method_name(arithmp::Method method) {
  switch (method) {
    case arithmp::Method::rho:
      return "la méthode rho de Pollard, variante de Brent";
    case arithmp::Method::pm1:
      return "la méthode p − 1 de Pollard";
    case arithmp::Method::ecm:
      return "la méthode des courbes elliptiques (ECM)";
    case arithmp::Method::siqs:
      return "le crible quadratique auto-initialisant (SIQS)";
  }
  return "?";
}

// The method at the head of a line that says it found nothing.
const char* attempt_name(arithmp::Method method) {
  switch (method) {
    case arithmp::Method::rho:
      return "Méthode rho de Pollard (variante de Brent)";
    case arithmp::Method::pm1:
      return "Méthode p − 1 de Pollard";
    case arithmp::Method::ecm:
      return "Courbes elliptiques (ECM)";
    case arithmp::Method::siqs:
      return "Crible quadratique (SIQS)";
  }
  return "?";
}

// value with digits after the decimal comma, as French writes it.
std::string decimal_comma(double value, int digits) {
  char buffer[48];
  // snprintf() bounds the write to the buffer and ends it with a zero, so a very large value would
  // be cut short rather than overrun.
  std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
  std::string text = buffer;
  const std::size_t point = text.find('.');
  // With digits = 0 there is no point to replace, hence the test. Otherwise 12.34 with one digit
  // becomes "12.3", then "12,3".
  if (point != std::string::npos) text[point] = ',';
  return text;
}

std::string seconds_text(double seconds) {
  return decimal_comma(seconds, seconds < 10 ? 3 : 1) + " s";
}

// The time limit as the option reads it: "0.5", "30".
std::string limit_text(double seconds) {
  char buffer[32];
  // %g drops trailing zeros and keeps the point, so the value matches what is typed after
  // --time-limit, unlike the times written with a comma elsewhere.
  std::snprintf(buffer, sizeof buffer, "%g", seconds);
  return buffer;
}

// The sieve's progress on standard error, when it is a terminal: relations found of those needed.
class SiqsProgress : public arithmp::SiqsSteps {
 public:
  explicit SiqsProgress(console::Writer& err) : err_(err) {}

  // Full relations and cycles both count towards the number needed, so the line advances by their
  // sum.
  void progress(std::size_t full, std::size_t cycles, std::size_t needed) override {
    // The line is created at the first report, when the total is first known. Later calls reuse it
    // with that same total until more_relations() drops it.
    if (!line_)
      line_ =
          std::make_unique<Progress>(err_, stderr_is_terminal(), needed, "relations", "SIQS : ");
    line_->update(full + cycles);
  }
  void sieved(const arithmp::SiqsSieveCounts&) override {
    // The sieve may end without having reported any progress, and then there is no line to finish.
    if (line_) line_->finish();
  }
  // Dropping the line makes the next progress() build a new one, with the new total.
  void more_relations(std::size_t) override { line_.reset(); }

 private:
  console::Writer& err_;
  std::unique_ptr<Progress> line_;
};

// The certificate of each prime above 2^64 that was proved, for the check; and the sieve's
// progress line, for the short forms.
class CertificateKeeper : public arithmp::FactorSteps {
 public:
  explicit CertificateKeeper(console::Writer& err) : progress_(err) {}
  // The pointer leads to a member, so the keeper must outlive the factorisation that uses it.
  arithmp::SiqsSteps* siqs_steps() override { return &progress_; }
  // Primes that fit 64 bits are left out because check_big() tests them directly. A class that
  // overrides this must still call it, or check_big() finds no certificate for a proved prime and
  // the result fails. If a prime is reported twice, emplace() keeps the first certificate.
  void on_prime(const arithmp::Int& p, const arithmp::PrimalityProof& proof) override {
    if (proof.status == arithmp::Primality::proved && !arithmp::fits_u64(p))
      certificates_.emplace(p, proof.certificate);
  }
  // p's certificate, or null.
  const arithmp::Certificate* certificate(const arithmp::Int& p) const {
    // The address handed out stays valid while the keeper lives and the entry is not erased: a
    // std::map does not move its elements when others are added.
    const auto it = certificates_.find(p);
    return it == certificates_.end() ? nullptr : &it->second;
  }

 private:
  std::map<arithmp::Int, arithmp::Certificate> certificates_;
  SiqsProgress progress_;
};

// The sieve's steps, as it reports them, and its progress.
class SiqsText : public SiqsProgress {
 public:
  // Progress goes to standard error through the base class, and the sentences to the session's
  // output.
  explicit SiqsText(Session& s) : SiqsProgress(s.err), s_(s) {}

  // The number of polynomials per A is 2^(a_primes − 1): 10 primes give 512. With no primes the
  // shift is held at 0 and the text says 1, since a shift by −1 would be undefined.
  void parameters(const arithmp::SiqsParameters& p) override {
    console::Writer& out = s_.out;
    out << "Crible quadratique auto-initialisant (SIQS) : k·n avec le multiplicateur k = "
        << p.multiplier << " (" << p.bits << " bits) ; base de " << p.factor_base
        << " nombres premiers, jusqu'à " << p.largest_prime << " ; chaque polynôme criblé sur −"
        << p.sieve_half_width << " ≤ x < " << p.sieve_half_width << ", par blocs de "
        << p.block_bytes << " octets ; A produit de " << p.a_primes << " premiers, soit "
        << (u64{1} << (p.a_primes > 0 ? p.a_primes - 1 : 0)) << " polynômes par A ; premiers < "
        << p.small_prime_limit << " non criblés ; un grand premier < " << p.large_prime_bound;
    // A bound of 0 means that relations with two large primes are not in use, and the clause is
    // left out.
    if (p.double_large_bound > 0) out << " ou deux de produit < " << p.double_large_bound;
    out << " ; seuil " << decimal_comma(p.threshold_bits, 1) << " bits ; " << p.relations_needed
        << " relations voulues.\n";
  }

  void sieved(const arithmp::SiqsSieveCounts& c) override {
    // The base class finishes the progress line first, so that the summary does not land in the
    // middle of it on a terminal.
    SiqsProgress::sieved(c);
    s_.out << "Crible : " << c.polynomials << " polynômes (" << c.a_values << " valeurs de A), "
           << c.full << " relations complètes, " << c.partial << " partielles (dont "
           << c.double_partial << " à deux grands premiers), " << c.cycles
           << " cycles qui les combinent (dont " << c.long_cycles << " de trois ou plus), en "
           << seconds_text(c.seconds) << ".\n";
  }

  void matrix(const arithmp::SiqsMatrix& m) override {
    s_.out << "Matrice sur GF(2) : " << m.rows << " × " << m.columns
           << ", réduite par l'élimination structurée à " << m.reduced_rows << " × "
           << m.reduced_columns << " ; " << m.dependencies << " dépendances, en "
           << seconds_text(m.seconds) << ".\n";
  }

  // split tells whether the last dependency tried gave a factor; if not, the sentence says that
  // none of them did.
  void square_root(std::size_t tried, bool split, double seconds) override {
    s_.out << "Racines carrées : " << tried
           << (tried == 1 ? " dépendance essayée" : " dépendances essayées")
           << (split ? ", la dernière donne un facteur par le pgcd"
                     : ", aucune ne scinde le nombre")
           << ", en " << seconds_text(seconds) << ".\n";
  }

  void more_relations(std::size_t needed) override {
    // The old progress line is dropped first, so that the resumed sieve counts towards the new
    // total.
    SiqsProgress::more_relations(needed);
    s_.out << "Le crible reprend, jusqu'à " << needed << " relations.\n";
  }

 private:
  Session& s_;
};

// Each step of the factorisation beyond 2^64, as it happens.
class BigFactorText : public CertificateKeeper {
 public:
  BigFactorText(Session& s, double time_limit)
      : CertificateKeeper(s.err), out_(s.out), width_(s.width), time_limit_(time_limit), siqs_(s) {}

  // Here too the primes are remembered, so that on_prime() does not repeat them.
  void on_trial_division(const arithmp::Int& n, u64 bound,
                         const std::vector<arithmp::PrimeFactor>& found,
                         const arithmp::Int& cofactor) override {
    out_ << "Division par les nombres premiers p < " << bound << " : ";
    if (found.empty()) {
      out_ << "aucun facteur";
    } else {
      // The primes are put into a factorisation with no composites, so that parts_text() can
      // format them.
      arithmp::Factorization f;
      f.primes = found;
      out_ << parts_text(f, width_) << " (chaque facteur trouvé ainsi est premier)";
      for (const arithmp::PrimeFactor& pp : found) said_.push_back(pp.p);
    }
    if (cofactor == 1)
      out_ << " ; il ne reste rien à factoriser.\n";
    else if (cofactor == n)
      out_ << " ; " << shown(n, width_) << " reste à factoriser.\n";
    else
      out_ << " ; il reste " << shown(cofactor, width_) << " à factoriser.\n";
  }

  // Handles a part below 2^64, factored by the 64-bit code. Its primes are recorded first, so a
  // later on_prime() for one of them prints nothing. The numbers are written whole, as they have
  // at most 20 digits.
  void on_small(const arithmp::Int& m, const std::vector<arithmp::PrimeFactor>& f) override {
    for (const arithmp::PrimeFactor& pp : f) said_.push_back(pp.p);
    if (f.size() == 1 && f[0].e == 1) {
      out_ << arithmp::decimal(m)
           << " est premier (test BPSW : pseudo-premier fort en base 2 et pseudo-premier de "
              "Lucas fort ; ce test n'a aucune exception sous 2^64).\n";
      return;
    }
    arithmp::Factorization parts;
    parts.primes = f;
    out_ << arithmp::decimal(m) << " < 2^64 : " << arithmp::decimal(m) << " = "
         << parts_text(parts, 0)
         << ", par la factorisation des entiers de 64 bits (chaque facteur prouvé premier).\n";
  }

  void on_perfect_power(const arithmp::Int& m, const arithmp::Int& root, unsigned k) override {
    out_ << shown(m, width_) << " est composé : " << shown(m, width_) << " = "
         << shown(root, width_) << '^' << k
         << ", trouvé par la recherche des puissances parfaites.\n";
  }

  // Called for failures as well as successes: the first half tells what was tried in vain, the
  // second which factor was found and with what effort.
  void on_attempt(const arithmp::Attempt& a) override {
    // A d of 0 marks an attempt that found nothing. It must be dealt with before the division a.m
    // / a.d further down.
    if (a.d == 0) {
      out_ << attempt_name(a.method) << " sur " << shown(a.m, width_) << " : ";
      switch (a.method) {
        case arithmp::Method::rho:
          out_ << "aucun facteur en " << a.iterations << " itérations.\n";
          break;
        case arithmp::Method::pm1:
          out_ << "aucun facteur (B1 = " << a.b1 << ", B2 = " << a.b2 << ").\n";
          break;
        case arithmp::Method::ecm:
          out_ << a.curves << (a.curves == 1 ? " courbe" : " courbes") << " à B1 = " << a.b1
               << ", B2 = " << a.b2 << ", aucun facteur.\n";
          break;
        case arithmp::Method::siqs:
          out_ << "aucun facteur.\n";
          break;
      }
      return;
    }
    const std::string m = shown(a.m, width_);
    // The quotient is wrapped in Int because GMP's C++ operators return an unevaluated expression;
    // the conversion computes it before shown() gets it.
    out_ << m << " est composé : " << m << " = " << shown(a.d, width_) << " · "
         << shown(arithmp::Int(a.m / a.d), width_) << ", trouvé par " << big_method_name(a.method);
    switch (a.method) {
      case arithmp::Method::rho:
        out_ << ", en " << a.iterations << (a.iterations == 1 ? " itération" : " itérations");
        break;
      case arithmp::Method::pm1:
        out_ << " (B1 = " << a.b1 << ", B2 = " << a.b2 << "), à l'étape " << a.stage;
        break;
      case arithmp::Method::ecm:
        out_ << ", avec " << a.curves << (a.curves == 1 ? " courbe" : " courbes")
             << " à B1 = " << a.b1 << ", B2 = " << a.b2 << " ; la courbe de σ = " << a.sigma
             << " l'a trouvé à l'étape " << a.stage;
        break;
      case arithmp::Method::siqs:
        out_ << ", en " << seconds_text(a.seconds);
        break;
    }
    out_ << ".\n";
  }

  void on_prime(const arithmp::Int& p, const arithmp::PrimalityProof& proof) override {
    // The certificate is kept before the early return below, so that what is printed has no
    // bearing on what check_big() can verify.
    CertificateKeeper::on_prime(p, proof);
    if (std::find(said_.begin(), said_.end(), p) != said_.end()) return;
    write_primality(out_, p, proof, width_);
  }

  // Replaces the silent observer of CertificateKeeper with the one that writes sentences; SiqsText
  // draws the progress line as well.
  arithmp::SiqsSteps* siqs_steps() override { return &siqs_; }

  // Explains why a composite part was given up: the time ran out, or the methods reached their own
  // bounds. The stored limit serves only this message.
  void on_composite(const arithmp::Int& m, unsigned, arithmp::Left why) override {
    out_ << shown(m, width_) << " est composé et reste non factorisé : ";
    if (why == arithmp::Left::time_limit)
      out_ << "la limite de temps (--time-limit " << limit_text(time_limit_) << ") est atteinte.\n";
    else
      out_ << "chaque méthode a atteint ses bornes pour sa taille (voir --time-limit).\n";
  }

 private:
  console::Writer& out_;
  std::size_t width_;
  double time_limit_;
  std::vector<arithmp::Int> said_;
  SiqsText siqs_;
};

// How each prime beyond the 64-bit path was found, for --json.
class BigFactorMethods : public CertificateKeeper {
 public:
  using CertificateKeeper::CertificateKeeper;
  void on_trial_division(const arithmp::Int&, u64, const std::vector<arithmp::PrimeFactor>& found,
                         const arithmp::Int&) override {
    for (const arithmp::PrimeFactor& pp : found) trial_.push_back(pp.p);
  }
  // A prime part below 2^64 keeps the method that found it.
  void on_small(const arithmp::Int& m, const std::vector<arithmp::PrimeFactor>& f) override {
    // A prime m adds no entry, so method() falls back to the split that produced it. f must not be
    // empty, since f[0] is read when there are fewer than two primes.
    if (f.size() > 1 || f[0].e > 1) splits_.push_back({m, "64bits"});
  }
  void on_perfect_power(const arithmp::Int& m, const arithmp::Int&, unsigned) override {
    splits_.push_back({m, "puissance"});
  }
  void on_attempt(const arithmp::Attempt& a) override {
    // Failed attempts are skipped; otherwise the last method to fail on a number would be credited
    // with its primes.
    if (a.d == 0) return;
    // Indexed by the value of the enumerator, so the order of these names must follow that of
    // arithmp::Method.
    static const char* const names[] = {"rho", "p-1", "ecm", "siqs"};
    splits_.push_back({a.m, names[static_cast<int>(a.method)]});
  }
  std::string method(const arithmp::Int& p) const {
    if (std::find(trial_.begin(), trial_.end(), p) != trial_.end()) return "division";
    // As for 64-bit numbers, the last recorded number that p divides names the method. Perfect
    // powers and 64-bit parts are in the same list, so they take their place in that order.
    for (auto it = splits_.rbegin(); it != splits_.rend(); ++it)
      if (it->first % p == 0) return it->second;
    return "reste";
  }

 private:
  std::vector<arithmp::Int> trial_;
  std::vector<std::pair<arithmp::Int, std::string>> splits_;
};

struct BigResult {
  arithmp::Factorization f;
  bool ok = false;  // the check below passed
};

// The check, apart from the pipeline: primes in increasing order, the composites after them,
// exponents >= 1, the exact product equal to n; each prime below 2^64 by the deterministic
// test, each proved one above by its certificate checked again (an APR-CL node by its parameters
// and BPSW, not by a second run of the same test), each probable one by BPSW again; each
// composite part failing BPSW.
bool check_big(const arithmp::Int& n, const arithmp::Factorization& f,
               const CertificateKeeper& proofs) {
  // product starts at 1, so an empty factorisation matches n = 1 and nothing else. previous starts
  // at 0, which lets any positive first prime through. t is scratch space for the powers.
  arithmp::Int product = 1, previous = 0, t;
  for (const arithmp::PrimeFactor& pp : f.primes) {
    // The strict order also refuses duplicates: 2 listed twice fails here, where 2^2 as one entry
    // passes.
    if (pp.p <= previous || pp.e == 0 || pp.status == arithmp::Primality::composite) return false;
    // The size is tested first because to_u64() is meant for values that fit. For a proved prime,
    // the null test comes before the certificate is used, so a missing certificate fails the
    // check.
    const bool prime = arithmp::fits_u64(pp.p) ? arith64::is_prime(arithmp::to_u64(pp.p))
                       : pp.status == arithmp::Primality::proved
                           ? proofs.certificate(pp.p) != nullptr &&
                                 arithmp::check_certificate(pp.p, *proofs.certificate(pp.p),
                                                            arithmp::AprclCheck::parameters)
                           : arithmp::is_probable_prime(pp.p);
    if (!prime) return false;
    previous = pp.p;
    // mpz_pow_ui() computes the exact power, so the final comparison involves no rounding or
    // reduction.
    mpz_pow_ui(t.get_mpz_t(), pp.p.get_mpz_t(), pp.e);
    product *= t;
  }
  for (const arithmp::CompositeFactor& c : f.composites) {
    // 4 is the smallest composite, so anything below it is refused. A part that passes BPSW is
    // refused too, since it would then be a probable prime listed as composite.
    if (c.e == 0 || c.m < 4 || arithmp::is_probable_prime(c.m)) return false;
    mpz_pow_ui(t.get_mpz_t(), c.m.get_mpz_t(), c.e);
    product *= t;
  }
  return product == n;
}

// steps has two roles: it listens while factor() runs, then gives check_big() the certificates it
// collected. Both must therefore use the same object.
BigResult solve_big(const arithmp::Int& n, const Limits& limits, CertificateKeeper& steps) {
  arithmp::FactorOptions o;
  o.threads = limits.threads == 0 ? available_threads() : limits.threads;
  o.time_limit = limits.time_limit;
  BigResult r;
  r.f = arithmp::factor(n, o, &steps);
  r.ok = check_big(n, r.f, steps);
  return r;
}

// Two separate signals: an incomplete factorisation can still pass the check, because its
// composite parts were verified as such. The incomplete exit code is raised after the verdict is
// given.
void end_big(Session& s, const BigResult& r) {
  s.end_result(r.ok);
  if (!r.f.complete()) s.raise(exit_incomplete);
}

// "p^e p(probable) C:m^e": the primes, a probable one marked, then the composite parts.
void write_big_quiet(Session& s, const BigResult& r) {
  std::string line;
  for (const arithmp::PrimeFactor& pp : r.f.primes) {
    if (!line.empty()) line += ' ';
    // A width of 0 writes the numbers whole, whatever the session's display width.
    line += power_text(pp.p, pp.e, 0);
    // The mark comes after the exponent, as in "p^e(probable)".
    if (pp.status == arithmp::Primality::probable) line += "(probable)";
  }
  for (const arithmp::CompositeFactor& c : r.f.composites)
    line += (line.empty() ? "C:" : " C:") + power_text(c.m, c.e, 0);
  s.out << line;
  end_big(s, r);
}

// {"commande": "factor", "n", "facteurs": [{"p", "e", "methode", "statut"}],
//  "composites": [{"m", "e"}], "complet"}
void write_big_json(Session& s, const arithmp::Int& n, const Limits& limits) {
  BigFactorMethods methods(s.err);
  const BigResult r = solve_big(n, limits, methods);
  json::Line o("factor");
  o.key("n").integer(n).key("facteurs").begin_array();
  for (const arithmp::PrimeFactor& pp : r.f.primes) {
    o.begin_object().key("p").integer(pp.p).key("e").integer(u64{pp.e});
    o.key("methode").text(methods.method(pp.p));
    o.key("statut").text(pp.status == arithmp::Primality::proved ? "premier" : "probable");
    o.end_object();
  }
  o.end_array().key("composites").begin_array();
  for (const arithmp::CompositeFactor& c : r.f.composites)
    o.begin_object().key("m").integer(c.m).key("e").integer(u64{c.e}).end_object();
  o.end_array().key("complet").boolean(r.f.complete());
  o.write(s, r.ok);
  // write() has already been given r.ok, so only the incomplete status is left to raise, as
  // end_big() does for the other two forms.
  if (!r.f.complete()) s.raise(exit_incomplete);
}

// Follows the same order as explain(), but with up to three groups of primes and possibly
// composite parts. Numbers are fitted to the session's width in the steps and the check; the
// conclusion prints them whole.
void explain_big(Session& s, const arithmp::Int& n, const Limits& limits) {
  console::Writer& out = s.out;
  out << "Factorisation de N = " << shown(n, s.width) << "\n\n";
  BigFactorText steps(s, limits.time_limit);
  const BigResult r = solve_big(n, limits, steps);
  const arithmp::Factorization& f = r.f;
  // prime and whole are the two cases where the product would merely read N = N, so the product
  // line is skipped for both.
  const bool prime = f.primes.size() == 1 && f.primes[0].e == 1 && f.composites.empty();
  // One composite part, N itself: no factor was found.
  const bool whole = f.primes.empty() && f.composites.size() == 1 && f.composites[0].e == 1;

  out << "\nVérification, indépendante du calcul :\n  ";
  if (!prime && !whole) {
    const arithmp::Int product = arithmp::product(f);
    out << parts_text(f, s.width) << " = " << shown(product, s.width)
        << (product == n ? " = N (produit exact)\n" : " ≠ N\n");
  }
  // The primes grouped by what proves them: the 64-bit test, a certificate, or BPSW alone.
  const char* const reasons[] = {
      "(test de primalité déterministe pour tout nombre inférieur à 2^64)", "(certificat vérifié)",
      "(BPSW)"};
  // One pass per group, so the primes come out by kind of proof and, within a group, in the order
  // of f.primes. A prime below 2^64 belongs to group 0 whatever its status.
  for (int group = 0; group < 3; ++group) {
    std::string list;
    std::size_t count = 0;
    for (const arithmp::PrimeFactor& pp : f.primes) {
      const int g = arithmp::fits_u64(pp.p) ? 0 : pp.status == arithmp::Primality::proved ? 1 : 2;
      if (g != group) continue;
      // count is tested before it is incremented, so no comma precedes the first prime. Its final
      // value chooses between singular and plural below.
      list += (count++ == 0 ? "" : ", ") + shown(pp.p, s.width);
    }
    if (count == 0) continue;
    // The heading already ends with two spaces. A lone prime continues that line and needs no
    // indent, while after the product line, which ends in a newline, each line needs its own.
    out << (prime ? "" : "  ") << list << " : "
        << (group == 2 ? (count == 1 ? "probablement premier " : "chacun probablement premier ")
                       : (count == 1 ? "premier " : "chacun premier "))
        << reasons[group] << '\n';
  }
  for (const arithmp::CompositeFactor& c : f.composites)
    out << (whole ? "" : "  ") << shown(c.m, s.width) << " : composé (échoue au test BPSW)\n";
  out << '\n';
  if (prime) {
    out << arithmp::decimal(n)
        << (f.primes[0].status == arithmp::Primality::proved ? " est premier"
                                                             : " est probablement premier (BPSW)");
  } else if (whole) {
    // N was not split at all, so the sentence says that it is composite instead of writing N = N.
    out << arithmp::decimal(n) << " est composé, sans facteur trouvé (factorisation incomplète)";
  } else {
    out << arithmp::decimal(n) << " = " << parts_text(f, 0);
    if (!f.complete()) out << " (factorisation incomplète)";
  }
  end_big(s, r);
}

void factor_query(Session& s, const Numbers& args, const Limits& limits) {
  // Read once: below 2^64 the 64-bit path, with number()'s messages (N = 0) as they were.
  const ParsedNumber parsed = parse_number(args[0]);
  // The limits are not passed on in this branch: threads and time limit concern only the numbers
  // beyond 2^64.
  if (parsed.ok && !parsed.wide && parsed.value <= max_u64) {
    // A value of 0 goes through big_number() with its lower bound of 1, rather than being cast and
    // factored.
    const u64 n = parsed.value >= 1 ? static_cast<u64>(parsed.value)
                                    : arithmp::to_u64(big_number(args[0], "N", 1));
    if (s.json)
      write_json(s, n);
    else if (s.quiet)
      write_quiet(s, n);
    else
      explain(s, n);
    return;
  }
  // Text that did not parse arrives here as well as large numbers, so big_number() has to deal
  // with both.
  const arithmp::Int big = big_number(args[0], "N", 1);
  if (s.json)
    write_big_json(s, big, limits);
  else if (s.quiet) {
    // Even the short form needs a keeper: check_big() takes the certificates from it. It also
    // shows the sieve's progress on standard error, apart from the result line.
    CertificateKeeper proofs(s.err);
    write_big_quiet(s, solve_big(big, limits, proofs));
  } else
    explain_big(s, big, limits);
}

}  // namespace

void add_factor_command(CLI::App& app, Session& session) {
  // The options write into this object when the command line is parsed, after this function has
  // returned. The callback's copy of the shared pointer keeps it alive until then, and reads the
  // final values through it.
  auto limits = std::make_shared<Limits>();
  CLI::App* command = add_command(
      app, session,
      {"factor",
       "La factorisation de N en nombres premiers, et comment elle a été trouvée.",
       {{"N", "l'entier à factoriser, N ≥ 1, de toute taille"}},
       [limits](Session& s, const Numbers& args) { factor_query(s, args, *limits); },
       true,
       "Forme courte (-q) : les facteurs premiers par ordre croissant, p ou p^e, séparés "
       "par une espace (360 donne « 2^3 3^2 5 », 1 donne « 1 »). Au-delà de 2^64, un facteur "
       "seulement probablement premier (BPSW, sans preuve) est suivi de « (probable) » "
       "(« p(probable) », « p^e(probable) »), et une partie composée que les limites n'ont pas "
       "permis de factoriser s'écrit « C:m » ou « C:m^e », après les premiers ; la factorisation "
       "est alors incomplète et le code de sortie 5. En JSON, chaque facteur a son « statut » "
       "(« premier » ou « probable »), et « composites » et « complet » disent ce qui reste. "
       "Au-delà de 2^64 : division par les premiers p < 2^16, puissances parfaites, rho de "
       "Pollard, p − 1, courbes elliptiques, puis crible quadratique jusqu'à 110 chiffres."});
  add_threads_option(*command, limits->threads);
  // The option is bound to the field itself, so its default is the field's initial 0, no limit.
  // The range check refuses negative values and those above 1e9; its description is emptied so
  // that the range does not appear in the help.
  command
      ->add_option("--time-limit", limits->time_limit,
                   "la durée permise au-delà de 2^64, en secondes (par défaut 0 : aucune limite ; "
                   "sans limite, pour un nombre trop grand pour le crible, les courbes elliptiques "
                   "s'arrêtent à B1 = 50000, à B1 = 11000 au-delà de 1024 bits, et il n'y en a "
                   "aucune au-delà de 4096 bits)")
      ->check(CLI::Range(0.0, 1e9).description(""))
      ->type_name("SECONDES");
}

}  // namespace explorer
