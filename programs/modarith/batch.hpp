// The lines of --batch: read in blocks from standard input (or a stream, for the tests), each
// at most longest_line bytes, so that memory does not grow with the input.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <memory>
#include <string>

namespace explorer {

// A longer line is refused without being held: its bytes are skipped up to its newline.
inline constexpr std::size_t longest_line = std::size_t{1} << 20;

// Where the bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to size bytes into buffer: how many, 0 at the end of the input, -1 after a failed read
  // (errno says why). Calls before_wait first when nothing is ready to be read.
  virtual long read(char* buffer, std::size_t size, const std::function<void()>& before_wait) = 0;
};

// A descriptor, read with read(2): EAGAIN (a non-blocking pipe) and EINTR mean wait. Once a stop
// signal has come (interrupt.hpp), the input ends; wake_fd (or -1) ends a wait for it.
std::unique_ptr<ByteSource> descriptor_source(int fd, int wake_fd);
// A stream, read through its buffer; its failures are its end.
std::unique_ptr<ByteSource> stream_source(std::istream& in);

class LineReader {
 public:
  enum class Got { line, too_long, end, failed };

  // before_wait runs whenever the reader would wait for input.
  LineReader(ByteSource& source, std::function<void()> before_wait)
      : source_(source), before_wait_(std::move(before_wait)), buffer_(new char[block]) {}

  // The next line, without its '\n'; a last line without one counts. A byte-order mark at the
  // start of the input is skipped. too_long: the line had more than longest_line bytes and
  // line is empty. failed: the read failed (error() says why) and the line read so far is
  // dropped.
  Got next(std::string& line);
  int error() const { return error_; }

 private:
  static constexpr std::size_t block = 1 << 16;
  ByteSource& source_;
  std::function<void()> before_wait_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  bool first_ = true;
  int error_ = 0;
};

// Why a read failed, in French, for the errno of a failed read.
std::string read_error_text(int error);

}  // namespace explorer
