// The explained texts as they reach the screen: every line wrapped to the width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console.hpp"

namespace explorer {

// line (one line, without its newline) wrapped at blanks to width columns, the lines joined by
// '\n'; as it is when it fits or when width is 0. A continuation starts under the text after a
// short "label : ", else two columns right of the line's own indent. Breaks follow wrap_text's
// rules, and a parenthesis "(mod N)" or "(i γ^i)" stays whole, as long as the piece fits; a line
// of numbers or parenthesised pairs becomes aligned columns. A word longer than the width stands
// alone on its line.
std::string wrap_explained(std::string_view line, std::size_t width);

// A writer in front of target: what goes through writer() reaches target with each whole line
// wrapped to width (read at each flush; 0 passes the text as it is). A flush of writer() flushes
// target; an unfinished line waits for its newline, or for finish().
class ExplainedWriter {
 public:
  ExplainedWriter(console::Writer& target, const std::size_t& width);
  ExplainedWriter(const ExplainedWriter&) = delete;
  ExplainedWriter& operator=(const ExplainedWriter&) = delete;

  console::Writer& writer() { return writer_; }
  // Forgets the text after the last newline, that part already flushed too.
  void drop_unfinished_line();
  // Hands everything to target, an unfinished line too, without flushing target.
  void finish();

 private:
  void take(std::string_view text);

  console::Writer& target_;
  const std::size_t& width_;
  std::string pending_;  // the start of a line flushed before its end
  bool flush_target_ = true;
  console::Writer writer_;
};

}  // namespace explorer
