// modarith structure N: φ, λ and the invariant factors of U(N), with one element of each order.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "arith64/group.hpp"
#include "checks.hpp"
#include "explorer.hpp"
#include "group_mp.hpp"
#include "json.hpp"
#include "text.hpp"

namespace explorer {
namespace {

// An empty list writes nothing, so callers print the trivial group as {1} themselves.
void write_cyclic_product(console::Writer& out, const std::vector<u64>& orders) {
  for (std::size_t i = 0; i < orders.size(); ++i)
    out << (i == 0 ? "C(" : " × C(") << orders[i] << ')';
}

// U(p^e) as a product of cyclic groups.
std::vector<u64> prime_power_components(const arith64::PrimePower& pp) {
  // U(2) is trivial, U(4) is C(2), and from e = 3 on U(2^e) is not cyclic but C(2) × C(2^(e−2)):
  // 32 gives {2, 8}, whose product 16 is φ(32).
  if (pp.p == 2) {
    if (pp.e == 1) return {};
    if (pp.e == 2) return {2};
    return {2, u64{1} << (pp.e - 2)};
  }
  // For odd p the group is cyclic, so its order φ(p^e) is the single component: 9 gives {6}.
  return {phi_formula({pp})};
}

// How the cyclic components become invariant factors: each C(m) splits into the C(p^e) with
// p^e ‖ m; d_k takes the largest power of each prime, d_(k−1) the next ones, and so on.
void write_regrouping(console::Writer& out, const std::vector<u64>& components) {
  // For N = 100 the components are 2, from U(4), and 20, from U(25). They give 2 : {2, 4} and 5 :
  // {5}, hence d2 = 4 · 5 = 20 and d1 = 2.
  std::vector<std::pair<u64, std::vector<u64>>> by_prime;  // p, its powers in increasing order
  for (u64 m : components) {
    for (const arith64::PrimePower& pp : arith64::factor(m)) {
      const u64 power = static_cast<u64>(arith64::product({pp}));  // p^e | m < 2^64
      auto at = std::find_if(by_prime.begin(), by_prime.end(),
                             [&](const auto& entry) { return entry.first == pp.p; });
      // The first power of a new prime opens its entry; insert returns the iterator to it, so the
      // push below works in both cases.
      if (at == by_prime.end()) at = by_prime.insert(by_prime.end(), {pp.p, {}});
      at->second.push_back(power);
    }
  }
  std::sort(by_prime.begin(), by_prime.end());
  std::size_t k = 0;
  // The prime with the most powers fixes k, the number of invariant factors, since each d_i takes
  // at most one power of a prime.
  for (auto& [p, powers] : by_prime) {
    std::sort(powers.begin(), powers.end());
    k = std::max(k, powers.size());
  }
  out << "Chaque C(m) est le produit des C(p^e) pour p^e ‖ m ; par nombre premier :\n";
  for (const auto& [p, powers] : by_prime) {
    out << "  " << p << " : ";
    write_cyclic_product(out, powers);
    out << '\n';
  }
  // Two components share the prime 2 (every φ(p^e) is even, and U(2^e) has C(2)): k ≥ 2.
  out << "d" << k << " prend la plus grande puissance de chaque premier, d" << k - 1
      << (k > 2 ? " les suivantes, et ainsi de suite :\n " : " les suivantes :\n ");
  // The index is unsigned, so the loop ends on i >= 1 and never counts below zero.
  for (std::size_t i = k; i >= 1; --i) {
    u64 d = 1;
    std::size_t used = 0;
    out << " d" << i << " = ";
    // The size test is written with sums because sizes are unsigned and a difference could wrap.
    // With k = 2 and 5 : {5}, i = 2 gives 1 + 2 = 3, not below 3, and takes index 0; i = 1 gives 2
    // < 3 and skips the prime.
    for (const auto& [p, powers] : by_prime) {
      // The i-th largest power of p, if p has that many.
      if (powers.size() + i < k + 1) continue;
      const u64 power = powers[powers.size() + i - k - 1];
      out << (used++ == 0 ? "" : " · ") << power;
      // No overflow: d divides the product of the components, which is φ(N) < 2^64.
      d *= power;
    }
    // With a single power the product would only repeat the number just written.
    if (used > 1) out << " = " << d;
    out << (i > 1 ? "," : "\n");
  }
}

struct Result {
  u64 n;
  Factorization fn;
  arith64::Structure st;
  StructureCheck check;
  bool ok;
};

// The structure is derived from the factorization of n, so ok needs both the check of the group
// and a separate check of that factorization. λ is factored here as well, for check_structure.
Result solve(u64 n) {
  Result r{n, arith64::factor(n), {}, {}, false};
  r.st = arith64::structure(n, r.fn);
  r.check = check_structure(n, r.fn, r.st, arith64::factor(r.st.lambda));
  r.ok = r.check.ok && check_factorization(n, r.fn);
  return r;
}

void write_quiet(Session& s, const Result& r) {
  s.out << r.st.phi << ' ' << r.st.lambda;
  // A trivial group has no invariant factors, so the line stops after φ and λ: N = 2 gives "1 1".
  for (u64 d : r.st.invariants) s.out << ' ' << d;
  s.end_result(r.ok);
}

// {"commande": "structure", "n", "phi", "lambda", "facteurs_invariants", "elements"}:
// elements[i] has order facteurs_invariants[i].
void write_json(Session& s, const Result& r) {
  json::Line o("structure");
  o.key("n").integer(r.n).key("phi").integer(r.st.phi).key("lambda").integer(r.st.lambda);
  o.key("facteurs_invariants").integers(r.st.invariants);
  o.key("elements").integers(r.st.elements).write(s, r.ok);
}

void explain(Session& s, const Result& r) {
  console::Writer& out = s.out;
  const u64 n = r.n;
  const Factorization& fn = r.fn;
  const arith64::Structure& st = r.st;
  const StructureCheck& check = r.check;
  out << "Structure de U(" << n << ")\n\n";
  write_modulus_factorization(out, n, fn);
  out << "φ(" << n << ") = ";
  // The step by step product appears only with several prime powers: N = 100 gets 2 · 20 before
  // 40. A lone prime power goes straight to the count.
  if (fn.size() > 1) {
    for (std::size_t i = 0; i < fn.size(); ++i) {
      out << (i == 0 ? "φ(" : " · φ(");
      write_prime_power(out, fn[i]);
      out << ')';
    }
    out << " = ";
    for (std::size_t i = 0; i < fn.size(); ++i)
      out << (i == 0 ? "" : " · ") << phi_formula({fn[i]});
    out << " = ";
  }
  write_count(out, st.phi, "élément", "éléments");
  out << '\n';
  out << "λ(" << n << ") = ";
  // λ(N) is the least common multiple of the λ of the prime powers: for N = 100, ppcm(2, 20) = 20,
  // while φ is 40.
  if (fn.size() > 1) {
    out << "ppcm(";
    for (std::size_t i = 0; i < fn.size(); ++i)
      out << (i == 0 ? "" : ", ") << lambda_formula({fn[i]});
    out << ") = ";
  }
  out << st.lambda << ", le plus grand ordre d'un élément\n";
  // A λ of zero gives q = 0 here instead of a division by zero. The group is cyclic exactly when q
  // = 1; N = 100 has q = 40/20 = 2.
  const u64 q = st.lambda == 0 ? 0 : st.phi / st.lambda;
  out << "q = φ/λ = " << q << " : U(" << n << ") "
      << (st.cyclic() ? "est cyclique.\n" : "n'est pas cyclique.\n");

  if (st.invariants.empty()) {
    out << "\nU(" << n << ") = {1} est le groupe trivial : aucun facteur invariant.\n";
  } else {
    std::vector<u64> components;
    for (const arith64::PrimePower& pp : fn)
      for (u64 c : prime_power_components(pp)) components.push_back(c);
    // For a power of one odd prime U(N) is a single cyclic group and there is nothing to split. A
    // power of 2 is still shown, since U(8) is C(2) × C(2).
    if (fn.size() > 1 || fn[0].p == 2) {
      out << "\nPar le théorème chinois, U(" << n << ") ≅ ";
      for (std::size_t i = 0; i < fn.size(); ++i) {
        out << (i == 0 ? "U(" : " × U(");
        write_prime_power(out, fn[i]);
        out << ')';
      }
      out << ", avec\n";
      for (const arith64::PrimePower& pp : fn) {
        out << "  U(";
        write_prime_power(out, pp);
        out << ") ";
        std::vector<u64> c = prime_power_components(pp);
        // Only the prime power 2 has no component, as in N = 6; it adds nothing to the product.
        if (c.empty()) {
          out << "= {1}\n";
        } else {
          out << "≅ ";
          write_cyclic_product(out, c);
          out << '\n';
        }
      }
    }
    // write_regrouping relies on at least two components: with one, k would be 1 and its text
    // would name a d0.
    if (components.size() > 1) write_regrouping(out, components);
    out << "Facteurs invariants (d1 | d2 | … | dk) : U(" << n << ") ≅ ";
    write_cyclic_product(out, st.invariants);
    out << '\n';
    if (st.cyclic()) {
      // A cyclic group of order m has φ(m) generators: U(7) has order 6 and φ(6) = 2 of them, 3
      // and 5.
      Factorization fphi = arith64::factor(st.phi);
      out << "U(" << n << ") a φ(φ(" << n << ")) = φ(" << st.phi << ") = " << phi_formula(fphi)
          << " générateurs.\n";
    }
    out << "\nUn élément de chaque ordre di, vérifié par des puissances calculées à part :\n";
    // check.elements, st.elements and st.invariants are read in parallel, entry i of each
    // belonging to d_(i+1).
    for (std::size_t i = 0; i < check.elements.size(); ++i) {
      const OrderCheck& c = check.elements[i];
      const u64 g = st.elements[i], d = st.invariants[i];
      out << "  d" << i + 1 << " = " << d << " : " << g << ", " << g << '^' << d << " ≡ "
          << c.power;
      // g^d ≡ 1 only shows that the order divides d; it is d itself when no g^(d/q), q a prime
      // factor of d, is 1. For g = 3 modulo 7 and d = 6: 3^3 ≡ 6 and 3^2 ≡ 2. A value of 1 is
      // printed without the ≢ sign.
      for (const OrderCheck::Power& p : c.reduced)
        out << ", " << g << '^' << p.exponent << " ≡ " << p.value << (p.value == 1 ? "" : " ≢ 1");
      out << '\n';
    }
    // The signs come from comparing the checked values, so a mismatch is printed as ≠ rather than
    // hidden behind a fixed formula.
    const char* phi_sign = check.product == check.phi ? " = φ(" : " ≠ φ(";
    const char* lambda_sign = st.invariants.back() == check.lambda ? " = λ(" : " ≠ λ(";
    if (st.invariants.size() == 1) {
      // One factor: the product is d1 itself.
      out << "  d1 = " << st.invariants[0] << phi_sign << n << ')' << lambda_sign << n << ")\n";
    } else {
      out << "  ";
      for (std::size_t i = 0; i < st.invariants.size(); ++i)
        out << (i == 0 ? "" : " · ") << st.invariants[i];
      out << " = ";
      // The product is written as a 128-bit number, so a value past 2^64 is not cut short.
      out.u128(check.product);
      out << phi_sign << n << "), et d" << st.invariants.size() << " = " << st.invariants.back()
          << lambda_sign << n << ")\n";
    }
  }
  out << "\nU(" << n << ") ";
  if (st.invariants.empty()) {
    out << "= {1}";
  } else {
    out << "≅ ";
    write_cyclic_product(out, st.invariants);
  }
  s.end_result(r.ok);
}

// "C(d1) × C(d2)" beyond 2^64.
std::string cyclic_product_mp(const std::vector<mp::Int>& orders, std::size_t width) {
  std::string t;
  for (std::size_t i = 0; i < orders.size(); ++i)
    t += (i == 0 ? "C(" : " × C(") + shown(orders[i], width) + ')';
  return t;
}

// The counterpart of solve and the three writers for N beyond 64 bits; it computes, checks and
// prints in one pass, with the same precedence of JSON over the short form.
void structure_mp(Session& s, const mp::Int& n, const std::string& factors) {
  const mp::Group g = mp::group_of(n, factors, true);
  const std::string title = "Structure de U(" + shown(n, s.width) + ")";
  // The structure needs the complete factorizations, so an incomplete group is reported and
  // nothing below runs.
  if (!g.complete()) return mp::write_incomplete(s, "structure", title, g);
  const arithmp::Structure st = arithmp::structure(n, g.fn, g.units);
  // The checks: each element's order on its own powers, the chain, φ and λ by their formulas.
  std::vector<mp::OrderCheck> checks;
  bool ok = mp::check_factorization(n, g.fn) && !st.invariants.empty();
  mp::Int product = 1;
  for (std::size_t i = 0; i < st.invariants.size(); ++i) {
    // Every d_i divides λ, so its prime factors are taken from the factorization of λ already in
    // g.fl. The check is pushed whatever ok holds, because the explanation below reads one entry
    // per factor.
    checks.push_back(mp::check_order(st.elements[i], n, st.invariants[i],
                                     mp::divisor_factors(st.invariants[i], g.fl)));
    // Each factor must be at least 2 and divisible by the one before it; d1 has no predecessor,
    // hence the test on i.
    ok =
        ok && checks.back().ok && st.invariants[i] >= 2 &&
        (i == 0 || mpz_divisible_p(st.invariants[i].get_mpz_t(), st.invariants[i - 1].get_mpz_t()));
    product *= st.invariants[i];
  }
  // φ and λ are computed again from the factorization of N, so that st is compared with values it
  // did not supply. The product of the factors must be φ and the last one λ.
  const mp::Int phi = arithmp::phi(g.fn), lambda = arithmp::carmichael_lambda(g.fn);
  ok = ok && product == phi && st.phi == phi && st.lambda == lambda &&
       (st.invariants.empty() || st.invariants.back() == lambda);
  if (s.json) {
    json::Line o("structure");
    o.key("n").integer(n).key("phi").integer(st.phi).key("lambda").integer(st.lambda);
    o.key("facteurs_invariants").begin_array();
    for (const mp::Int& d : st.invariants) o.integer(d);
    o.end_array().key("elements").begin_array();
    for (const mp::Int& e : st.elements) o.integer(e);
    // Unlike the 64-bit form, this object also carries the factorization of N.
    o.end_array().key("facteurs");
    mp::json_factorization(o, g.fn);
    o.write(s, ok);
    return;
  }
  if (s.quiet) {
    s.out << arithmp::decimal(st.phi) << ' ' << arithmp::decimal(st.lambda);
    for (const mp::Int& d : st.invariants) s.out << ' ' << arithmp::decimal(d);
    s.end_result(ok);
    return;
  }
  console::Writer& out = s.out;
  out << title << "\n\n";
  mp::write_modulus_factorization(s, g.fn, n);
  out << "φ(N) = " << mp::factored_text(st.phi, g.fphi, s.width) << " éléments\n";
  out << "λ(N) = " << mp::factored_text(st.lambda, g.fl, s.width)
      << ", le plus grand ordre d'un élément\n";
  out << "q = φ/λ = " << shown(st.phi / st.lambda, s.width) << " : U(N) "
      << (st.cyclic() ? "est cyclique.\n" : "n'est pas cyclique.\n");
  out << "Facteurs invariants (d1 | d2 | … | dk) : U(N) ≅ "
      << cyclic_product_mp(st.invariants, s.width) << '\n';
  out << "\nUn élément de chaque ordre di, vérifié par des puissances calculées à part :\n";
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const std::string e = shown(st.elements[i], s.width);
    out << "  d" << i + 1 << " = " << shown(st.invariants[i], s.width) << " : " << e << ", " << e
        << "^d" << i + 1 << " ≡ " << shown(checks[i].power, s.width);
    // The witnesses in one clause: every a^(d/q) ≢ 1 is the usual case; a ≡ 1 is named.
    std::string primes;
    // The primes q with a^(d/q) ≢ 1 are gathered into one clause after the loop, while a power
    // equal to 1, which shows that the order is smaller than d, is written out at once.
    for (const mp::OrderCheck::Power& p : checks[i].reduced) {
      if (p.value == 1)
        out << ", " << e << "^(d" << i + 1 << '/' << shown(p.q, s.width) << ") ≡ 1";
      else
        primes += (primes.empty() ? "" : ", ") + shown(p.q, s.width);
    }
    if (!primes.empty()) out << ", " << e << "^(d" << i + 1 << "/q) ≢ 1 pour q = " << primes;
    out << '\n';
  }
  out << "  d1 · … · dk = " << shown(product, s.width) << (product == phi ? " = φ(N)" : " ≠ φ(N)")
      << ", et d" << st.invariants.size()
      << (st.invariants.back() == lambda ? " = λ(N)\n" : " ≠ λ(N)\n");
  // The primes of λ are listed beside those of N because the orders above rest on them too.
  mp::write_prime_statuses(s, {&g.fn, &g.fl});
  // The closing line uses arithmp::decimal, which takes no display width, unlike shown in the text
  // above.
  out << "\nU(" << arithmp::decimal(n) << ") ≅ ";
  for (std::size_t i = 0; i < st.invariants.size(); ++i)
    out << (i == 0 ? "C(" : " × C(") << arithmp::decimal(st.invariants[i]) << ')';
  s.end_result(ok);
}

void structure_query(Session& s, const Numbers& args, const std::string& factors) {
  // The size of N picks the path: multiprecision beyond 64 bits, plain u64 arithmetic otherwise.
  if (mp::beyond_64(args[0])) return structure_mp(s, big_number(args[0], "N", 2), factors);
  // Below 2^64 the factors given by the user go through given_factors, but solve factors N on its
  // own and does not receive them.
  if (!factors.empty()) mp::given_factors(big_number(args[0], "N", 2), factors);
  const Result r = solve(mp::modulus_below_64(args[0], "N"));
  if (s.json)
    write_json(s, r);
  else if (s.quiet)
    write_quiet(s, r);
  else
    explain(s, r);
}

}  // namespace

void add_structure_command(CLI::App& app, Session& session) {
  // The string is shared because the option fills it at parsing and the callback reads it later,
  // both after this function has returned; the copy captured by the lambda keeps it alive.
  auto factors = std::make_shared<std::string>();
  CLI::App* sub = add_command(
      app, session,
      {"structure",
       "La structure de U(N) : φ(N), λ(N), q = φ/λ, et U(N) ≅ C(d1) × … × C(dk) avec "
       "d1 | d2 | … | dk, un élément de chaque ordre di.",
       {{"N", "le module, N ≥ 2"}},
       [factors](Session& s, const Numbers& args) { structure_query(s, args, *factors); },
       true,
       "Forme courte (-q) : « φ λ d1 … dk » séparés par une espace (100 donne « 40 20 2 "
       "20 », 2 donne « 1 1 »)."});
  mp::add_factors_option(sub, *factors);
}

}  // namespace explorer
