// modarith scan A B: φ(n), λ(n) and q = φ(n)/λ(n) for every n of a range, by a segmented sieve
// on every core, with the records of q; --records, --summary, --csv.
#include <algorithm>
#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "arith64/integer.hpp"
#include "arith64/ranges.hpp"
#include "json.hpp"
#include "progress.hpp"
#include "range_commands.hpp"

namespace explorer {
namespace {

using arith64::ScanSummary;

// Above this many lines the output is refused without --force.
constexpr u64 line_limit = 100000000;
// Numbers per block: the sieve's arrays stay in the core's cache; a block of lines is small
// enough that the blocks in flight stay a few megabytes.
constexpr std::size_t line_block = 8192;
// A summary's block is about √B long, within these bounds: short enough for the core's L2,
// long enough that each block's start in every sieving prime (up to √B) is a small cost. A
// summary writes no φ or λ array, so its 16-byte cells alone share the L2.
constexpr std::size_t summary_block_min = 32768;
constexpr std::size_t summary_block_max = 65536;
constexpr unsigned line_threads = 16;
// Each block's first n and, in the forms that write lines, every n at this distance are
// re-derived independently.
constexpr std::size_t check_stride = 4096;
// The record marker.
constexpr std::string_view record_mark = " *****";

struct Options {
  bool records = false;
  bool summary = false;
  bool csv = false;
  bool force = false;
  unsigned threads = 0;
  PlantedAnswer planted;
};

// A block-local record of q: the only n of the block that can be a record of the whole range.
struct Candidate {
  u64 n, phi, lambda;
  std::size_t end;  // where its line ends in the block's text (before the newline)
};

struct Block {
  std::string text;
  std::vector<Candidate> candidates;
  ScanSummary summary;
  bool ok = true;
};

struct Text {
  std::string text;
  console::Writer writer{text};
};

enum class Form { lines, quiet_lines, json_lines, csv, records, summary };

void write_line(console::Writer& out, Form form, u64 n, u64 phi, u64 lambda) {
  const u64 q = phi / lambda;
  switch (form) {
    case Form::csv:
      out << n << ',' << phi << ',' << lambda << ',' << q;
      break;
    case Form::quiet_lines:
      out << n << ' ' << phi << ' ' << lambda << ' ' << q;
      break;
    case Form::json_lines:
      out << json::range_line(n, phi, lambda);
      break;
    default:
      out << "U(" << n << ") : φ = " << phi << ", λ = " << lambda;
      if (q == 1)
        out << ", cyclique";
      else
        out << ", q = " << q;
  }
}

}  // namespace

// "nombre_non_cycliques Σφ Σλ q_max n": slices of a range add up.
void write_quiet_summary(console::Writer& out, const ScanSummary& summary) {
  out << summary.noncyclic << ' ';
  out.u128(summary.phi_sum) << ' ';
  out.u128(summary.lambda_sum) << ' ' << summary.q_max << ' ' << summary.q_max_n;
}

json::Line& summary_fields(json::Line& o, u64 a, u64 b, const ScanSummary& summary) {
  o.key("a").integer(a).key("b").integer(b).key("non_cycliques").integer(summary.noncyclic);
  o.key("somme_phi").integer(summary.phi_sum).key("somme_lambda").integer(summary.lambda_sum);
  return o.key("q_max").integer(summary.q_max).key("n_q_max").integer(summary.q_max_n);
}

void write_summary(console::Writer& out, u64 a, u64 b, const ScanSummary& summary) {
  const u64 total = b - a + 1;
  out << "U(n) pour " << a << " ≤ n ≤ " << b << " (" << total
      << (total == 1 ? " nombre)\n" : " nombres)\n");
  out << "  groupes non cycliques : " << summary.noncyclic << '\n';
  out << "  Σ φ(n) = ";
  out.u128(summary.phi_sum) << '\n';
  out << "  Σ λ(n) = ";
  out.u128(summary.lambda_sum) << '\n';
  out << "  plus grand q = φ(n)/λ(n) : " << summary.q_max
      << ", atteint d'abord en n = " << summary.q_max_n;
}

namespace {

void scan_query(Session& s, const Numbers& args, const Options& o) {
  const u64 top = arith64::kRangeLimit - 1;
  const u64 a = number(args[0], "A", 1, top);
  const u64 b = number(args[1], "B", 1, top);
  if (a > b)
    throw InputError("A = " + std::to_string(a) + " > B = " + std::to_string(b) +
                     " : l'intervalle A … B est vide");
  if (o.summary && (o.records || o.csv))
    throw InputError("--summary ne se combine ni avec --records ni avec --csv");
  if (o.records && o.csv) throw InputError("--records ne se combine pas avec --csv");
  if (s.json && o.csv) throw InputError("--json ne se combine pas avec --csv");
  const Form form = o.summary   ? Form::summary
                    : o.records ? Form::records
                    : o.csv     ? Form::csv
                    : s.json    ? Form::json_lines
                    : s.quiet   ? Form::quiet_lines
                                : Form::lines;
  // --records writes its lines in the quiet form or the explained one.
  const Form record_line = s.json ? Form::json_lines : s.quiet ? Form::quiet_lines : Form::lines;
  const u64 total = b - a + 1;
  const bool every_line = form == Form::lines || form == Form::quiet_lines ||
                          form == Form::json_lines || form == Form::csv;
  if (every_line && total > line_limit && !o.force)
    throw InputError("A … B compte " + std::to_string(total) +
                     " nombres : plus de 10^8 lignes ; --summary ou --records les résument, "
                     "--force les écrit toutes");

  const std::size_t block_size =
      every_line ? line_block
                 : std::clamp<std::size_t>(std::bit_ceil(arith64::isqrt(b)), summary_block_min,
                                           summary_block_max);
  const std::size_t blocks = static_cast<std::size_t>((total - 1) / block_size + 1);
  unsigned threads = o.threads != 0 ? o.threads : std::min(available_threads(), 256u);
  // One thread writes the lines in order, and a few computing threads keep it busy: more
  // would only hold more blocks of text in memory.
  if (every_line) threads = std::min(threads, line_threads);
  auto tables = std::make_shared<const arith64::SievingPrimes>(b);
  std::vector<std::unique_ptr<arith64::PhiLambdaSieve>> sieves(threads);
  std::vector<std::unique_ptr<Text>> texts(threads);
  console::Writer& out = s.out;

  if (form == Form::lines)
    out << "φ(n), λ(n) et q = φ(n)/λ(n) pour " << a << " ≤ n ≤ " << b << " ;" << record_mark
        << " marque un nouveau record de q\n";
  if (form == Form::csv) out << "n,phi,lambda,q\n";
  out.flush();

  auto compute = [&](std::size_t i, Block& block, unsigned worker) {
    auto& sieve = sieves[worker];
    if (!sieve) sieve = std::make_unique<arith64::PhiLambdaSieve>(tables, block_size);
    const u64 lo = a + i * block_size;
    const std::size_t count = static_cast<std::size_t>(std::min<u64>(block_size, b - lo + 1));
    block.text.clear();
    block.candidates.clear();
    block.summary = ScanSummary{};
    block.ok = sieve->run(lo, count, form != Form::summary);
    if (!block.ok) return;
    arith64::add_to_summary(*sieve, block.summary);
    const u64* phi = sieve->phi();
    const u64* lambda = sieve->lambda();
    if (form == Form::summary) {
      // The summary needs no line: one n per block, lo, is checked again.
      const bool planted = o.planted.n == lo;
      block.ok = check_phi_lambda(lo, planted ? o.planted.phi : phi[0],
                                  planted ? o.planted.lambda : lambda[0]);
      return;
    }
    // A test's planted answer: the block's values again, with it in place.
    std::vector<u64> planted_phi, planted_lambda;
    if (o.planted.n >= lo && o.planted.n - lo < count) {
      planted_phi.assign(phi, phi + count);
      planted_lambda.assign(lambda, lambda + count);
      planted_phi[o.planted.n - lo] = o.planted.phi;
      planted_lambda[o.planted.n - lo] = o.planted.lambda;
      phi = planted_phi.data();
      lambda = planted_lambda.data();
    }
    // Each worker formats into its own writer, whose buffer is made once; the text then moves
    // into the block.
    auto& own = texts[worker];
    if (!own) own = std::make_unique<Text>();
    own->text.clear();
    console::Writer& text = own->writer;
    u64 best = 1;
    for (std::size_t k = 0; k < count; ++k) {
      const u64 q = phi[k] / lambda[k];
      if (every_line) write_line(text, form, lo + k, phi[k], lambda[k]);
      // A candidate's line ends before any marker, where a record's mark goes.
      if (q > best) {
        best = q;
        text.flush();
        block.candidates.push_back({lo + k, phi[k], lambda[k], own->text.size()});
      }
      if (k % check_stride == 0 && !check_phi_lambda(lo + k, phi[k], lambda[k])) {
        block.ok = false;
        if (every_line) text << faux;
      }
      if (every_line) text << '\n';
    }
    text.flush();
    block.text.swap(own->text);
  };

  Progress progress(s.err, stderr_is_terminal(), total, "n");
  InterruptGuard interrupt(s);
  ScanSummary summary;
  u64 record = 1, record_n = 0;
  bool ok = true;
  auto consume = [&](std::size_t i, Block& block) {
    ok = ok && block.ok;
    summary.append(block.summary);
    std::size_t written = 0;
    // The line's own check may have marked it already: one marker is enough.
    const auto marked = [&](const Candidate& c) {
      return std::string_view(block.text).substr(c.end).starts_with(faux);
    };
    for (const Candidate& c : block.candidates) {
      const u64 q = c.phi / c.lambda;
      if (q <= record) continue;
      record = q;
      record_n = c.n;
      const bool checked = check_phi_lambda(c.n, c.phi, c.lambda);
      ok = ok && checked;
      if (form == Form::lines) {
        out << std::string_view(block.text).substr(written, c.end - written) << record_mark;
        if (!checked && !marked(c)) out << faux;
        written = c.end;
      } else if (form == Form::records) {
        write_line(out, record_line, c.n, c.phi, c.lambda);
        if (!checked) out << faux;
        out << '\n';
      } else if (!checked && every_line && !marked(c)) {
        out << std::string_view(block.text).substr(written, c.end - written) << faux;
        written = c.end;
      }
    }
    out << std::string_view(block.text).substr(written);
    progress.hide();
    out.flush();
    progress.update(std::min<u64>(total, (i + 1) * block_size));
    return out.ok();
  };
  // A summary adds up in any order, so no thread waits for the blocks before its own.
  const bool complete =
      form == Form::summary
          ? run_unordered<Block>(
                blocks, threads, compute,
                [&](const Block& block) {
                  ok = ok && block.ok;
                  summary.merge(block.summary);
                },
                [&](std::size_t done) { progress.update(std::min<u64>(total, done * block_size)); })
          : run_ordered<Block>(blocks, threads, compute, consume);
  progress.finish();
  if (!complete) {
    if (InterruptGuard::interrupted()) {
      s.err << (form == Form::summary
                    ? "modarith: interrompu avant la fin ; pas de résumé\n"
                    : "modarith: interrompu ; les lignes écrites sont complètes\n");
      s.err.flush();
      s.raise(InterruptGuard::status());
    }
    return;
  }

  if (form == Form::summary) {
    // The first n reaching q_max is checked again with the others sampled in the blocks.
    if (summary.q_max_n != 0) {
      const Factorization f = arith64::factor(summary.q_max_n);
      ok = ok && check_factorization(summary.q_max_n, f) &&
           phi_formula(f) / lambda_formula(f) == summary.q_max;
    }
    if (s.json) {
      json::Line line("scan");
      summary_fields(line, a, b, summary).write(s, ok);
      return;
    }
    if (s.quiet)
      write_quiet_summary(out, summary);
    else
      write_summary(out, a, b, summary);
    s.end_result(ok);
    return;
  }
  if (form == Form::lines) {
    out << "Groupes non cycliques : " << summary.noncyclic << " sur " << total;
    if (record_n != 0) out << " ; dernier record : q = " << record << " en n = " << record_n;
    out << '\n';
  }
  if (!ok) s.raise(exit_check_failed);
}

}  // namespace

void add_scan_command(CLI::App& app, Session& session) {
  add_scan_command(app, session, {});
}

void add_scan_command(CLI::App& app, Session& session, const PlantedAnswer& planted) {
  auto options = std::make_shared<Options>();
  options->planted = planted;
  CLI::App* command = add_command(
      app, session,
      {"scan",
       "φ(n), λ(n) et q = φ(n)/λ(n) pour tout n de A à B, les records de q marqués.",
       {{"A", "le début, 1 ≤ A ≤ B"}, {"B", "la fin, B < 2^40"}},
       [options](Session& s, const Numbers& args) { scan_query(s, args, *options); },
       false,
       "Une ligne par n : U(n) : φ = …, λ = …, q = … (ou « cyclique »), ***** à chaque "
       "nouveau record de q, compté depuis A. Avec -q : « n φ λ q ». --summary -q écrit une ligne "
       "« nombre_non_cycliques Σφ Σλ q_max n » ; les résumés de tranches consécutives "
       "s'additionnent (q_max : le plus grand, n : celui de la première tranche qui l'atteint). "
       "Un crible segmenté par blocs, sur tous les cœurs ; au plus 10^8 lignes sans --force. "
       "Ctrl-C arrête le calcul, les lignes déjà écrites restent complètes."});
  command->add_flag("--records", options->records, "seulement les lignes des records de q");
  command->add_flag("--summary", options->summary,
                    "le résumé : non cycliques, Σφ, Σλ, le plus grand q et son premier n");
  command->add_flag("--csv", options->csv, "en CSV : n,phi,lambda,q (q = 1 si cyclique)");
  command->add_flag("--force", options->force, "écrit les lignes même au-delà de 10^8");
  add_threads_option(*command, options->threads);
}

}  // namespace explorer
