// modarith stats X: the smallest primitive root of every odd prime p < X, how often each root
// occurs, a bar chart of it, and the share of primes with 2, 3, 5, 6, 7 or 10 as a primitive root
// beside Artin's densities.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "arith64/ranges.hpp"
#include "json.hpp"
#include "progress.hpp"
#include "range_commands.hpp"

namespace explorer {
namespace {

using arith64::PrimitiveRootSieve;

constexpr std::size_t block_size = 1 << 16;
// In each block the first prime, every prime at this distance in the list, and each prime
// whose root is larger than every earlier root of the block are checked independently.
constexpr std::size_t check_stride = 4096;

struct Options {
  bool csv = false;
  unsigned threads = 0;
  PlantedAnswer planted;
};

struct Tally {
  u64 primes = 0;
  std::vector<u64> roots;  // roots[g]: the number of primes whose smallest root is g
  u64 artin[PrimitiveRootSieve::kArtinCount] = {};
  u64 max_root = 0, max_root_prime = 0;  // the largest root and its first prime
  bool ok = true;
};

// Columns of the terminal standard output goes to, else $COLUMNS, else 80.
unsigned terminal_width() {
  winsize size{};
  if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col >= 20) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const long n = std::strtol(columns, nullptr, 10);
    if (n >= 20 && n <= 10000) return static_cast<unsigned>(n);
  }
  return 80;
}

unsigned digits(u64 v) {
  unsigned d = 1;
  while (v >= 10) v /= 10, ++d;
  return d;
}

void pad(console::Writer& out, u64 value, unsigned width) {
  for (unsigned d = digits(value); d < width; ++d) out << ' ';
  out << value;
}

// A bar of length units/8 columns, in Unicode blocks (full blocks, then one eighth-block).
void write_bar(console::Writer& out, u64 eighths) {
  static constexpr const char* partial[8] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
  for (u64 k = 0; k < eighths / 8; ++k) out << "█";
  out << partial[eighths % 8];
}

// v with the decimal comma of the explained text, right-aligned in width columns.
void write_decimal(console::Writer& out, double v, int width, int decimals) {
  std::string text;
  console::Writer(text).fixed(v, width, decimals).flush();
  std::replace(text.begin(), text.end(), '.', ',');
  out << text;
}

void write_signed(console::Writer& out, double v, int decimals) {
  out << (v < 0 ? "−" : "+");
  write_decimal(out, v < 0 ? -v : v, 0, decimals);
}

// The roots that occur, in increasing order, with their counts.
struct Result {
  Tally total;
  std::vector<std::pair<u64, u64>> table;  // (root, count)
  bool ok = false;
};

// The tally of the primes below x, on every thread; nothing when Ctrl-C ended the run (which
// then says so on standard error).
std::optional<Result> solve(Session& s, u64 x, const Options& o) {
  const u64 last = x - 1;  // the primes p < X
  const std::size_t blocks = static_cast<std::size_t>((last - 1) / block_size + 1);
  const unsigned threads = o.threads != 0 ? o.threads : std::min(available_threads(), 256u);
  auto tables = std::make_shared<const arith64::SievingPrimes>(last);
  std::vector<std::unique_ptr<PrimitiveRootSieve>> sieves(threads);

  auto compute = [&](std::size_t i, Tally& t, unsigned worker) {
    auto& sieve = sieves[worker];
    if (!sieve) sieve = std::make_unique<PrimitiveRootSieve>(tables, block_size);
    const u64 lo = 1 + i * block_size;
    t = Tally{};
    t.ok = sieve->run(lo, static_cast<std::size_t>(std::min<u64>(block_size, last - lo + 1)));
    const auto& primes = sieve->primes();
    const std::vector<u64>* roots = &sieve->roots();
    // A test's planted answer: the block's roots again, with it in place.
    std::vector<u64> planted_roots;
    if (o.planted.n != 0) {
      const auto at = std::lower_bound(primes.begin(), primes.end(), o.planted.n);
      if (at != primes.end() && *at == o.planted.n) {
        planted_roots = *roots;
        planted_roots[static_cast<std::size_t>(at - primes.begin())] = o.planted.root;
        roots = &planted_roots;
      }
    }
    const auto& artin = sieve->artin();
    t.primes = primes.size();
    // The primes counted by their set of Artin bases, then each base from the sets.
    u64 sets[1u << PrimitiveRootSieve::kArtinCount] = {};
    for (std::size_t k = 0; k < primes.size(); ++k) {
      const u64 g = (*roots)[k];
      if (g >= t.roots.size()) t.roots.resize(g + 1);
      ++t.roots[g];
      ++sets[artin[k] & (std::size(sets) - 1)];
      const bool larger = g > t.max_root;
      if (larger) t.max_root = g, t.max_root_prime = primes[k];
      if ((larger || k % check_stride == 0) && !check_smallest_root(primes[k], g, artin[k]))
        t.ok = false;
    }
    for (std::size_t set = 0; set < std::size(sets); ++set)
      for (std::size_t a = 0; a < PrimitiveRootSieve::kArtinCount; ++a)
        t.artin[a] += ((set >> a) & 1) * sets[set];
  };
  Progress progress(s.err, stderr_is_terminal(), last, "n");
  InterruptGuard interrupt;
  Tally total;
  // The tallies add up in any order: a tie on the largest root keeps the smaller prime.
  auto consume = [&](const Tally& t) {
    total.primes += t.primes;
    if (t.roots.size() > total.roots.size()) total.roots.resize(t.roots.size());
    for (std::size_t g = 0; g < t.roots.size(); ++g) total.roots[g] += t.roots[g];
    for (std::size_t a = 0; a < PrimitiveRootSieve::kArtinCount; ++a) total.artin[a] += t.artin[a];
    if (t.max_root > total.max_root ||
        (t.max_root == total.max_root && t.max_root_prime < total.max_root_prime))
      total.max_root = t.max_root, total.max_root_prime = t.max_root_prime;
    total.ok = total.ok && t.ok;
  };
  const bool complete = run_unordered<Tally>(
      blocks, threads, compute, consume,
      [&](std::size_t done) { progress.update(std::min<u64>(last, done * block_size)); });
  progress.finish();
  if (!complete) {
    s.err << "modarith: interrompu avant la fin ; rien n'est écrit\n";
    s.err.flush();
    s.raise(InterruptGuard::status());
    return std::nullopt;
  }
  // The table covers every prime counted.
  Result r;
  r.total = total;
  for (std::size_t g = 0; g < total.roots.size(); ++g)
    if (total.roots[g] != 0) r.table.emplace_back(g, total.roots[g]);
  u64 sum = 0;
  for (const auto& [g, c] : r.table) sum += c;
  r.ok = total.ok && sum == total.primes;
  return r;
}

void write_csv(Session& s, const Result& r) {
  console::Writer& out = s.out;
  const double n = static_cast<double>(r.total.primes);
  out << "root,count,proportion\n";
  for (const auto& [g, c] : r.table) {
    out << g << ',' << c << ',';
    out.fixed(static_cast<double>(c) / n, 0, 6);
    out << '\n';
  }
  if (!r.ok) s.end_result(false);
}

void write_quiet(Session& s, const Result& r) {
  for (const auto& [g, c] : r.table) s.out << g << ' ' << c << '\n';
  if (!r.ok) s.end_result(false);
}

// {"commande": "stats", "x", "premiers", "racines": [{"racine", "nombre"}], "plus_grande_racine",
// "premier_de_la_plus_grande"}: the primes p < X counted by their smallest root.
void write_json(Session& s, u64 x, const Result& r) {
  json::Line o("stats");
  o.key("x").integer(x).key("premiers").integer(r.total.primes).key("racines").begin_array();
  for (const auto& [g, c] : r.table)
    o.begin_object().key("racine").integer(g).key("nombre").integer(c).end_object();
  o.end_array().key("plus_grande_racine").integer(r.total.max_root);
  o.key("premier_de_la_plus_grande").integer(r.total.max_root_prime).write(s, r.ok);
}

void explain(Session& s, u64 x, const Result& result) {
  console::Writer& out = s.out;
  const Tally& total = result.total;
  const std::vector<std::pair<u64, u64>>& table = result.table;
  const bool ok = result.ok;
  const double n = static_cast<double>(total.primes);
  out << "Plus petites racines primitives des nombres premiers impairs p < " << x << "\n\n";
  out << "Nombres premiers comptés : " << total.primes;
  s.end_result(ok);
  if (total.primes == 0) return;
  out << '\n';
  const unsigned root_width = std::max(6u, digits(table.back().first));
  u64 largest = 0;
  for (const auto& [g, c] : table) largest = std::max(largest, c);
  const unsigned count_width = std::max(6u, digits(largest));
  out << "racine  nombre  proportion\n";
  for (const auto& [g, c] : table) {
    pad(out, g, root_width);
    out << "  ";
    pad(out, c, count_width);
    out << "  ";
    write_decimal(out, static_cast<double>(c) / n, 10, 6);
    out << '\n';
  }
  out << "\nLa plus grande des plus petites racines : " << total.max_root
      << ", atteinte d'abord pour p = " << total.max_root_prime << "\n\n";

  // One bar per root, the longest filling the width the labels leave but the last column,
  // where some terminals wrap.
  const unsigned width = terminal_width();
  const unsigned label = root_width + 1, tail = 1 + digits(largest);
  const unsigned room = width > label + tail + 8 ? width - label - tail - 1 : 8;
  for (const auto& [g, c] : table) {
    pad(out, g, root_width);
    out << ' ';
    // A root that occurs gets a sliver at least, so that no count shows as none.
    write_bar(out, std::max<u64>(1, static_cast<u64>(static_cast<double>(c) /
                                                         static_cast<double>(largest) * room * 8 +
                                                     0.5)));
    out << ' ' << c << '\n';
  }

  out << "\nPour a fixé, la part des p dont a est racine primitive,\nface à la densité conjecturée "
         "par Artin :\n";
  out << "   a   part observée   densité d'Artin      écart\n";
  for (std::size_t k = 0; k < PrimitiveRootSieve::kArtinCount; ++k) {
    const u64 a = PrimitiveRootSieve::kArtinBases[k];
    // The primes p < X that divide a are left out.
    u64 counted = total.primes;
    for (u64 r : {3, 5, 7})
      if (a % r == 0 && r < x) --counted;
    const double density = arith64::artin_density(a);
    pad(out, a, 4);
    out << "      ";
    // No prime counted for a (X = 4, a = 3 or 6): no share, rather than a share of 0.
    if (counted == 0) {
      out << "       —          ";
      write_decimal(out, density, 8, 6);
      out << "           —\n";
      continue;
    }
    const double share = static_cast<double>(total.artin[k]) / static_cast<double>(counted);
    write_decimal(out, share, 8, 6);
    out << "          ";
    write_decimal(out, density, 8, 6);
    out << "   ";
    write_signed(out, share - density, 6);
    out << '\n';
  }
  out << "(densité d'Artin : la constante A = 0,3739558…, sauf pour a = 5, dont la partie sans\n"
         "carré est ≡ 1 (mod 4) : A · (1 + 1/19) = 0,393638…)\n";
}

void stats_query(Session& s, const Numbers& args, const Options& o) {
  const u64 x = number(args[0], "X", 3, arith64::kRangeLimit - 1);
  const std::optional<Result> r = solve(s, x, o);
  if (!r) return;
  if (s.json)
    write_json(s, x, *r);
  else if (o.csv)
    write_csv(s, *r);
  else if (s.quiet)
    write_quiet(s, *r);
  else
    explain(s, x, *r);
}

}  // namespace

void add_stats_command(CLI::App& app, Session& session) {
  add_stats_command(app, session, {});
}

void add_stats_command(CLI::App& app, Session& session, const PlantedAnswer& planted) {
  auto options = std::make_shared<Options>();
  options->planted = planted;
  CLI::App* command = add_command(
      app, session,
      {"stats",
       "La plus petite racine primitive de chaque nombre premier impair p < X, et leurs "
       "fréquences.",
       {{"X", "la borne, 3 ≤ X < 2^40"}},
       [options](Session& s, const Numbers& args) { stats_query(s, args, *options); },
       false,
       "Le tableau des racines (nombre de premiers, proportion), la plus grande et son premier "
       "p, un histogramme à la largeur du terminal, et pour a = 2, 3, 5, 6, 7, 10 la part des "
       "p (ne divisant pas a) dont a est racine primitive, face à la densité d'Artin.\n"
       "Avec -q : une ligne « racine nombre » par racine. Un crible segmenté, sur tous les "
       "cœurs ; Ctrl-C arrête le calcul."});
  command->add_flag("--csv", options->csv, "en CSV : root,count,proportion");
  add_threads_option(*command, options->threads);
}

}  // namespace explorer
