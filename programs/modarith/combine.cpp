// modarith combine FICHIER…: the summaries of slices of a range (scan --summary --json), merged
// into the summary of their union, exactly as one run over it would write it.
#include <algorithm>
#include <fstream>
#include <istream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "arith64/factor.hpp"
#include "arith64/ranges.hpp"
#include "checks.hpp"
#include "json.hpp"
#include "range_commands.hpp"

namespace explorer {
namespace {

using arith64::ScanSummary;
using arith64::u128;

// One parsed line of input. read_slice checks the values before returning one, so combine_query
// can rely on 1 ≤ a ≤ b < 2^40. The origin is kept in where so that an overlap or a gap can name
// both lines concerned.
struct Slice {
  u64 a = 0, b = 0;
  ScanSummary summary;
  u64 parts = 1;  // slices already combined into this one
  bool verified = true;
  std::string where;  // "FICHIER, ligne L"
};

// A decimal string of digits only, no sign, no leading zero, at most 2^128 − 1; false otherwise.
bool decimal(const nlohmann::json& value, u128& out) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  // 2^128 − 1 has 39 digits, so a longer text cannot fit. The last test refuses "007" but lets "0"
  // through.
  if (text.empty() || text.size() > 39 || (text.size() > 1 && text[0] == '0')) return false;
  u128 v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const u128 digit = static_cast<u128>(c - '0');
    // Tested before the multiplication, which would wrap silently. With v =
    // 34028236692093846346337460743176821145, a last digit 5 gives exactly 2^128 − 1 and passes; a
    // 6 lowers the quotient to one below v and is refused.
    if (v > (~u128{0} - digit) / 10) return false;
    v = v * 10 + digit;
  }
  out = v;
  return true;
}

// Reads in 128 bits first, so that 2^64 is seen whole and refused by the comparison instead of
// being cut to 0 by the cast. On failure out keeps its old value.
bool decimal(const nlohmann::json& value, u64& out) {
  u128 v = 0;
  if (!decimal(value, v) || v > max_u64) return false;
  out = static_cast<u64>(v);
  return true;
}

[[noreturn]] void malformed(const std::string& where, const std::string& why) {
  throw InputError(where + " : pas un résumé de « scan --summary --json » (" + why + ")");
}

// One line of a slice's file: the object scan --summary --json writes, or combine's own.
Slice read_slice(const std::string& line, const std::string& where) {
  // The false argument turns a syntax error into a discarded value instead of an exception, so
  // that it can be reported with the file and the line.
  const nlohmann::json o = nlohmann::json::parse(line, nullptr, false);
  if (o.is_discarded() || !o.is_object()) {
    // The quiet line has the sums but not the bounds.
    if (!line.empty() && line[0] >= '0' && line[0] <= '9')
      throw InputError(where +
                       " : une ligne de « scan --summary -q » ne dit pas ses bornes ; les "
                       "tranches s'écrivent avec --json");
    malformed(where, "pas un objet JSON");
  }
  // Returns a reference into o, which lives as long as this function runs. malformed does not
  // return, so the end iterator is not dereferenced.
  const auto field = [&](const char* key) -> const nlohmann::json& {
    const auto it = o.find(key);
    if (it == o.end()) malformed(where, std::string("il manque « ") + key + " »");
    return *it;
  };
  // Has to come before field("commande"), which would only report such a line as lacking that key.
  if (!o.contains("commande") && o.contains("n") && o.contains("phi"))
    throw InputError(where + " : une ligne de « scan » sans --summary, pas un résumé");
  const nlohmann::json& command = field("commande");
  if (!command.is_string()) malformed(where, "« commande » n'est pas un texte");
  const std::string name = command.get<std::string>();
  if (name != "scan" && name != "combine")
    throw InputError(where + " : un résultat de « " + safe_text(name) +
                     " », pas un résumé de « scan --summary »");
  Slice s;
  s.where = where;
  // The type of the member passed picks the decimal overload, and with it the largest value
  // accepted. Both overloads want a JSON string: a bare JSON number is refused.
  const auto read = [&](const char* key, auto& value) {
    if (!decimal(field(key), value)) malformed(where, std::string("« ") + key + " » illisible");
  };
  read("a", s.a);
  read("b", s.b);
  read("non_cycliques", s.summary.noncyclic);
  read("somme_phi", s.summary.phi_sum);
  read("somme_lambda", s.summary.lambda_sum);
  read("q_max", s.summary.q_max);
  read("n_q_max", s.summary.q_max_n);
  if (name == "combine") read("tranches", s.parts);
  const nlohmann::json& verified = field("verifie");
  if (!verified.is_boolean()) malformed(where, "« verifie » n'est pas un booléen");
  s.verified = verified.get<bool>();
  // What any summary of a ≤ n ≤ b satisfies: 1 ≤ λ(n) ≤ φ(n), q_max reached within the slice.
  const u64 count = s.b - s.a + 1;
  // With a > b the subtraction in count has wrapped, so the bounds are settled here before count
  // is used.
  if (s.a < 1 || s.a > s.b || s.b >= arith64::kRangeLimit)
    malformed(where, "bornes hors de 1 ≤ a ≤ b < 2^40");
  // Each n adds at least 1 to the λ sum, hence the comparison with count. For 7 … 8: count = 2, φ
  // sum 6 + 4 = 10, λ sum 6 + 2 = 8, one non-cyclic n, and q_max = 4/2 = 2 at n = 8.
  if (s.summary.noncyclic > count || s.summary.lambda_sum < count ||
      s.summary.phi_sum < s.summary.lambda_sum || s.summary.q_max < 1 || s.summary.q_max_n < s.a ||
      s.summary.q_max_n > s.b || s.parts < 1)
    malformed(where,
              "des valeurs impossibles pour " + std::to_string(s.a) + " … " + std::to_string(s.b));
  return s;
}

void read_slices(std::istream& in, const std::string& name, std::vector<Slice>& slices) {
  std::string line;
  for (long number = 1; std::getline(in, line); ++number) {
    // A blank line is skipped but still counted, so the number in a message is the line's place in
    // the file.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    slices.push_back(read_slice(line, name + ", ligne " + std::to_string(number)));
  }
  // getline stops in the same way at the end of input and on a read error; without this test a
  // file cut short by an error would pass for a complete one.
  if (in.bad()) throw InputError(name + " : erreur de lecture");
}

std::string bounds(u64 a, u64 b) {
  return std::to_string(a) + " … " + std::to_string(b);
}

void combine_query(Session& s, const Numbers& files) {
  std::vector<Slice> slices;
  if (files.empty()) read_slices(s.in, "entrée standard", slices);
  for (const std::string& file : files) {
    if (file == "-") {
      read_slices(s.in, "entrée standard", slices);
      continue;
    }
    std::ifstream in(file);
    if (!in) throw InputError("« " + safe_text(file) + " » ne s'ouvre pas en lecture");
    read_slices(in, safe_text(file), slices);
  }
  // The merge below starts from slices[0], which must exist.
  if (slices.empty()) throw InputError("aucune tranche à réunir");
  // The order of the files does not matter: the slices follow n.
  std::stable_sort(slices.begin(), slices.end(),
                   [](const Slice& x, const Slice& y) { return x.a < y.a; });
  ScanSummary total = slices[0].summary;
  u64 parts = slices[0].parts;
  bool ok = slices[0].verified;
  for (std::size_t i = 1; i < slices.size(); ++i) {
    const Slice& before = slices[i - 1];
    const Slice& next = slices[i];
    // The overlap ends at the smaller of the two ends: 1 … 100 with 90 … 200 reports 90 … 100, and
    // with 20 … 30 nested inside it reports 20 … 30.
    if (next.a <= before.b)
      throw InputError("les tranches " + bounds(before.a, before.b) + " (" + before.where +
                       ") et " + bounds(next.a, next.b) + " (" + next.where +
                       ") se chevauchent en " + bounds(next.a, std::min(before.b, next.b)));
    // Here next.a > before.b, so the missing interval is not empty: 1 … 100 then 151 … 200 lacks
    // 101 … 150.
    if (next.a != before.b + 1)
      throw InputError("il manque " + bounds(before.b + 1, next.a - 1) + " entre les tranches " +
                       bounds(before.a, before.b) + " (" + before.where + ") et " +
                       bounds(next.a, next.b) + " (" + next.where + ")");
    total.append(next.summary);
    parts += next.parts;
    ok = ok && next.verified;
  }
  const u64 a = slices.front().a, b = slices.back().b;
  // The first n reaching q_max is derived again, as scan does for one run.
  const Factorization f = arith64::factor(total.q_max_n);
  // The && order matters: the formulas are applied only to a factorisation that passed its check.
  // For q_max_n = 8 they give φ/λ = 4/2 = 2. A slice marked as not verified already makes ok
  // false, whatever this finds.
  ok = ok && check_factorization(total.q_max_n, f) &&
       phi_formula(f) / lambda_formula(f) == total.q_max;
  if (s.json) {
    json::Line line("combine");
    summary_fields(line, a, b, total).key("tranches").integer(parts).write(s, ok);
    return;
  }
  if (s.quiet) {
    write_quiet_summary(s.out, total);
  } else {
    s.out << parts << (parts == 1 ? " tranche réunie" : " tranches réunies")
          << ", sans trou ni chevauchement :\n";
    write_summary(s.out, a, b, total);
  }
  s.end_result(ok);
}

}  // namespace

void add_combine_command(CLI::App& app, Session& session) {
  add_command(app, session,
              {"combine",
               "Réunit les résumés de tranches d'un intervalle (scan --summary --json) en celui "
               "de leur réunion.",
               {{"FICHIER",
                 "les résumés, une ligne JSON chacun ; aucun ou « - » : l'entrée "
                 "standard"}},
               combine_query,
               false,
               "Les comptes et les sommes s'additionnent exactement, q_max est le plus grand et "
               "n le premier qui l'atteint. L'ordre des fichiers est indifférent ; des tranches "
               "qui se chevauchent ou laissent un trou sont refusées, en disant lesquelles. Le "
               "résultat s'écrit comme celui d'un seul « scan --summary » sur la réunion ; en "
               "--json, « commande » vaut « combine » et « tranches » compte les tranches, et "
               "il se réunit à son tour avec d'autres.",
               true});
}

}  // namespace explorer
