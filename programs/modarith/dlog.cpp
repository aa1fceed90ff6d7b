// modarith dlog G H N: the least x with G^x ≡ H (mod N), by Pohlig–Hellman, each step shown.
#include "arith64/dlog.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arith64/group.hpp"
#include "arithmp/dlog.hpp"
#include "explorer.hpp"
#include "group_mp.hpp"
#include "index_calculus_text.hpp"
#include "json.hpp"
#include "progress.hpp"
#include "roots_checks.hpp"
#include "text.hpp"

namespace explorer {

namespace {

// Filled by the option parser and read when the query runs. threads matters only to dlog_mp; the
// 64-bit path does not read it.
struct Options {
  u64 seed = 1;
  unsigned threads = 0;  // index calculus beyond 2^64; 0: every core
  std::string factors;
};

// Entries of a table or steps written out in full up to this many; beyond, the first ones.
constexpr std::size_t kShown = 24;

// "1,3·10^9"-like figures for step counts and times.
std::string approx(double x) {
  char text[32];
  // The logarithm is taken only from 10^6 up, so zero does not reach it. For 1300000000 its floor
  // is 9 and the mantissa 1.3, printed as 1,3·10^9.
  if (x < 1e6)
    std::snprintf(text, sizeof text, "%.0f", x);
  else
    std::snprintf(text, sizeof text, "%.1f·10^%d", x / std::pow(10.0, std::floor(std::log10(x))),
                  static_cast<int>(std::floor(std::log10(x))));
  std::string s = text;
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

std::string duration(double seconds) {
  // Each unit is kept until two of the next are reached, so a rounded figure does not fall to 0 or
  // 1 of a larger unit: 90 gives "90 s", 600 "10 min", 9000 "2,5 h" and 259200 "3 jours".
  char text[32];
  if (seconds < 120)
    std::snprintf(text, sizeof text, "%.0f s", seconds);
  else if (seconds < 7200)
    std::snprintf(text, sizeof text, "%.0f min", seconds / 60);
  else if (seconds < 172800)
    std::snprintf(text, sizeof text, "%.1f h", seconds / 3600);
  else
    std::snprintf(text, sizeof text, "%.0f jours", seconds / 86400);
  std::string s = text;
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

// How Pohlig–Hellman goes, before its first prime power.
constexpr std::string_view pohlig_hellman_intro =
    "Pohlig–Hellman : pour chaque q^e ‖ m, on calcule x mod q^e chiffre par chiffre en "
    "base q, puis le théorème chinois assemble ces restes. Soit e′ l'exposant de q "
    "dans λ (q^e′ ‖ λ) : avec c = λ/q^e′, premier à q, G^c et H^c gardent x mod q^e.\n"
    "Le chiffre i de x mod q^e est le d tel que γ^d ≡ δ, avec γ = G_q^(q^(e−1)), d'ordre "
    "q, et δ = (H_q · G_q^(−y))^(q^(e−1−i)), où y est la partie de x déjà trouvée "
    "(ses chiffres 0 … i−1).\n";

// Prints the solver's steps as they are reported. Some callbacks leave a line open or store a
// value for a later one, so the text depends on the order of the calls: the order of G before the
// prime powers, a table before its giant steps, a digit problem before its rejection.
class DlogText : public arith64::DlogSteps {
 public:
  DlogText(Session& s, u64 n, u64 seed)
      : out_(s.out), err_(s.err), n_(n), seed_(seed), ic_(index_calculus_text(s.out, &s.err)) {}

  void on_lambda(u64 lambda, const Factorization& fl) override {
    out_ << "λ(" << n_ << ") = ";
    write_factored(out_, lambda, fl);
    out_ << " : l'ordre de G divise λ ; pour chaque q^e ‖ λ, la partie G^(λ/q^e) est élevée à la "
            "puissance q jusqu'à valoir 1.\n";
  }
  void on_order(u64 order, const Factorization& f) override {
    // Kept because on_prime_power needs m for its first sentence and is not given it.
    m_ = order;
    out_ << "Ordre de G : m = ";
    write_factored(out_, order, f);
    out_ << '\n';
  }
  void on_h_outside(u64 value) override {
    out_ << "H^m ≡ " << value << " ≢ 1 : l'ordre de H ne divise pas celui de G, H n'est pas une "
         << "puissance de G.\n";
  }
  void on_prime_power(u64 q, unsigned e, u64 c, u64 g_q, u64 h_q) override {
    // The introduction belongs before the first prime power only. Its sentence H^m ≡ 1 is not
    // tested here: it relies on the solver reporting prime powers only once that has been
    // established.
    if (first_) {
      first_ = false;
      out_ << "H^" << m_ << " ≡ 1 : l'ordre de H divise m, H peut être une puissance de G.\n\n"
           << pohlig_hellman_intro;
    }
    const u64 qe = static_cast<u64>(arith64::product({{q, e}}));  // q^e | m < 2^64
    out_ << "\n  q^e = ";
    write_prime_power(out_, {q, e});
    out_ << " : c = " << c << ", G_q = G^c ≡ " << g_q << " (d'ordre " << qe << "), H_q = H^c ≡ "
         << h_q << '\n';
  }
  void on_digit_problem(u64 q, unsigned j, u64 gamma, u64 delta, u64 modulus) override {
    q_ = q;
    // Remembered for on_digit_rejected, which is told the failing value but not the modulus where
    // the digit was found.
    where_ = modulus;
    out_ << "    chiffre " << j << " : γ = " << gamma << " (d'ordre " << q << "), δ = " << delta
         << ", γ^d ≡ δ";
    // With δ equal to 1 or γ the digit is read off at once, so there is no search whose modulus
    // would need naming.
    if (modulus != n_ && delta != 1 && delta != gamma)
      out_ << ", résolu modulo " << modulus << ", un facteur de N où γ ≢ 1";
    out_ << '\n';
    if (delta == 1) out_ << "      δ ≡ 1 : d = 0\n";
    if (delta == gamma && delta != 1) out_ << "      δ ≡ γ : d = 1\n";
  }
  void on_digit_none(u64 q, unsigned j) override {
    // Giant steps printed without a match have left their line open; it is closed here, with the
    // total when only the first 24 were shown.
    if (giants_ > 0)
      out_ << (giants_ > kShown ? " … (" + std::to_string(giants_) + " pas)\n" : "\n");
    giants_ = 0;
    out_ << "    chiffre " << j << " : δ n'est pas une puissance de γ (d'ordre " << q
         << ") : H n'est pas une puissance de G.\n";
  }
  // A digit found modulo a factor of N satisfies γ^d ≡ δ there, which does not imply it modulo N.
  // This line shows the power that differs.
  void on_digit_rejected(u64, unsigned, u64 d, u64 value) override {
    out_ << "      d = " << d << " convient modulo " << where_ << ", mais modulo " << n_ << " : γ^"
         << d << " ≡ " << value << " ≢ δ\n";
  }
  void on_bsgs_table(u64 b, const std::vector<std::pair<u64, u64>>& sorted,
                     u64 giant_factor) override {
    out_ << "      pas de bébé-pas de géant, b = " << b << " : la table des (i, γ^i) triée par "
         << "valeur :\n       ";
    // The pairs are (value, exponent), sorted by value, but are printed exponent first to match
    // the heading (i, γ^i).
    for (std::size_t k = 0; k < sorted.size() && k < kShown; ++k)
      out_ << " (" << sorted[k].second << ' ' << sorted[k].first << ')';
    if (sorted.size() > kShown) out_ << " … (" << sorted.size() << " entrées)";
    out_ << "\n      γ^(−b) ≡ " << giant_factor << " ; pas de géant j : δ·γ^(−b·j) :\n       ";
    // The line is left open for on_giant_step to extend; on_bsgs_match or on_digit_none ends it.
    giants_ = 0;
  }
  void on_giant_step(u64, u64 y) override {
    if (giants_ < kShown) out_ << ' ' << y;
    // Counted past the display limit as well, since the closing text gives the total.
    ++giants_;
  }
  // The match says δ · γ^(−b·j) ≡ γ^i, hence d = i + b · j: with b = 5, i = 3 and j = 2, d = 13.
  void on_bsgs_match(u64 i, u64 j, u64 b, u64 d) override {
    if (giants_ > kShown) out_ << " … (" << giants_ << " pas)";
    giants_ = 0;
    out_ << "\n      le pas " << j << " est γ^" << i << " dans la table : d = " << i << " + " << b
         << "·" << j << " = " << d << '\n';
  }
  // The progress line of a rho walk of about expected steps, until the walks meet.
  void start_progress(double expected) {
    // Emplacing replaces the progress line of an earlier walk, if one is still there. DlogTextMp
    // calls this too, so that walks on large numbers use the same rho_.
    rho_.emplace(err_, stderr_is_terminal(), static_cast<std::uint64_t>(expected), "pas", "rho");
  }
  void on_rho_start(u64 q, unsigned walks, unsigned bits, double expected) override {
    start_progress(expected);
    // The expected count includes walks · 2^bits steps for reaching distinguished points, so
    // subtracting them leaves the √(πq/2) term: 4 walks at 10 bits account for 4096 steps.
    out_ << "      rho de Pollard : " << walks << " marches aléatoires γ^a·δ^b (graine " << seed_
         << "), points distingués à " << bits << " bits nuls, environ " << approx(expected)
         << " pas attendus (√(πq/2) ≈ "
         << approx(expected - walks * std::ldexp(1.0, static_cast<int>(bits))) << " pour q = " << q
         << ", plus " << walks << " · 2^" << bits << " pour atteindre les points distingués)\n";
  }
  void on_rho_estimate(double seconds, double) override {
    // A run this short needs no warning.
    if (seconds < 2) return;
    out_ << "      durée estimée : environ " << duration(seconds) << " (Ctrl-C l'interrompt)\n";
    // The progress line is hidden before the estimate is written, so that the two do not mix on a
    // terminal. The flush makes the estimate visible before the long wait and not after it.
    if (rho_) rho_->hide();
    out_.flush();
  }
  void on_rho_progress(u64 steps, u64, double) override {
    if (rho_) rho_->update(steps);
  }
  void on_rho_collision(u64 steps, u64 distinguished, bool useful) override {
    // Ends the progress line before the result is printed. rho_ is then empty, which is why
    // on_rho_progress tests it.
    rho_.reset();
    out_ << "      deux marches se rejoignent après " << approx(static_cast<double>(steps))
         << " pas (" << distinguished << " points distingués) : "
         << (useful ? "γ^a·δ^b ≡ γ^a'·δ^b', d = (a' − a)/(b − b') mod q\n"
                    : "b ≡ b', sans information ; on repart\n");
  }
  void on_rho_exponents(u64 a, u64 b, u64 a2, u64 b2) override {
    out_ << "        a = " << a << ", b = " << b << ", a' = " << a2 << ", b' = " << b2 << '\n';
  }
  void on_digit(u64, unsigned, u64 d, arith64::DlogMethod method) override {
    // The other methods have already shown d, in the table match or in the δ ≡ 1 and δ ≡ γ lines.
    if (method == arith64::DlogMethod::rho || method == arith64::DlogMethod::index_calculus)
      out_ << "      d = " << d << '\n';
  }
  void on_residue(u64 q, unsigned e, u64 residue) override {
    out_ << "    x ≡ " << residue << " (mod ";
    write_prime_power(out_, {q, e});
    out_ << ")\n";
  }
  void on_combined(u64 x, u64 order) override {
    out_ << "\nThéorème chinois : x ≡ " << x << " (mod " << order << ")\n";
  }
  // The pointer is lent: ic_ keeps ownership, so the solver must not use it after this object is
  // gone.
  arith64::IndexCalculusSteps* index_calculus_steps() override { return ic_.get(); }

 private:
  console::Writer& out_;
  console::Writer& err_;
  u64 n_;
  u64 seed_;
  std::unique_ptr<arith64::IndexCalculusSteps> ic_;
  u64 m_ = 0;  // the order of G, once reported
  bool first_ = true;
  std::optional<Progress> rho_;  // while a rho walk runs
  u64 q_ = 0;
  u64 where_ = 0;
  // Giant steps on the line now open; 0 when none is open.
  std::size_t giants_ = 0;
};

// One query, read and checked.
struct Query {
  // The given values are kept for titles, errors and JSON; the arithmetic uses g and h, reduced
  // modulo n.
  u64 n, g_given, h_given, g, h;
  Factorization fn;
};

Query read_query(const Numbers& args) {
  Query q;
  // N comes first because G and H are reduced modulo it just below.
  q.n = mp::modulus_below_64(args[2], "N");
  q.g_given = number(args[0], "G", 0, max_u64);
  q.h_given = number(args[1], "H", 0, max_u64);
  q.g = q.g_given % q.n;
  q.h = q.h_given % q.n;
  for (auto [value, name] : {std::pair{q.g_given, "G"}, std::pair{q.h_given, "H"}}) {
    // Reducing first does not change the gcd. G = 6 with N = 15 gives 3 and is refused; a multiple
    // of N reduces to 0, whose gcd with N is N itself, so it is refused as well.
    const u64 d = std::gcd(value % q.n, q.n);
    if (d != 1)
      throw InputError(std::string(name) + " = " + std::to_string(value) +
                       " n'est pas une unité modulo N = " + std::to_string(q.n) + " (pgcd(" +
                       std::to_string(value) + ", " + std::to_string(q.n) +
                       ") = " + std::to_string(d) + ") : le logarithme discret se prend dans U(N)");
  }
  // Factoring waits until both units are accepted, so a refused query does not pay for it.
  q.fn = arith64::factor(q.n);
  return q;
}

struct Result {
  arith64::DlogSolution solution;
  OrderCheck order;  // the order m of G, proved by its own powers: x < m makes x the least
  u64 power = 0;     // G^x with an x, else H^m
  NoneWitness none;  // with no x and H^m ≡ 1: the factors of N that rule x out
  bool ok = false;
};

// Runs the solver, then judges its answer from separate powers. For G = 3, H = 6, N = 7 the order
// is 6 and x = 3 passes, as 3^3 = 27 ≡ 6 and 3 < 6. steps may be null, for the short forms.
Result solve(const Query& q, const Options& options, arith64::DlogSteps* steps) {
  Result r;
  arith64::DlogOptions dlog_options;
  dlog_options.seed = options.seed;
  r.solution = arith64::solve_dlog(q.g, q.h, q.n, q.fn, dlog_options, steps);
  const u64 m = r.solution.order;
  // The factors of m come from a hint and may be wrong; check_order tests them, so a bad hint can
  // only make the result not ok.
  r.order = check_order(q.g, q.n, m, divisor_factorization(m, r.solution.order_factors));
  // A found x needs no factorisation of N: G^x ≡ H and x < ord(G), the order proved by its
  // powers. "None" is proved in N's factors, so they are checked then.
  if (const auto& x = r.solution.x) {
    r.power = plain_pow(q.g, *x, q.n);
    // Powers of G repeat with period m exactly, so the residues 0 … m − 1 hold one solution at
    // most: x < m is what makes it the least.
    r.ok = r.order.ok && r.power == q.h && *x < m;
  } else {
    // A power of G raised to m gives 1, so any other value rules x out. For G = 2, H = 3, N = 7: m
    // = 3 and 3^3 ≡ 6.
    r.power = plain_pow(q.h, m, q.n);
    r.ok = r.order.ok && check_factorization(q.n, q.fn) &&
           check_none(q.g, q.h, q.n, m, q.fn, options.seed, &r.none);
  }
  return r;
}

void write_quiet(Session& s, const Result& r) {
  if (r.solution.x)
    s.out << *r.solution.x;
  else
    s.out << "aucune";
  s.end_result(r.ok);
}

// "modulo p^k, G ≡ g et H ≡ h : x ≡ a (mod m)", what one factor of N says of x.
void write_factor_log(console::Writer& out, const NoneWitness::Log& log) {
  out << "modulo ";
  write_prime_power(out, log.factor);
  out << ", G ≡ " << log.g << " et H ≡ " << log.h << " : x ≡ " << log.x << " (mod " << log.m << ')';
}

// Why H^m ≡ 1 and still no x: the factor where H is outside ⟨G⟩, or two that contradict.
void write_none_witness(console::Writer& out, const NoneWitness& why) {
  // Two factors of N can each have a logarithm and still disagree. For G = 2, H = 11, N = 15:
  // modulo 3, x ≡ 1 (mod 2); modulo 5, x ≡ 0 (mod 4); the two contradict modulo gcd(2, 4) = 2.
  if (why.clash) {
    write_factor_log(out, why.first);
    out << " ; ";
    write_factor_log(out, why.second);
    out << " ; ces deux congruences se contredisent modulo pgcd(" << why.first.m << ", "
        << why.second.m << ") = " << std::gcd(why.first.m, why.second.m);
  } else if (why.outside) {
    // One factor is enough here: modulo 8 the powers of G = 3 are 1 and 3, so H = 5 is outside
    // although 5^2 ≡ 1.
    out << "modulo ";
    write_prime_power(out, why.first.factor);
    out << ", H ≡ " << why.first.h << " n'est pas dans le sous-groupe engendré par G ≡ "
        << why.first.g << " (d'ordre " << why.first.m << ')';
  } else {
    out << "recalculé dans chaque facteur p^k de N, H est hors du sous-groupe de G modulo "
           "l'un d'eux, ou ses logarithmes ne se combinent pas";
  }
}

// {"commande": "dlog", "g", "h", "n", "x" (null: none), "ordre": m, "puissance"}: G^x, or
// H^m when there is no x.
void write_json(Session& s, const Query& q, const Result& r) {
  json::Line o("dlog");
  // G and H are echoed as given, not reduced.
  o.key("g").integer(q.g_given).key("h").integer(q.h_given).key("n").integer(q.n).key("x");
  if (r.solution.x)
    o.integer(*r.solution.x);
  else
    o.null();
  o.key("ordre").integer(r.solution.order).key("puissance").integer(r.power).write(s, r.ok);
}

void explain(Session& s, const Query& q, const Options& options) {
  console::Writer& out = s.out;
  const u64 n = q.n, g = q.g, h = q.h;
  out << "Logarithme discret de H = " << q.h_given << " en base G = " << q.g_given
      << " modulo N = " << n << " : le plus petit x ≥ 0 tel que G^x ≡ H (mod N)\n\n";
  if (g != q.g_given) out << "G = " << q.g_given << " ≡ " << g << " (mod " << n << ")\n";
  if (h != q.h_given) out << "H = " << q.h_given << " ≡ " << h << " (mod " << n << ")\n";
  write_modulus_factorization(out, n, q.fn);
  // Handed to solve, which prints the derivation through it as it goes. What is written above must
  // therefore precede the call, and the verification must follow it.
  DlogText steps(s, n, options.seed);
  const Result r = solve(q, options, &steps);
  const u64 m = r.solution.order;
  out << "\nVérification, par des puissances calculées à part :\n  ";
  if (const auto& x = r.solution.x) {
    // The sign is chosen from the computed power, so a failed check shows up in the text as well
    // as in the final status.
    out << g << '^' << *x << " ≡ " << r.power << (r.power == h ? " ≡ H" : " ≢ H") << " (mod " << n
        << ")\n  ordre de G : " << g << '^' << m << " ≡ " << r.order.power;
    for (const OrderCheck::Power& p : r.order.reduced)
      out << ", " << g << "^(" << m << '/' << p.q << ") ≡ " << p.value
          << (p.value == 1 ? "" : " ≢ 1");
    out << (r.order.ok ? " : m = " : " : pas l'ordre, m = ") << m << ", et x < m : x est "
        << "le plus petit.\n\nlogarithme de " << q.h_given << " en base " << q.g_given << " modulo "
        << n << " : " << *x;
  } else {
    // H^m ≢ 1 settles the question alone; the witness in the factors of N is needed only when that
    // power is 1.
    if (r.power != 1)
      out << h << '^' << m << " ≡ " << r.power << " ≢ 1 (mod " << n
          << ") : l'ordre de H ne divise pas m = " << m << ", l'ordre de toute puissance de G";
    else
      write_none_witness(out, r.none);
    out << (r.ok ? "" : " (non prouvé)") << " : aucun x ne convient.\n\nlogarithme de " << q.h_given
        << " en base " << q.g_given << " modulo " << n << " : aucun";
  }
  s.end_result(r.ok);
}

// Beyond 2^64: the steps of Pohlig–Hellman on numbers of any size; a subproblem in a factor of N
// below 2^64 is shown by the 64-bit text.
class DlogTextMp : public arithmp::DlogSteps {
 public:
  // small_ gets 0 in place of N, which does not fit a word. No modulus equals 0, so a digit it has
  // to search for is shown with the modulus used.
  DlogTextMp(Session& s, u64 seed)
      : s_(s),
        out_(s.out),
        small_(s, 0, seed),
        ic_(index_calculus_mp_text(s.out, &s.err, s.width)) {}
  // The member hides the free function of the same name; without the qualifier the call would look
  // up this one.
  std::string shown(const mp::Int& x) const { return explorer::shown(x, s_.width); }
  void on_lambda(const mp::Int& lambda, const mp::Factorization& fl) override {
    out_ << "λ(N) = " << mp::factored_text(lambda, fl, s_.width)
         << " : l'ordre de G divise λ ; pour chaque q^e ‖ λ, la partie G^(λ/q^e) est élevée à la "
            "puissance q jusqu'à valoir 1.\n";
  }
  void on_order(const mp::Int& m, const mp::Factorization& f) override {
    out_ << "Ordre de G : m = " << mp::factored_text(m, f, s_.width) << '\n';
  }
  void on_h_outside(const mp::Int& value) override {
    out_ << "H^m ≡ " << shown(value) << " ≢ 1 : l'ordre de H ne divise pas celui de G, H n'est "
         << "pas une puissance de G.\n";
  }
  void on_prime_power(const mp::Int& q, unsigned e, const mp::Int& c, const mp::Int& g_q,
                      const mp::Int& h_q) override {
    if (first_) {
      first_ = false;
      out_ << "H^m ≡ 1 : l'ordre de H divise m, H peut être une puissance de G.\n\n"
           << pohlig_hellman_intro;
    }
    out_ << "\n  q^e = " << shown(q) << (e > 1 ? "^" + std::to_string(e) : "")
         << " : c = " << shown(c) << ", G_q = G^c ≡ " << shown(g_q) << ", H_q = H^c ≡ "
         << shown(h_q) << '\n';
  }
  void on_digit_problem(const mp::Int& q, unsigned j, const mp::Int& gamma, const mp::Int& delta,
                        const mp::Int& modulus) override {
    // Copied for on_digit_rejected, which does not receive the modulus.
    where_ = modulus;
    out_ << "    chiffre " << j << " : γ = " << shown(gamma) << " (d'ordre " << shown(q)
         << "), δ = " << shown(delta) << ", γ^d ≡ δ";
    // This class does not hold N, so the modulus is named whenever the digit has to be searched
    // for.
    if (delta != 1 && delta != gamma) out_ << ", résolu modulo " << shown(modulus);
    out_ << '\n';
    if (delta == 1) out_ << "      δ ≡ 1 : d = 0\n";
    if (delta == gamma && delta != 1) out_ << "      δ ≡ γ : d = 1\n";
  }
  void on_digit_none(const mp::Int& q, unsigned j) override {
    out_ << "    chiffre " << j << " : δ n'est pas une puissance de γ (d'ordre " << shown(q)
         << ") : H n'est pas une puissance de G.\n";
  }
  void on_digit_rejected(const mp::Int&, unsigned, const mp::Int& d,
                         const mp::Int& value) override {
    out_ << "      d = " << shown(d) << " convient modulo " << shown(where_)
         << ", mais modulo N : γ^d ≡ " << shown(value) << " ≢ δ\n";
  }
  void on_bsgs(u64 q, u64 b) override {
    // The count is q/b rounded up, the giant steps needed to cover all digits below q: for q = 101
    // and b = 11, 111/11 gives 10.
    out_ << "      pas de bébé-pas de géant, b = " << b << " : la table des γ^i (i < b), puis les "
         << "pas de géant δ·γ^(−b·j), au plus " << (q + b - 1) / b << '\n';
  }
  void on_bsgs_match(u64 i, u64 j, u64 b, u64 d) override {
    out_ << "      le pas " << j << " est γ^" << i << " dans la table : d = " << i << " + " << b
         << "·" << j << " = " << d << '\n';
  }
  void on_rho_start(const mp::Int& q, unsigned walks, unsigned bits, double expected) override {
    // Starts the progress line inside small_, where the forwarded progress and collision callbacks
    // expect to find it.
    small_.start_progress(expected);
    out_ << "      rho de Pollard : " << walks
         << " marches aléatoires γ^a·δ^b, points distingués à " << bits << " bits nuls, environ "
         << approx(expected) << " pas attendus pour q = " << shown(q) << '\n';
  }
  // The estimate, the progress and the meeting are told as by the 64-bit rho.
  void on_rho_estimate(double seconds, double expected) override {
    small_.on_rho_estimate(seconds, expected);
  }
  void on_rho_progress(u64 steps, u64 distinguished, double expected) override {
    small_.on_rho_progress(steps, distinguished, expected);
  }
  void on_rho_collision(u64 steps, u64 distinguished, bool useful) override {
    small_.on_rho_collision(steps, distinguished, useful);
  }
  void on_digit(const mp::Int&, unsigned, const mp::Int& d, arith64::DlogMethod method) override {
    // A direct digit is printed only above 1, because on_digit_problem has already shown 0 and 1.
    if (method == arith64::DlogMethod::rho || method == arith64::DlogMethod::index_calculus ||
        (method == arith64::DlogMethod::direct && d > 1))
      out_ << "      d = " << shown(d) << '\n';
  }
  void on_residue(const mp::Int& q, unsigned e, const mp::Int& residue) override {
    out_ << "    x ≡ " << shown(residue) << " (mod " << shown(q)
         << (e > 1 ? "^" + std::to_string(e) : "") << ")\n";
  }
  void on_combined(const mp::Int& x, const mp::Int& m) override {
    out_ << "\nThéorème chinois : x ≡ " << shown(x) << " (mod " << shown(m) << ")\n";
  }
  // Both this and the index calculus steps are lent to the solver and die with this object.
  arith64::DlogSteps* small_steps() override { return &small_; }
  arithmp::IndexCalculusMpSteps* index_calculus_steps() override { return ic_.get(); }

 private:
  Session& s_;
  console::Writer& out_;
  DlogText small_;
  std::unique_ptr<arithmp::IndexCalculusMpSteps> ic_;
  bool first_ = true;
  mp::Int where_;
};

// The order of y, a unit modulo 2^k, by squarings: a power of 2.
mp::Int two_power_order(mp::Int y, const mp::Int& pk) {
  // Each squaring halves an order that is a power of 2, so the count doubles until 1 is reached: 5
  // modulo 16 goes 5, 9, 1 and has order 4. y must be odd, or 1 would not be reached and the loop
  // would not end, and already reduced, or a first value congruent to 1 would be missed.
  mp::Int order = 1;
  while (y != 1) {
    y = y * y % pk;
    order *= 2;
  }
  return order;
}

// Whether h is outside ⟨g⟩ in U(2^k), k >= 3, which is not cyclic: U(2^k) = {±1} × ⟨5⟩, so with
// g = s·g', h = t·h' (g', h' ≡ 1 mod 4), g^x ≡ h asks s^x = t and g'^x = h'. In the cyclic
// 2-group ⟨5⟩ the second holds for some x exactly when ord h' <= ord g', then x is odd exactly
// when the orders are equal (and ord g' > 1).
bool outside_two_power(const mp::Int& g, const mp::Int& h, const mp::Int& pk) {
  // Splits off the sign: a value ≡ 3 (mod 4) is −1 times pk minus itself, which is ≡ 1 (mod 4).
  // Modulo 8, g = 3 becomes −1 · 5 and h = 5 stays 5. Both orders are 2, so x must be odd, which
  // makes the sign −1; h has +1 and is outside.
  const bool g_minus = g % 4 == 3, h_minus = h % 4 == 3;
  const mp::Int g1 = g_minus ? mp::Int(pk - g) : g, h1 = h_minus ? mp::Int(pk - h) : h;
  const mp::Int og = two_power_order(g1 % pk, pk), oh = two_power_order(h1 % pk, pk);
  if (oh > og) return true;
  // Must be handled before the parity rule, as a trivial g' leaves x free. For g = −1 and h = 1
  // both orders are 1, and that rule would force x odd and reject h, although x = 0 works.
  if (og == 1) return h_minus && !g_minus;  // x any: t must be a power of s
  const bool odd = oh == og;
  // Smaller order of h' means x even, so the sign of g vanishes and h must have none; equal orders
  // mean x odd, so the two signs must agree.
  return h_minus != (g_minus && odd);
}

// No x although H^m ≡ 1, proved in N's factors on their own: modulo some p^k, H is not a power
// of G (H^(ord G) ≢ 1 where U(p^k) is cyclic; by the orders in {±1} × ⟨5⟩ for 2^k), or the
// congruences x ≡ x_i (mod m_i) found in each clash. Returns the witness's text, empty when neither
// holds.
std::string none_witness(const mp::Int& g, const mp::Int& h, const mp::Group& grp, u64 seed,
                         std::size_t width) {
  // x and m hold the congruence joined so far. Modulus 1 says nothing about x, so the first factor
  // cannot clash.
  mp::Int x = 0, m = 1;
  for (std::size_t i = 0; i < grp.fn.primes.size(); ++i) {
    const arithmp::PrimeFactor& pp = grp.fn.primes[i];
    mp::Int pk;
    mpz_pow_ui(pk.get_mpz_t(), pp.p.get_mpz_t(), pp.e);
    mp::Factorization fi;
    fi.primes.push_back(pp);
    arithmp::UnitFactors ui;
    // p_minus_1 runs parallel to primes, so entry i belongs to this prime; reusing it supplies the
    // factors of p − 1 already held in the group.
    ui.p_minus_1.push_back(grp.units.p_minus_1[i]);
    arithmp::DlogOptions options;
    options.seed = seed;
    const arithmp::DlogSolution si =
        arithmp::solve_dlog(g, h, pk, fi, arithmp::factor_carmichael_lambda(fi, ui), options);
    const std::string where =
        "modulo " + shown(pp.p, width) + (pp.e > 1 ? "^" + std::to_string(pp.e) : "");
    // Either test proves on its own that H is outside, without relying on the solver's claim of
    // having found no logarithm.
    if (mp::power_mod(h, si.order, pk) != 1 ||
        (pp.p == 2 && pp.e >= 3 && outside_two_power(g % pk, h % pk, pk)))
      return where + ", H n'est pas dans le sous-groupe engendré par G (d'ordre " +
             shown(si.order, width) + ")";
    // No proof can be built on a factor without a confirmed logarithm. The empty text makes
    // dlog_mp report the answer as not proved.
    if (!si.x || mp::power_mod(g, *si.x, pk) != h % pk) return "";
    // x ≡ x (mod m) and x ≡ x_i (mod m_i) agree only if x ≡ x_i modulo their gcd.
    mp::Int d;
    mpz_gcd(d.get_mpz_t(), m.get_mpz_t(), si.order.get_mpz_t());
    // The remainder may be negative, but comparing it with 0 is right for either sign.
    if ((x - *si.x) % d != 0)
      return where + ", x ≡ " + shown(*si.x, width) + " (mod " + shown(si.order, width) +
             "), ce qui contredit les facteurs précédents (x ≡ " + shown(x, width) + " (mod " +
             shown(m, width) + "))";
    // Joined: x + m·t ≡ x_i (mod m_i).
    const mp::Int mi = si.order / d;
    // The division is exact after the test above. Removing the gcd leaves m/d and mi coprime, so
    // the inverse exists. Example: x = 1, m = 4 joined with 3 modulo 6 gives d = 2, mi = 3, t = 1
    // · 2 = 2, then x = 9 and m = 12.
    mp::Int t = (*si.x - x) / d, inv;
    mpz_invert(inv.get_mpz_t(), mp::Int(m / d % mi).get_mpz_t(), mi.get_mpz_t());
    t = t * inv % mi;
    // The remainder takes the sign of the dividend; shifting it into 0 … mi − 1 keeps the joined x
    // within 0 … m − 1.
    if (t < 0) t += mi;
    x += m * t;
    m *= mi;
  }
  return "";
}

// The counterpart of read_query, solve and the three writers for a modulus beyond 64 bits. It also
// has outcomes they lack: an incomplete factorisation of the group, and a prime of the order too
// large to solve.
void dlog_mp(Session& s, const Numbers& args, const Options& options) {
  const mp::Int n = big_number(args[2], "N", 2);
  const mp::Int g_given = big_number(args[0], "G", 0), h_given = big_number(args[1], "H", 0);
  const mp::Int g = g_given % n, h = h_given % n;
  // Pointers avoid copying two large integers into the list.
  for (auto [value, name] : {std::pair{&g_given, "G"}, std::pair{&h_given, "H"}}) {
    mp::Int d, r = *value % n;
    mpz_gcd(d.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t());
    if (d != 1)
      throw InputError(std::string(name) + " = " + arithmp::decimal(*value) +
                       " n'est pas une unité modulo N = " + arithmp::decimal(n) + " (pgcd(" +
                       arithmp::decimal(*value) + ", " + arithmp::decimal(n) + ") = " +
                       arithmp::decimal(d) + ") : le logarithme discret se prend dans U(N)");
  }
  const std::string title = "Logarithme discret de H = " + shown(h_given, s.width) +
                            " en base G = " + shown(g_given, s.width) +
                            " modulo N = " + shown(n, s.width) +
                            " : le plus petit x ≥ 0 tel que G^x ≡ H (mod N)";
  const mp::Group grp = mp::group_of(n, options.factors, true);
  // Without the full factorisation neither the order of G nor the absence of x could be
  // established, so the query ends here.
  if (!grp.complete()) return mp::write_incomplete(s, "dlog", title, grp);
  const bool explained = !s.quiet && !s.json;
  // Built only for the explained form; otherwise the solver receives a null pointer and prints
  // nothing.
  std::optional<DlogTextMp> steps;
  if (explained) {
    s.out << title << "\n\n";
    if (g != g_given) s.out << "G ≡ " << shown(g, s.width) << " (mod N)\n";
    if (h != h_given) s.out << "H ≡ " << shown(h, s.width) << " (mod N)\n";
    mp::write_modulus_factorization(s, grp.fn, n);
    steps.emplace(s, options.seed);
  }
  arithmp::DlogOptions dlog_options;
  dlog_options.seed = options.seed;
  dlog_options.threads = options.threads == 0 ? available_threads() : options.threads;
  const arithmp::DlogSolution sol =
      arithmp::solve_dlog(g, h, n, grp.fn, grp.fl, dlog_options, steps ? &*steps : nullptr);
  // Destroys the step printer, and with it any progress line still running, before an error or the
  // verification is written.
  steps.reset();
  // A nonzero unsolved is a prime the solver gave up on. It must be separated from "no x", since
  // sol.x could otherwise be read as a proof of absence.
  if (sol.unsolved != 0)
    throw ResourceError("dlog : le facteur premier " + arithmp::decimal(sol.unsolved) +
                        " de l'ordre de G est trop grand pour rho");
  const mp::OrderCheck order = mp::check_order(g, n, sol.order, sol.order_factors);
  mp::Int power;
  std::string witness;
  bool ok = order.ok;
  if (sol.x) {
    power = mp::power_mod(g, *sol.x, n);
    ok = ok && power == h && *sol.x < sol.order;
  } else {
    power = mp::power_mod(h, sol.order, n);
    // Recomputing the logarithm in each factor of N is costly, so it is done only when H^m ≡ 1
    // leaves the question open.
    if (power == 1) witness = none_witness(g, h, grp, options.seed, s.width);
    // Absence counts as proved by H^m ≢ 1 or by a witness. Both depend on the order of G being
    // right, and the factorisation of N is checked again here.
    ok = ok && mp::check_factorization(n, grp.fn) && (power != 1 || !witness.empty());
  }
  if (s.json) {
    json::Line o("dlog");
    o.key("g").integer(g_given).key("h").integer(h_given).key("n").integer(n).key("x");
    if (sol.x)
      o.integer(*sol.x);
    else
      o.null();
    o.key("ordre").integer(sol.order).key("puissance").integer(power).key("facteurs");
    mp::json_factorization(o, grp.fn);
    o.write(s, ok);
    return;
  }
  if (s.quiet) {
    s.out << (sol.x ? arithmp::decimal(*sol.x) : "aucune");
    s.end_result(ok);
    return;
  }
  const std::string gs = shown(g, s.width), m = shown(sol.order, s.width);
  s.out << "\nVérification, par des puissances calculées à part :\n  ";
  if (sol.x) {
    s.out << gs << '^' << shown(*sol.x, s.width) << " ≡ " << shown(power, s.width)
          << (power == h ? " ≡ H" : " ≢ H") << " (mod N)\n  ordre de G : " << gs << "^m ≡ "
          << shown(order.power, s.width);
    for (const mp::OrderCheck::Power& p : order.reduced)
      s.out << ", " << gs << "^(m/" << shown(p.q, s.width) << ") ≡ " << shown(p.value, s.width)
            << (p.value == 1 ? "" : " ≢ 1");
    s.out << (order.ok ? " : m = " : " : pas l'ordre, m = ") << m << ", et x < m : x est "
          << "le plus petit.\n";
  } else {
    if (power != 1)
      s.out << "H^m ≡ " << shown(power, s.width)
            << " ≢ 1 (mod N) : l'ordre de H ne divise pas m = " << m
            << ", l'ordre de toute puissance de G";
    else
      s.out << (witness.empty() ? "aucun témoin trouvé" : witness);
    // Printed after either reason, so that an unproved absence is not worded like a proved one.
    s.out << (ok ? "" : " (non prouvé)") << " : aucun x ne convient.\n";
  }
  mp::write_prime_statuses(s, {&grp.fn, &sol.order_factors});
  s.out << "\nlogarithme de " << arithmp::decimal(h_given) << " en base "
        << arithmp::decimal(g_given) << " modulo " << arithmp::decimal(n) << " : "
        << (sol.x ? arithmp::decimal(*sol.x) : "aucun");
  s.end_result(ok);
}

void dlog_query(Session& s, const Numbers& args, const Options& options) {
  // The size of N alone chooses the path; the 64-bit one reads G and H as 64-bit numbers even
  // though it then reduces them.
  if (mp::beyond_64(args[2])) return dlog_mp(s, args, options);
  if (!options.factors.empty()) mp::given_factors(big_number(args[2], "N", 2), options.factors);
  const Query q = read_query(args);
  if (s.json)
    write_json(s, q, solve(q, options, nullptr));
  else if (s.quiet)
    write_quiet(s, solve(q, options, nullptr));
  else
    explain(s, q, options);
}

}  // namespace

void add_dlog_command(CLI::App& app, Session& session) {
  // Shared because the parser writes into this object after this function has returned, and the
  // query reads it later still. The copy held by the lambda keeps it alive; a local variable would
  // leave both with dangling references.
  auto options = std::make_shared<Options>();
  CLI::App* sub = add_command(
      app, session,
      {"dlog",
       "Le logarithme discret : le plus petit x ≥ 0 tel que G^x ≡ H (mod N), quand H est une "
       "puissance de G.",
       {{"G", "la base, une unité modulo N"},
        {"H", "une unité modulo N"},
        {"N", "le module, N ≥ 2"}},
       [options](Session& s, const Numbers& args) { dlog_query(s, args, *options); },
       true,
       "Forme courte (-q) : x, ou « aucune » quand H n'est pas une puissance de G."});
  sub->add_option("--seed", options->seed,
                  "graine des marches aléatoires (rho) et du calcul d'indice, 1 par défaut ; "
                  "la même graine refait le même calcul")
      ->transform(number_value("--seed", 0, max_u64))
      ->capture_default_str();
  add_threads_option(*sub, options->threads);
  mp::add_factors_option(sub, options->factors);
}

}  // namespace explorer
