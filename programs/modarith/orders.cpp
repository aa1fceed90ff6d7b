// modarith orders N: every unit modulo N with its order, the count of each order, the
// generators; --cycles also writes each unit's powers up to 1.
#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <string>

#include "arith64/group.hpp"
#include "checks.hpp"
#include "explorer.hpp"
#include "json.hpp"
#include "progress.hpp"
#include "text.hpp"

namespace explorer {
namespace {

constexpr u64 orders_limit = 1000000;
constexpr u64 cycles_limit = 10000;

// Items separated by blanks, as many on a line as fit in the explanations' width (80 when they
// are not wrapped, so that each line ends before the list does).
class Filler {
 public:
  Filler(console::Writer& out, std::size_t width) : out_(out), width_(width == 0 ? 80 : width) {}
  void put(const std::string& item) {
    if (used_ > 0 && used_ + 1 + item.size() > width_) {
      out_ << '\n';
      used_ = 0;
    }
    out_ << (used_ > 0 ? " " : "") << item;
    used_ += (used_ > 0) + item.size();
  }
  void end() {
    if (used_ > 0) out_ << '\n';
    used_ = 0;
  }

 private:
  console::Writer& out_;
  std::size_t width_;
  std::size_t used_ = 0;
};

std::size_t digits(u64 x) {
  return std::to_string(x).size();
}

struct Options {
  bool cycles = false;
};

struct Result {
  u64 n;
  Factorization fn;
  u64 phi, lambda;
  std::vector<std::pair<u64, u64>> units;  // (a, order)
  std::map<u64, u64> counts;               // order → how many units have it
  std::vector<u64> generators;
  bool ok;
};

// Every order, each proved by its powers.
Result solve(u64 n) {
  Result r{n, arith64::factor(n), 0, 0, {}, {}, {}, false};
  r.phi = phi_formula(r.fn);
  r.lambda = lambda_formula(r.fn);
  const Factorization fl = arith64::factor(r.lambda);
  r.units.reserve(r.phi);
  std::map<u64, Factorization> order_factors;
  bool ok = check_factorization(n, r.fn);
  for (u64 a = 1; a < n; ++a) {
    if (std::gcd(a, n) != 1) continue;
    const u64 k = arith64::order(a, n, r.fn);
    auto [at, fresh] = order_factors.try_emplace(k);
    if (fresh) at->second = divisor_factorization(k, fl);
    ok = ok && check_order(a, n, k, at->second).ok;
    r.units.emplace_back(a, k);
    ++r.counts[k];
  }
  for (const auto& [a, k] : r.units)
    if (k == r.phi) r.generators.push_back(a);
  // The counts cover U(N), and a cyclic group has φ(φ(N)) generators (a non-cyclic one none).
  const bool cyclic = r.lambda == r.phi;
  r.ok = ok && r.units.size() == r.phi &&
         r.generators.size() == (cyclic ? phi_formula(arith64::factor(r.phi)) : 0);
  return r;
}

void write_quiet(Session& s, const Result& r) {
  bool first = true;
  for (const auto& [k, c] : r.counts) {
    s.out << (first ? "" : " ") << k << ':' << c;
    first = false;
  }
  s.end_result(r.ok);
}

// {"commande": "orders", "n", "phi", "lambda", "ordres": [{"ordre", "nombre"}], "generateurs"}:
// how many units have each order, and how many generate U(N).
void write_json(Session& s, const Result& r) {
  json::Line o("orders");
  o.key("n").integer(r.n).key("phi").integer(r.phi).key("lambda").integer(r.lambda);
  o.key("ordres").begin_array();
  for (const auto& [k, c] : r.counts)
    o.begin_object().key("ordre").integer(k).key("nombre").integer(c).end_object();
  o.end_array().key("generateurs").integer(u64{r.generators.size()}).write(s, r.ok);
}

void explain(Session& s, const Result& r, bool cycles) {
  console::Writer& out = s.out;
  const u64 n = r.n, phi = r.phi, lambda = r.lambda;
  const Factorization& fn = r.fn;
  const auto& units = r.units;
  const auto& counts = r.counts;
  const auto& generators = r.generators;
  const bool cyclic = lambda == phi;
  bool ok = r.ok;
  out << "Ordres des éléments de U(" << n << ")\n\n";
  if (fn.size() == 1 && fn[0].e == 1) {
    out << n << " est premier";
  } else {
    out << n << " = ";
    write_factorization(out, fn);
  }
  out << ", φ(" << n << ") = ";
  write_count(out, phi, "unité", "unités");
  out << ", λ(" << n << ") = " << lambda << ".\n";
  if (cycles) {
    out << "\nLes puissances de chaque unité jusqu'à 1 :\n\n";
    for (const auto& [a, k] : units) {
      if (stop_between_lines(s)) return;
      u64 x = a, length = 1;
      out << x;
      while (x != 1) {
        x = arith64::mul_mod(x, a, n);
        out << ' ' << x;
        ++length;
      }
      out << '\n' << a << " est d'ordre " << k;
      if (length != k) {
        out << faux;
        ok = false;
      }
      out << "\n\n";
      out.flush();
    }
  }
  out << "\nChaque unité a et son ordre, notés (a ordre) :\n";
  Filler pairs(out, s.width);
  for (const auto& [a, k] : units) {
    if (stop_between_lines(s)) return;
    pairs.put('(' + std::to_string(a) + ' ' + std::to_string(k) + ')');
  }
  pairs.end();
  out.flush();

  out << "\nNombre d'éléments de chaque ordre :\n";
  std::size_t order_width = 0, count_width = 0;
  for (const auto& [k, c] : counts) {
    order_width = std::max(order_width, digits(k));
    count_width = std::max(count_width, digits(c));
  }
  for (const auto& [k, c] : counts) {
    out << "  ordre ";
    out << std::string(order_width - digits(k), ' ');
    out << k << " : ";
    out << std::string(count_width - digits(c), ' ');
    out << c << '\n';
  }
  out << "  total : " << units.size() << (units.size() == phi ? " = φ(" : " ≠ φ(") << n << ")\n";
  if (cyclic) {
    out << "\nU(" << n << ") est cyclique : ";
    if (generators.size() == 1) {
      out << "son unique générateur est " << generators[0] << ".\n";
    } else {
      out << "ses φ(" << phi << ") = " << generators.size()
          << " générateurs, les éléments d'ordre φ(" << n << ") = " << phi << " :\n";
      Filler list(out, s.width);
      for (u64 g : generators) {
        if (stop_between_lines(s)) return;
        list.put(std::to_string(g));
      }
      list.end();
    }
  } else {
    out << "\nU(" << n << ") n'est pas cyclique : aucun élément n'atteint l'ordre φ(" << n
        << ") = " << phi << ", le plus grand ordre est λ(" << n << ") = " << lambda << ".\n";
  }
  out << "\nVérification, par des puissances calculées à part : pour chaque unité a d'ordre k, "
         "a^k ≡ 1 et a^(k/q) ≢ 1 pour tout premier q | k"
      << (cycles ? ", et k est la longueur de son cycle" : "") << " : "
      << (ok ? "tous justes" : "erreur");
  s.end_result(ok);
}

void orders_query(Session& s, const Numbers& args, const Options& options) {
  const u64 n = modulus(args[0], "N", orders_limit);
  // The quiet form has no cycles to write.
  if (options.cycles && !s.quiet && n > cycles_limit)
    throw InputError("N = " + std::to_string(n) +
                     " : --cycles écrit toutes les puissances de "
                     "chaque unité, pour N ≤ 10^4 seulement");
  // Up to 10^6 units of text: a stopping signal ends it between two lines (and one that comes
  // while the orders are computed, before the first).
  InterruptGuard interrupt(s);
  const Result r = solve(n);
  if (s.json)
    write_json(s, r);
  else if (s.quiet)
    write_quiet(s, r);
  else
    explain(s, r, options.cycles);
}

}  // namespace

void add_orders_command(CLI::App& app, Session& session) {
  auto options = std::make_shared<Options>();
  CLI::App* command = add_command(
      app, session,
      {"orders",
       "L'ordre de chaque unité modulo N, le nombre d'éléments de chaque ordre et les "
       "générateurs quand U(N) est cyclique.",
       {{"N", "le module, 2 ≤ N ≤ 10^6"}},
       [options](Session& s, const Numbers& args) { orders_query(s, args, *options); },
       true,
       "Forme courte (-q) : « ordre:nombre » pour chaque ordre, par ordre croissant, séparés par "
       "une espace (100 donne « 1:1 2:3 4:4 5:4 10:12 20:16 »)."});
  command->add_flag("--cycles", options->cycles,
                    "écrit aussi les puissances de chaque unité jusqu'à 1 (N ≤ 10^4)");
}

}  // namespace explorer
