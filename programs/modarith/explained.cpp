#include "explained.hpp"

#include <algorithm>
#include <vector>

#include "text.hpp"

namespace explorer {

namespace {

using Words = std::vector<std::string_view>;

// How strongly words hold together, from the most to the least: every rule of wrap_text and
// the parentheses; the same but a line may start at a relation (= ≡ ≅ …); the parentheses and
// what no line may start with; only the latter, and "(mod N)" kept whole but apart from what it
// qualifies.
enum class Glue { all, formula, groups, least };

Glue weaker(Glue g) {
  return g == Glue::all ? Glue::formula : g == Glue::formula ? Glue::groups : Glue::least;
}

bool is_relation(std::string_view word) {
  for (std::string_view op : {"=", "≡", "≢", "≠", "≅", "<", "≤", ">", "≥"})
    if (word == op) return true;
  return false;
}

int depth_change(std::string_view word) {
  int d = 0;
  for (char c : word) d += c == '(' ? 1 : c == ')' ? -1 : 0;
  return d;
}

// words in the pieces that glue keeps whole, in order.
std::vector<Words> pieces(const Words& words, Glue glue) {
  std::vector<Words> out;
  bool glue_next = false;
  bool quoted = false;
  int depth = 0;
  for (const std::string_view word : words) {
    const bool op = is_break_operator(word) || word == "‖" || word == "∤";
    bool hold = is_closing(word) || glue_next;
    if (glue != Glue::least) hold = hold || depth > 0 || word == "(mod";
    if (glue == Glue::all) hold = hold || quoted || op;
    if (glue == Glue::formula) hold = hold || quoted || (op && !is_relation(word));
    if (!out.empty() && hold)
      out.back().push_back(word);
    else
      out.push_back({word});
    if (word == "«") quoted = true;
    if (word.starts_with("»")) quoted = false;
    depth = std::max(0, depth + depth_change(word));
    glue_next = word == "(mod" || ((glue == Glue::all || glue == Glue::formula) && op);
  }
  return out;
}

std::string joined(const Words& words) {
  std::string s;
  for (const std::string_view w : words) {
    if (!s.empty()) s += ' ';
    s += w;
  }
  return s;
}

// Lays pieces out greedily: the first line after lead columns, the others after hang.
class Layout {
 public:
  Layout(std::size_t width, std::size_t lead, std::size_t hang)
      : width_(width), hang_(hang), text_(lead, ' '), used_(lead) {}

  void put(const Words& piece, Glue glue) {
    const std::string s = joined(piece);
    if (columns(s) <= width_ - std::min(width_, hang_) || glue == Glue::least || piece.size() == 1)
      return place(s);
    for (const Words& part : pieces(piece, weaker(glue))) put(part, weaker(glue));
  }
  // A cell of a table: padded to cell columns unless it ends the line.
  void put_cell(const std::string& s, std::size_t cell) {
    if (placed_ && used_ + last_pad_ + 1 + columns(s) > width_) new_line();
    if (placed_) {
      text_.append(last_pad_, ' ');
      text_ += ' ';
      used_ += last_pad_ + 1;
    }
    text_ += s;
    used_ += columns(s);
    last_pad_ = cell - columns(s);
    placed_ = true;
  }
  std::string text() && { return std::move(text_); }

 private:
  void place(const std::string& s) {
    const std::size_t c = columns(s);
    if (placed_ && used_ + 1 + c > width_) new_line();
    if (placed_) {
      text_ += ' ';
      ++used_;
    }
    text_ += s;
    used_ += c;
    placed_ = true;
  }
  void new_line() {
    text_ += '\n';
    text_.append(hang_, ' ');
    used_ = hang_;
    placed_ = false;
    last_pad_ = 0;
  }

  std::size_t width_, hang_;
  std::string text_;
  std::size_t used_;
  bool placed_ = false;
  std::size_t last_pad_ = 0;
};

// An item of a table: a number, or a short parenthesised tuple such as "(3 20)".
bool is_cell(const Words& piece) {
  if (piece.size() == 1) return piece[0].find_first_not_of("0123456789") == std::string_view::npos;
  if (piece.size() > 3 || !piece.front().starts_with('(') || !piece.back().ends_with(')'))
    return false;
  for (const std::string_view w : piece)
    if (is_break_operator(w)) return false;
  return true;
}

// How many of row's pieces are items of a table before an ellipsis that ends the shown part; 0
// when the row is not such a list.
std::size_t table_cells(const std::vector<Words>& row) {
  std::size_t cells = 0;
  for (; cells < row.size() && row[cells].front() != "…"; ++cells)
    if (!is_cell(row[cells])) return 0;
  return cells >= 2 ? cells : 0;
}

// Where the line's first " : " outside parentheses is, or npos.
std::size_t label_end(std::string_view line) {
  int depth = 0;
  for (std::size_t i = 0; i + 3 <= line.size(); ++i) {
    depth += line[i] == '(' ? 1 : line[i] == ')' ? -1 : 0;
    if (depth == 0 && line.substr(i, 3) == " : ") return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string wrap_explained(std::string_view line, std::size_t width) {
  if (width == 0 || columns(line) <= width) return std::string(line);
  std::size_t lead = 0;
  while (lead < line.size() && line[lead] == ' ') ++lead;
  Words words;
  for (std::size_t start = lead; start < line.size();) {
    std::size_t end = std::min(line.find(' ', start), line.size());
    if (end > start) words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  const std::vector<Words> row = pieces(words, Glue::all);
  const std::size_t cells = table_cells(row);
  std::size_t hang = lead + 2;
  if (cells > 0) {
    hang = lead;
  } else if (const std::size_t colon = label_end(line); colon != std::string_view::npos) {
    const std::size_t label = columns(line.substr(0, colon)) + 3;
    if (label <= width * 2 / 5) hang = label;
  }
  hang = std::min(hang, width / 2);
  Layout layout(width, std::min(lead, width / 2), hang);
  std::size_t cell = 0;
  for (std::size_t i = 0; i < cells; ++i) cell = std::max(cell, columns(joined(row[i])));
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i < cells)
      layout.put_cell(joined(row[i]), cell);
    else
      layout.put(row[i], Glue::all);
  }
  return std::move(layout).text();
}

ExplainedWriter::ExplainedWriter(console::Writer& target, const std::size_t& width)
    : target_(target), width_(width), writer_([this](std::string_view text) { take(text); }) {}

void ExplainedWriter::take(std::string_view text) {
  if (text.empty()) {
    // A flush with nothing new (its view may hold no buffer at all).
  } else if (width_ == 0) {
    target_ << pending_ << text;
    pending_.clear();
  } else {
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos;
         start = end + 1) {
      const std::string_view line = text.substr(start, end - start);
      if (pending_.empty() && columns(line) <= width_) {
        target_ << line << '\n';  // most lines: no copy
      } else if (pending_.empty()) {
        target_ << wrap_explained(line, width_) << '\n';
      } else {
        pending_.append(line);
        target_ << wrap_explained(pending_, width_) << '\n';
        pending_.clear();
      }
    }
    pending_.append(text.substr(start));
  }
  if (flush_target_) target_.flush();
}

void ExplainedWriter::drop_unfinished_line() {
  writer_.drop_unfinished_line();
  if (writer_.buffered() == 0) pending_.clear();
}

void ExplainedWriter::finish() {
  flush_target_ = false;
  writer_.flush();
  target_ << wrap_explained(pending_, width_);
  pending_.clear();
  flush_target_ = true;
}

}  // namespace explorer
