// modarith order A N: the multiplicative order of A modulo N, from the factorisation of λ(N).
#include <memory>
#include <numeric>
#include <optional>

#include "arith64/group.hpp"
#include "checks.hpp"
#include "explorer.hpp"
#include "group_mp.hpp"
#include "json.hpp"
#include "text.hpp"

namespace explorer {
namespace {

// Each prime removed from or kept in k.
class OrderText : public arith64::OrderSteps {
 public:
  OrderText(console::Writer& out, u64 a) : out_(out), a_(a) {}
  void on_lambda(u64 lambda, const Factorization& f) override {
    // λ(N) = 1, as for N = 2, has no prime factor: there is no q to try, so the heading of the
    // walk is replaced by the answer.
    if (f.empty()) {
      out_ << "λ = 1 : k = 1 d'emblée.\n";
      return;
    }
    out_ << "On part de k = " << lambda << " et on retire chaque facteur premier q de k tant que "
         << a_ << "^(k/q) ≡ 1 :\n";
  }
  // For a = 2 modulo 7, λ = 6 and q = 2 give 2^(6/2) = 2^3 = 8 ≡ 1, so k falls from 6 to 3.
  // k_after doubles as the exponent k_before/q in the text.
  void on_removed(u64 q, u64 k_before, u64 k_after) override {
    out_ << "  q = " << q << " : " << a_ << "^(" << k_before << '/' << q << ") = " << a_ << '^'
         << k_after << " ≡ 1, on retire " << q << " : k = " << k_after << '\n';
  }
  // k does not change here. The division k / q is exact because q is a prime factor of k: with k =
  // 3 and q = 3 modulo 7, 2^1 ≡ 2 ≢ 1 and 3 stays.
  void on_kept(u64 q, u64 k, u64 value) override {
    out_ << "  q = " << q << " : " << a_ << "^(" << k << '/' << q << ") = " << a_ << '^' << k / q
         << " ≡ " << value << " ≢ 1, on garde " << q << " : k = " << k << '\n';
  }

 private:
  console::Writer& out_;
  u64 a_;
};

// "λ(100) = ppcm(λ(2^2), λ(5^2)) = ppcm(2, 20) = 20 = 2^2 · 5"
void write_lambda(console::Writer& out, u64 n, const Factorization& fn, u64 lambda,
                  const Factorization& fl) {
  out << "λ(" << n << ") = ";
  // A single prime power needs no ppcm: for N = 7 the line is just λ(7) = 6 and its factors.
  if (fn.size() > 1) {
    out << "ppcm(";
    for (std::size_t i = 0; i < fn.size(); ++i) {
      out << (i == 0 ? "λ(" : ", λ(");
      write_prime_power(out, fn[i]);
      out << ')';
    }
    out << ") = ppcm(";
    for (std::size_t i = 0; i < fn.size(); ++i)
      out << (i == 0 ? "" : ", ") << lambda_formula({fn[i]});
    out << ") = ";
  }
  write_factored(out, lambda, fl);
}

// One query, read and checked.
struct Query {
  // a_given is what the user typed and is kept for titles, messages and JSON; a is its remainder
  // modulo n, which the computation uses. Once read_query returns, gcd(a, n) = 1.
  u64 n, a_given, a;
  Factorization fn;
  Factorization fl;  // λ(N)'s
};

Query read_query(const Numbers& args) {
  Query q;
  q.n = mp::modulus_below_64(args[1], "N");
  q.a_given = number(args[0], "A", 0, max_u64);
  q.a = q.a_given % q.n;
  // Reducing first leaves the gcd unchanged, so the message may quote the A that was typed: A =
  // 10, N = 4 gives a = 2 and gcd 2. A multiple of N gives a = 0 and gcd N, refused as well.
  // Testing before factor() spares a non-unit the cost of factoring N.
  const u64 g = std::gcd(q.a, q.n);
  if (g != 1)
    throw InputError("A = " + std::to_string(q.a_given) + " n'est pas une unité modulo N = " +
                     std::to_string(q.n) + " (pgcd(" + std::to_string(q.a_given) + ", " +
                     std::to_string(q.n) + ") = " + std::to_string(g) +
                     ") : seules les unités ont un ordre multiplicatif");
  q.fn = arith64::factor(q.n);
  q.fl = arith64::factor_carmichael_lambda(q.fn);
  return q;
}

struct Result {
  u64 k = 0;
  OrderCheck check;
};

// Finds k, then proves it separately. k divides λ(N), so its primes are picked out of fl and
// nothing new is factored. steps may be null, which is how the quiet and JSON forms run without
// the narrative.
Result solve(const Query& q, arith64::OrderSteps* steps) {
  Result r;
  r.k = arith64::order(q.a, q.n, q.fn, steps);
  // The proof of an order needs no factorisation of n, only the primes of k.
  r.check = check_order(q.a, q.n, r.k, divisor_factorization(r.k, q.fl));
  return r;
}

// k is written even when the check fails; the verdict travels through end_result.
void write_quiet(Session& s, const Result& r) {
  s.out << r.k;
  s.end_result(r.check.ok);
}

// {"commande": "order", "a", "n", "ordre", "temoins": [{"q", "puissance"}]}: a^(k/q) for each q.
void write_json(Session& s, const Query& q, const Result& r) {
  json::Line o("order");
  o.key("a").integer(q.a_given).key("n").integer(q.n).key("ordre").integer(r.k);
  o.key("temoins").begin_array();
  for (const OrderCheck::Power& p : r.check.reduced)
    o.begin_object().key("q").integer(p.q).key("puissance").integer(p.value).end_object();
  o.end_array().write(s, r.check.ok);
}

void explain(Session& s, const Query& q) {
  console::Writer& out = s.out;
  const u64 n = q.n, a = q.a;
  out << "Ordre de " << q.a_given << " modulo " << n << "\n\n";
  if (a != q.a_given) out << q.a_given << " ≡ " << a << " (mod " << n << ")\n";
  write_modulus_factorization(out, n, q.fn);
  // fl holds only the factors of λ(N), so its value is computed again from the factors of N.
  const u64 lambda = arith64::carmichael_lambda(q.fn);
  write_lambda(out, n, q.fn, lambda, q.fl);
  out << "\n  λ(" << n << ") est l'exposant de U(" << n << ") : x^" << lambda
      << " ≡ 1 pour toute unité x, donc l'ordre de " << a << " divise " << lambda << ".\n";
  // OrderText writes while the order is being computed, so solve must be called here, after the λ
  // lines and before the verification, for the text to come out in sequence.
  OrderText steps(out, a);
  const Result r = solve(q, &steps);
  const u64 k = r.k;
  const OrderCheck& check = r.check;
  out << "\nVérification, par des puissances calculées à part :\n";
  out << "  " << a << '^' << k << " ≡ " << check.power << (check.power == 1 ? "" : " ≢ 1")
      << " (mod " << n << ")\n";
  // These powers prove that k is minimal: a smaller order would be a proper divisor of k, hence
  // would divide k/q for some prime q of k, and that power would be 1. For 2 modulo 7, k = 3 and
  // 2^(3/3) = 2 ≢ 1.
  for (const OrderCheck::Power& p : check.reduced)
    out << "  " << a << "^(" << k << '/' << p.q << ") = " << a << '^' << p.exponent << " ≡ "
        << p.value << (p.value == 1 ? "" : " ≢ 1") << '\n';
  if (check.reduced.empty() && k == 1)
    out << "  k = 1 n'a aucun facteur premier : l'ordre est 1.\n";
  else if (check.ok)
    out << "  donc l'ordre est exactement " << k << ".\n";
  out << "\nordre de " << q.a_given << " modulo " << n << " : " << k;
  // The explained form also prints the factorisation of N, so its verdict covers that too; the
  // quiet and JSON forms rest on the order check alone.
  s.end_result(check.ok && check_factorization(n, q.fn));
}

// Beyond 2^64: the same steps on numbers of any size.
class OrderTextMp : public arithmp::OrderSteps {
 public:
  OrderTextMp(Session& s, const std::string& a) : s_(s), a_(a) {}
  // λ = 1 needs no case of its own, unlike in OrderText: it happens only for N ≤ 2, far below the
  // moduli sent here.
  void on_lambda(const mp::Int& lambda, const mp::Factorization&) override {
    s_.out << "On part de k = " << shown(lambda, s_.width)
           << " et on retire chaque facteur premier q de k tant que " << a_ << "^(k/q) ≡ 1 :\n";
  }
  void on_removed(const mp::Int& q, const mp::Int&, const mp::Int& k_after) override {
    s_.out << "  q = " << shown(q, s_.width) << " : " << a_ << "^(k/q) ≡ 1, on retire "
           << shown(q, s_.width) << " : k = " << shown(k_after, s_.width) << '\n';
  }
  void on_kept(const mp::Int& q, const mp::Int& k, const mp::Int& value) override {
    s_.out << "  q = " << shown(q, s_.width) << " : " << a_ << "^(k/q) ≡ " << shown(value, s_.width)
           << " ≢ 1, on garde " << shown(q, s_.width) << " : k = " << shown(k, s_.width) << '\n';
  }

 private:
  Session& s_;
  std::string a_;
};

void order_mp(Session& s, const Numbers& args, const std::string& factors) {
  const mp::Int n = big_number(args[1], "N", 2);
  const mp::Int a_given = big_number(args[0], "A", 0);
  // Neither operand is negative, so the GMP remainder, which takes the sign of the dividend, lies
  // in [0, n).
  const mp::Int a = a_given % n;
  mp::Int d;
  // Done before group_of, so that a non-unit is refused without trying to factor n.
  mpz_gcd(d.get_mpz_t(), a.get_mpz_t(), n.get_mpz_t());
  if (d != 1)
    throw InputError("A = " + arithmp::decimal(a_given) + " n'est pas une unité modulo N = " +
                     arithmp::decimal(n) + " (pgcd(" + arithmp::decimal(a_given) + ", " +
                     arithmp::decimal(n) + ") = " + arithmp::decimal(d) +
                     ") : seules les unités ont un ordre multiplicatif");
  const mp::Group g = mp::group_of(n, factors, true);
  const std::string title = "Ordre de " + shown(a_given, s.width) + " modulo " + shown(n, s.width);
  // Without the complete factorisation the order cannot be derived this way. Nothing has been
  // written yet, so write_incomplete receives the title and produces the whole answer.
  if (!g.complete()) return mp::write_incomplete(s, "order", title, g);
  const std::string a_text = shown(a, s.width);
  // Stays empty in quiet and JSON modes, which makes the pointer given to order() null and keeps
  // the narrative out of their output.
  std::optional<OrderTextMp> steps;
  if (!s.quiet && !s.json) {
    s.out << title << "\n\n";
    if (a != a_given)
      s.out << shown(a_given, s.width) << " ≡ " << a_text << " (mod " << shown(n, s.width) << ")\n";
    mp::write_modulus_factorization(s, g.fn, n);
    const mp::Int lambda = arithmp::carmichael_lambda(g.fn);
    s.out << "λ(N) = " << mp::factored_text(lambda, g.fl, s.width)
          << "\n  λ(N) est l'exposant de U(N) : x^λ ≡ 1 pour toute unité x, donc l'ordre de "
          << a_text << " divise λ.\n";
    steps.emplace(s, a_text);
  }
  const mp::Int k = arithmp::order(a, n, g.fn, g.fl, steps ? &*steps : nullptr);
  // k divides λ(N), so its primes are found among those of g.fl without another factorisation.
  const mp::Factorization fk = mp::divisor_factors(k, g.fl);
  const mp::OrderCheck check = mp::check_order(a, n, k, fk);
  // Computed once for the three output forms, so here the quiet and JSON verdicts also depend on
  // the factorisation of N.
  const bool ok = check.ok && mp::check_factorization(n, g.fn);
  if (s.json) {
    json::Line o("order");
    o.key("a").integer(a_given).key("n").integer(n).key("ordre").integer(k);
    o.key("temoins").begin_array();
    for (const mp::OrderCheck::Power& p : check.reduced)
      o.begin_object().key("q").integer(p.q).key("puissance").integer(p.value).end_object();
    o.end_array().key("facteurs");
    mp::json_factorization(o, g.fn);
    o.write(s, ok);
    return;
  }
  if (s.quiet) {
    s.out << arithmp::decimal(k);
    s.end_result(ok);
    return;
  }
  s.out << "\nVérification, par des puissances calculées à part :\n";
  s.out << "  " << a_text << "^k ≡ " << shown(check.power, s.width)
        << (check.power == 1 ? "" : " ≢ 1") << " (mod N)\n";
  for (const mp::OrderCheck::Power& p : check.reduced)
    s.out << "  " << a_text << "^(k/" << shown(p.q, s.width) << ") ≡ " << shown(p.value, s.width)
          << (p.value == 1 ? "" : " ≢ 1") << '\n';
  if (check.reduced.empty() && k == 1)
    s.out << "  k = 1 n'a aucun facteur premier : l'ordre est 1.\n";
  else if (check.ok)
    s.out << "  donc l'ordre est exactement " << shown(k, s.width) << ".\n";
  // The argument needs true primes on both sides: those of N give λ(N), and those of λ(N) are the
  // q tried against k. Both lists are therefore reported.
  mp::write_prime_statuses(s, {&g.fn, &g.fl});
  // The conclusion gives its numbers in full, whereas the steps above shorten them to the session
  // width.
  s.out << "\nordre de " << arithmp::decimal(a_given) << " modulo " << arithmp::decimal(n) << " : "
        << arithmp::decimal(k);
  s.end_result(ok);
}

void order_query(Session& s, const Numbers& args, const std::string& factors) {
  // N alone chooses the arithmetic. With a small N, read_query then reads A with max_u64 as its
  // upper bound, even though A is reduced modulo N afterwards.
  if (mp::beyond_64(args[1])) return order_mp(s, args, factors);
  // The returned value is dropped: read_query factors N by itself, so supplied factors do not feed
  // the 64-bit computation.
  if (!factors.empty()) mp::given_factors(big_number(args[1], "N", 2), factors);
  const Query q = read_query(args);
  if (s.json)
    write_json(s, q, solve(q, nullptr));
  else if (s.quiet)
    write_quiet(s, solve(q, nullptr));
  else
    explain(s, q);
}

}  // namespace

void add_order_command(CLI::App& app, Session& session) {
  // The callback runs after this function has returned, so the string is shared with the lambda
  // instead of being a local. The lambda captures the pointer, not the text, which is still empty
  // at registration.
  auto factors = std::make_shared<std::string>();
  CLI::App* sub =
      add_command(app, session,
                  {"order",
                   "L'ordre multiplicatif de A modulo N : le plus petit k ≥ 1 tel que A^k ≡ 1, "
                   "trouvé à partir de λ(N).",
                   {{"A", "une unité modulo N (pgcd(A, N) = 1)"}, {"N", "le module, N ≥ 2"}},
                   [factors](Session& s, const Numbers& args) { order_query(s, args, *factors); },
                   true,
                   "Forme courte (-q) : l'ordre, en décimal."});
  // Must name the same string that the callback dereferences, or the query would see no factors.
  mp::add_factors_option(sub, *factors);
}

}  // namespace explorer
