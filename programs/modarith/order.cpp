// modarith order A N: the multiplicative order of A modulo N, from the factorisation of λ(N).
#include <numeric>

#include "arith64/group.hpp"
#include "checks.hpp"
#include "explorer.hpp"
#include "text.hpp"

namespace explorer {
namespace {

// Catches λ(N)'s factorisation, for the check of the quiet path.
struct LambdaOnly : arith64::OrderSteps {
  Factorization fl;
  void on_lambda(u64, const Factorization& f) override { fl = f; }
};

// Each prime removed from or kept in k.
class OrderText : public LambdaOnly {
 public:
  OrderText(console::Writer& out, u64 a) : out_(out), a_(a) {}
  void on_lambda(u64 lambda, const Factorization& f) override {
    LambdaOnly::on_lambda(lambda, f);
    if (f.empty()) {
      out_ << "λ = 1 : k = 1 d'emblée.\n";
      return;
    }
    out_ << "On part de k = " << lambda << " et on retire chaque facteur premier q de k tant que "
         << a_ << "^(k/q) ≡ 1 :\n";
  }
  void on_removed(u64 q, u64 k_before, u64 k_after) override {
    out_ << "  q = " << q << " : " << a_ << "^(" << k_before << '/' << q << ") = " << a_ << '^'
         << k_after << " ≡ 1, on retire " << q << " : k = " << k_after << '\n';
  }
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

void order_query(Session& s, const Numbers& args) {
  const u64 n = modulus(args[1], "N");
  const u64 a_given = number(args[0], "A", 0, max_u64);
  const u64 a = a_given % n;
  const u64 g = std::gcd(a, n);
  if (g != 1)
    throw InputError(
        "A = " + std::to_string(a_given) + " n'est pas une unité modulo N = " + std::to_string(n) +
        " (pgcd(" + std::to_string(a_given) + ", " + std::to_string(n) +
        ") = " + std::to_string(g) + ") : seules les unités ont un ordre multiplicatif");
  console::Writer& out = s.out;
  const Factorization fn = arith64::factor(n);
  if (s.quiet) {
    LambdaOnly catcher;
    const u64 k = arith64::order(a, n, fn, &catcher);
    out << k;
    // The proof of an order needs no factorisation of n, only the primes of k.
    s.verdict(check_order(a, n, k, divisor_factorization(k, catcher.fl)).ok);
    out << '\n';
    return;
  }

  out << "Ordre de " << a_given << " modulo " << n << "\n\n";
  if (a != a_given) out << a_given << " ≡ " << a << " (mod " << n << ")\n";
  write_modulus_factorization(out, n, fn);
  const u64 lambda = arith64::carmichael_lambda(fn);
  const Factorization fl = arith64::factor_carmichael_lambda(fn);
  write_lambda(out, n, fn, lambda, fl);
  out << "\n  λ(" << n << ") est l'exposant de U(" << n << ") : x^" << lambda
      << " ≡ 1 pour toute unité x, donc l'ordre de " << a << " divise " << lambda << ".\n";
  OrderText steps(out, a);
  const u64 k = arith64::order(a, n, fn, &steps);

  const OrderCheck check = check_order(a, n, k, divisor_factorization(k, steps.fl));
  out << "\nVérification, par des puissances calculées à part :\n";
  out << "  " << a << '^' << k << " ≡ " << check.power << (check.power == 1 ? "" : " ≢ 1")
      << " (mod " << n << ")\n";
  for (const OrderCheck::Power& p : check.reduced)
    out << "  " << a << "^(" << k << '/' << p.q << ") = " << a << '^' << p.exponent << " ≡ "
        << p.value << (p.value == 1 ? "" : " ≢ 1") << '\n';
  if (check.reduced.empty() && k == 1)
    out << "  k = 1 n'a aucun facteur premier : l'ordre est 1.\n";
  else if (check.ok)
    out << "  donc l'ordre est exactement " << k << ".\n";
  out << "\nordre de " << a_given << " modulo " << n << " : " << k;
  s.verdict(check.ok && check_factorization(n, fn));
  out << '\n';
}

}  // namespace

void add_order_command(CLI::App& app, Session& session) {
  add_command(app, session,
              {"order",
               "L'ordre multiplicatif de A modulo N : le plus petit k ≥ 1 tel que A^k ≡ 1, "
               "trouvé à partir de λ(N).",
               {{"A", "une unité modulo N (pgcd(A, N) = 1), 0 ≤ A < 2^64"},
                {"N", "le module, 2 ≤ N < 2^64"}},
               order_query,
               true,
               "Forme courte (-q) : l'ordre, en décimal."});
}

}  // namespace explorer
