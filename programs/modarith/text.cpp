/*
 * Text for a terminal is shaped here in two independent ways. Long integers are shortened and
 * lines are wrapped by display columns rather than bytes, and factorisations are written straight
 * to a console writer. In wrapping, each input line is split at blanks, its words are joined into
 * pieces that must not be separated, and the pieces are then placed greedily. Nothing is kept
 * between calls.
 */
#include "text.hpp"

#include <algorithm>
#include <vector>

namespace explorer {

std::string shown(const arithmp::Int& n, std::size_t width) {
  std::string digits = arithmp::decimal(n);
  if (width == 0 || digits.size() <= width) return digits;
  // Enough digits on each side to tell two numbers apart, however narrow the line.
  constexpr std::size_t least_kept = 4;
  // The sign stays out of the digit count but takes a column: for a negative 617-digit n at width
  // 40, kept is 40 - 16 - 1 = 23, so 12 digits lead and 11 trail.
  const std::size_t sign = sgn(n) < 0 ? 1 : 0;
  const std::size_t count = digits.size() - sign;
  const std::string tail = " (" + std::to_string(count) + " chiffres)";
  const std::size_t cut_columns = 1 + tail.size();  // "…" and the count
  // The sizes are unsigned, so the subtraction is guarded; a narrow width gives 0, which the
  // minimum below then raises to 8.
  std::size_t kept = width > cut_columns + sign ? width - cut_columns - sign : 0;
  kept = std::max(kept, 2 * least_kept);
  // Returning here also ensures that kept is less than the digit count, so head and tail cannot
  // overlap.
  if (sign + kept + cut_columns >= digits.size()) return digits;  // the cut would be no narrower
  const std::size_t head = (kept + 1) / 2;
  return digits.substr(0, sign + head) + "…" + digits.substr(digits.size() - (kept - head)) + tail;
}

std::size_t columns(std::string_view text) {
  std::size_t n = 0;
  // Continuation bytes have the form 10xxxxxx, so "≡", three bytes long, counts once. Each code
  // point is taken as one column wide.
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return n;
}

namespace {

bool is_operator(std::string_view word) {
  for (std::string_view op :
       {"=", "≡", "≢", "≠", "≅", "<", "≤", ">", "≥", "×", "·", "|", "+", "−", "-", "→", "↦"})
    if (word == op) return true;
  return false;
}

}  // namespace

bool is_break_operator(std::string_view word) {
  return is_operator(word) || word == "(mod";
}

bool is_closing(std::string_view word) {
  return word.starts_with("»") || word == ";" || word == ":" || word == "!" || word == "?";
}

// In "a ≡ b (mod n)", each operator joins the piece before it and glue_next pulls in the word
// after, giving a single piece. A « left unclosed holds the rest of the words together.
std::vector<std::string> unbreakable_pieces(const std::vector<std::string_view>& words) {
  std::vector<std::string> pieces;
  bool glue_next = false;
  bool quoted = false;  // inside « … », which stays on one line
  for (const std::string_view word : words) {
    const bool op = is_break_operator(word);
    if (!pieces.empty() && (quoted || glue_next || op || is_closing(word)))
      pieces.back().append(" ").append(word);
    else
      pieces.emplace_back(word);
    if (word == "«") quoted = true;
    if (word.starts_with("»")) quoted = false;
    glue_next = op;
  }
  return pieces;
}

std::string wrap_text(std::string_view text, std::size_t width) {
  std::string out;
  std::size_t line_start = 0;
  // With <=, an empty last line is still visited, and a final newline is kept without adding
  // another.
  while (line_start <= text.size()) {
    std::size_t line_end = text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = text.size();
    std::vector<std::string_view> words;
    for (std::size_t start = line_start; start <= line_end;) {
      std::size_t end = text.find(' ', start);
      if (end == std::string_view::npos || end > line_end) end = line_end;
      words.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    std::size_t used = 0;
    for (const std::string& piece : unbreakable_pieces(words)) {
      // A piece wider than width still goes on a line of its own, unsplit. A width of 0 breaks
      // between all pieces, unlike in shown.
      if (used > 0 && used + 1 + columns(piece) > width) {
        out += '\n';
        used = 0;
      } else if (used > 0) {
        out += ' ';
        ++used;
      }
      out += piece;
      used += columns(piece);
    }
    if (line_end < text.size()) out += '\n';
    line_start = line_end + 1;
  }
  return out;
}

void write_prime_power(console::Writer& out, const arith64::PrimePower& pp) {
  out << pp.p;
  if (pp.e != 1) out << '^' << pp.e;
}

void write_factorization(console::Writer& out, const arith64::Factorization& f,
                         std::string_view sep) {
  if (f.empty()) {
    out << '1';
    return;
  }
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (i > 0) out << sep;
    write_prime_power(out, f[i]);
  }
}

void write_factored(console::Writer& out, u64 value, const arith64::Factorization& f) {
  out << value;
  if (value > 1 && !(f.size() == 1 && f[0].e == 1)) {
    out << " = ";
    write_factorization(out, f);
  }
}

// An empty f, as for n = 1, gives "1 = 1" here, whereas write_factored writes just "1".
void write_modulus_factorization(console::Writer& out, u64 n, const arith64::Factorization& f) {
  out << "Factorisation du module : " << n;
  if (f.size() == 1 && f[0].e == 1) {
    out << " est premier\n";
    return;
  }
  out << " = ";
  write_factorization(out, f);
  out << '\n';
}

void write_count(console::Writer& out, u64 count, std::string_view one, std::string_view many) {
  out << count << ' ' << (count == 1 ? one : many);
}

}  // namespace explorer
