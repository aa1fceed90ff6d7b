// modarith inverse A N: the inverse of A modulo N by the extended Euclidean algorithm, with the
// table a course writes, or the gcd that forbids it.
#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "arith64/euclid.hpp"
#include "arith64/integer.hpp"
#include "arithmp/euclid.hpp"
#include "explorer.hpp"
#include "json.hpp"
#include "text.hpp"
#include "toolkit_numbers.hpp"

namespace explorer {
namespace {

struct Query {
  Int given;  // A as written, of either sign
  Int a, n;   // a = A mod N
};

Query read_query(const Numbers& args) {
  Query q;
  q.n = big_number(args[1], "N", 2);
  q.given = big_signed_number(args[0], "A");
  q.a = reduced(q.given, q.n);
  return q;
}

struct Result {
  Int gcd, inverse;  // inverse: in 1 … N − 1 when gcd = 1
  bool ok = false;   // the check: A·inverse ≡ 1 (mod N), or gcd(A, N) > 1 found apart
};

// The inverse on 64-bit words.
Result solve_small(u64 a, u64 n) {
  Result r;
  const u64 x = arith64::inverse_mod(a, n);
  if (x != 0) {
    r.gcd = 1;
    r.inverse = arithmp::from_u64(x);
    r.ok = arith64::mul_mod(a, x, n) == 1;
  } else {
    const u64 g = std::gcd(a, n);
    r.gcd = arithmp::from_u64(g);
    r.ok = g > 1;
  }
  return r;
}

// The inverse from the Bézout coefficient u of a (a·u + n·v = gcd), checked by a product.
Result from_bezout(const Int& a, const Int& n, const Int& g, const Int& u) {
  Result r;
  r.gcd = g;
  if (g == 1) {
    r.inverse = reduced(u, n);
    r.ok = reduced(Int(a * r.inverse), n) == 1;
  } else {
    Int apart;
    mpz_gcd(apart.get_mpz_t(), a.get_mpz_t(), n.get_mpz_t());
    r.ok = g > 1 && apart == g;
  }
  return r;
}

Result solve(const Query& q) {
  if (arithmp::fits_u64(q.n)) return solve_small(arithmp::to_u64(q.a), arithmp::to_u64(q.n));
  // GMP's subquadratic gcd: the table, quadratic, is only for the explained text.
  Int g, u;
  mpz_gcdext(g.get_mpz_t(), u.get_mpz_t(), nullptr, q.a.get_mpz_t(), q.n.get_mpz_t());
  return from_bezout(q.a, q.n, g, u);
}

// The rows of the table, as text: q, r, and the coefficients of a and of n. A long table keeps
// its first and last rows only (numbers of thousands of digits take thousands of rows).
struct Table {
  static constexpr std::size_t kept = 50;  // rows kept at each end
  std::vector<std::array<std::string, 4>> rows;
  std::size_t omitted = 0;  // rows left out after the first kept ones
  Int gcd, u, v;            // gcd = a·u + n·v
};

template <class Natural, class Integer>
class TableText : public arith64::EuclidStepsOf<Natural, Integer> {
 public:
  TableText(Table& table, std::size_t width) : table_(table), width_(width) {}
  void on_row(const arith64::EuclidRow<Natural, Integer>& row) override {
    if (count_ < Table::kept)
      table_.rows.push_back(text(row, count_ < 2));
    else if (last_.size() < Table::kept)
      last_.push_back(row);
    else
      last_[(count_ - Table::kept) % Table::kept] = row;
    ++count_;
  }
  // Adds the last rows, in order, once the table is complete.
  void finish() {
    const std::size_t later = count_ - std::min(count_, Table::kept);
    table_.omitted = later - last_.size();
    for (std::size_t i = 0; i < last_.size(); ++i)
      table_.rows.push_back(text(last_[(later + i) % last_.size()], false));
  }

 private:
  std::array<std::string, 4> text(const arith64::EuclidRow<Natural, Integer>& row, bool start) {
    return {start ? "" : shown(as_int(row.q), width_), shown(as_int(row.r), width_),
            signed_shown(as_int(row.v), width_), signed_shown(as_int(row.u), width_)};
  }

  Table& table_;
  std::size_t width_;
  std::size_t count_ = 0;
  std::vector<arith64::EuclidRow<Natural, Integer>> last_;  // a ring of the last rows
};

// The table from n and a: the 64-bit code below 2^64.
Table table_of(const Query& q, std::size_t width) {
  Table t;
  if (arithmp::fits_u64(q.n)) {
    TableText<u64, arith64::i128> text(t, width);
    const auto b = arith64::extended_euclid<u64, arith64::i128>(arithmp::to_u64(q.n),
                                                                arithmp::to_u64(q.a), &text);
    text.finish();
    t.gcd = as_int(b.gcd);
    t.u = as_int(b.v);
    t.v = as_int(b.u);
  } else {
    TableText<Int, Int> text(t, width);
    const arithmp::Bezout b = arithmp::extended_euclid(q.n, q.a, &text);
    text.finish();
    t.gcd = b.gcd;
    t.u = b.v;
    t.v = b.u;
  }
  return t;
}

// The table in columns; a table wider than the text, one row per line, each value named.
void write_table(console::Writer& out, const Table& t, std::size_t width) {
  const std::array<std::string, 4> head = {"q", "r", "u", "v"};
  std::array<std::size_t, 4> widths{};
  std::size_t total = 1;
  for (std::size_t c = 0; c < 4; ++c) {
    widths[c] = columns(head[c]);
    for (const auto& row : t.rows) widths[c] = std::max(widths[c], columns(row[c]));
    total += widths[c] + 3;
  }
  const auto omitted = [&](std::size_t i) {
    if (i == Table::kept && t.omitted != 0) out << "  … " << t.omitted << " lignes omises …\n";
  };
  if (width != 0 && total > width) {
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
      const auto& row = t.rows[i];
      omitted(i);
      out << "  ";
      if (!row[0].empty()) out << "q = " << row[0] << " : ";
      out << "r = " << row[1] << ", u = " << row[2] << ", v = " << row[3] << '\n';
    }
    return;
  }
  const auto line = [&](const std::array<std::string, 4>& cells) {
    out << ' ';
    for (std::size_t c = 0; c < 4; ++c)
      out << std::string(widths[c] - columns(cells[c]) + 3, ' ') << cells[c];
    out << '\n';
  };
  line(head);
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    omitted(i);
    line(t.rows[i]);
  }
}

void write_quiet(Session& s, const Result& r) {
  if (r.gcd == 1)
    s.out << arithmp::decimal(r.inverse);
  else
    s.out << "aucune";
  s.end_result(r.ok);
}

// {"commande": "inverse", "a", "n", "inverse" (null when there is none), "pgcd"}.
void write_json(Session& s, const Query& q, const Result& r) {
  json::Line o("inverse");
  o.key("a").integer(q.given).key("n").integer(q.n).key("inverse");
  if (r.gcd == 1)
    o.integer(r.inverse);
  else
    o.null();
  o.key("pgcd").integer(r.gcd).write(s, r.ok);
}

void explain(Session& s, const Query& q) {
  console::Writer& out = s.out;
  const std::size_t w = s.width;
  const std::string given = signed_shown(q.given, w), a = shown(q.a, w), n = shown(q.n, w);
  out << "Inverse de " << given << " modulo " << n << "\n\n";
  if (q.given != q.a)
    out << given << " ≡ " << a << " (mod " << n << ") : on calcule avec " << a << ".\n\n";
  const Table t = table_of(q, w);
  out << "Algorithme d'Euclide étendu sur " << n << " et " << a
      << " : chaque reste r est le reste de la division des deux précédents, de quotient q, et "
         "chaque ligne garde r = "
      << a << " · u + " << n << " · v.\n";
  write_table(out, t, w);
  const std::string g = shown(t.gcd, w), u = signed_shown(t.u, w), v = signed_shown(t.v, w);
  const auto factor = [](const Int& x, const std::string& text) {
    return x < 0 ? "(" + text + ")" : text;
  };
  out << "Le dernier reste non nul est le pgcd : pgcd(" << a << ", " << n << ") = " << g << " = "
      << a << " · " << factor(t.u, u) << " + " << n << " · " << factor(t.v, v) << ".\n";
  const Result r = from_bezout(q.a, q.n, t.gcd, t.u);
  out << '\n';
  if (t.gcd == 1) {
    const std::string x = shown(r.inverse, w);
    out << "Modulo " << n << ", le terme " << n << " · v disparaît : " << a << " · "
        << factor(t.u, u) << " ≡ 1, donc " << a << "⁻¹ ≡ " << u;
    if (t.u != r.inverse) out << " ≡ " << x;
    out << " (mod " << n << ").\n\n";
    const Int product = q.a * r.inverse;
    Int k = product / q.n;
    out << "Vérification : " << a << " · " << x << " = " << shown(product, w);
    if (k != 0)
      out << " = " << shown(k, w) << " · " << n << " + " << shown(Int(product - k * q.n), w);
    out << " ≡ " << shown(reduced(product, q.n), w) << " (mod " << n << ").\n";
  } else {
    out << "Le pgcd vaut " << g << " > 1 : " << a << " · x − " << n << " · y est toujours un "
        << "multiple de " << g << ", jamais 1, donc " << given << " n'a pas d'inverse modulo " << n
        << ".\n\n";
    out << "Vérification : " << g << " divise " << a << " (" << a << " = "
        << shown(Int(q.a / t.gcd), w) << " · " << g << ") et " << n << " (" << n << " = "
        << shown(Int(q.n / t.gcd), w) << " · " << g << ").\n";
  }
  out << "\nInverse de " << given << " modulo " << n << " : ";
  if (t.gcd == 1)
    out << arithmp::decimal(r.inverse);
  else
    out << "aucune";
  s.end_result(r.ok);
}

void inverse_query(Session& s, const Numbers& args) {
  const Query q = read_query(args);
  if (s.json)
    write_json(s, q, solve(q));
  else if (s.quiet)
    write_quiet(s, solve(q));
  else
    explain(s, q);
}

}  // namespace

void add_inverse_command(CLI::App& app, Session& session) {
  add_command(app, session,
              {"inverse",
               "L'inverse de A modulo N par l'algorithme d'Euclide étendu, avec sa table "
               "(quotients, restes et coefficients de Bézout) ; aucun quand pgcd(A, N) > 1.",
               {{"A", "un entier de signe quelconque, de toute taille"},
                {"N", "le module, N ≥ 2, de toute taille"}},
               inverse_query,
               true,
               "Forme courte (-q) : l'inverse dans 0 … N − 1, ou « aucune »."});
}

}  // namespace explorer
