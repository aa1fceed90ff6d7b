// The console side that every program shares: buffered output, the pause, the end-of-run check.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace console {

__extension__ typedef unsigned __int128 uint128;

// Buffered text output. Text collects in memory and reaches its destination only on flush(),
// so a run costs one write per pause rather than one per line. Formatting follows printf's
// conversions for the few the programs use, without any locale.
class Writer {
 public:
  // Writes to an open file descriptor.
  explicit Writer(int fd);
  // Appends to a string instead (for tests); such a writer never fails.
  explicit Writer(std::string& into);
  // Hands each flushed text to sink instead (a filter in front of another writer); such a
  // writer never fails.
  explicit Writer(std::function<void(std::string_view)> sink);
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  Writer& operator<<(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
    size_ += text.size();
    return *this;
  }
  Writer& operator<<(const char* text) { return *this << std::string_view(text); }
  Writer& operator<<(char c) {
    *room(1) = c;
    ++size_;
    return *this;
  }
  // As %d.
  Writer& operator<<(int value) {
    char* at = room(kIntChars);
    size_ = static_cast<std::size_t>(std::to_chars(at, at + kIntChars, value).ptr - data_.get());
    return *this;
  }
  // Decimal, for the explorer's 64-bit values.
  Writer& operator<<(unsigned value) { return decimal(value); }
  Writer& operator<<(long value) { return decimal(value); }
  Writer& operator<<(unsigned long value) { return decimal(value); }
  Writer& operator<<(long long value) { return decimal(value); }
  Writer& operator<<(unsigned long long value) { return decimal(value); }
  // Decimal, for the exact 128-bit sums of the range commands.
  Writer& u128(uint128 value);
  // As %<width>.d: right-aligned in at least width columns, and no digit at all for 0
  // (printf's precision 0).
  Writer& padded(int value, int width);
  // As %<width>.<decimals>f, with a point whatever the locale.
  Writer& fixed(double value, int width, int decimals);
  // Writes text and a newline, as puts does.
  Writer& line(std::string_view text);

  // Hands the buffered text to the destination, all of it: a short write is followed by
  // another for the rest, and a descriptor that would block is waited on until it takes more.
  // A failed write is remembered (see ok()) and the text not yet written dropped; the run goes
  // on.
  void flush();
  // The same for the text up to its last newline; an unfinished line stays buffered (and can
  // still be dropped). For a long text that must stream in whole lines.
  void flush_lines();
  // Flushes, then closes the descriptor; a failed close counts as a failed write. Later text
  // goes nowhere and fails with EBADF. Nothing to do for a writer on a string.
  void close();
  // Forgets the text after the last newline not yet flushed: the unfinished line of a result
  // whose computation failed.
  void drop_unfinished_line();
  // The bytes written since the last flush.
  std::size_t buffered() const { return size_; }
  // False once any write to the destination has failed.
  bool ok() const { return error_ == 0; }
  // The errno of the first failed write, 0 while none has failed.
  int error() const { return error_; }

 private:
  static constexpr std::size_t kIntChars = 11;   // "-2147483648"
  static constexpr std::size_t kWideChars = 20;  // "18446744073709551615"
  // Where the next n bytes go; the buffer grows when they do not fit.
  char* room(std::size_t n) {
    if (capacity_ - size_ < n || data_ == nullptr) grow(n);
    return data_.get() + size_;
  }
  void grow(std::size_t n);
  // Writes the first count bytes of the buffer to the destination, as flush() says.
  void hand_over(std::size_t count);
  template <typename T>
  Writer& decimal(T value) {
    char* at = room(kWideChars);
    size_ = static_cast<std::size_t>(std::to_chars(at, at + kWideChars, value).ptr - data_.get());
    return *this;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  int fd_ = -1;
  std::string* into_ = nullptr;
  std::function<void(std::string_view)> sink_;
  int error_ = 0;
};

// The writer for standard output. Nothing reaches standard output until a pause or the end.
Writer& out();

// Flushes out(), then waits for one key press.
// - Standard input and output a terminal: no Enter needed, no echo, one press however many bytes
//   its key sends (an escape sequence, a UTF-8 character), and the keys typed after it left for
//   the next pause. The terminal's settings are put back before it returns, on Ctrl-C, SIGQUIT,
//   SIGTERM or SIGHUP, and on Ctrl-Z; on continuing in the foreground it waits on in its own
//   mode. It changes the terminal only from the terminal's foreground.
// - Standard input a terminal, standard output not (a file, a pipe, a pager): returns at once,
//   reading nothing, since the text is not on the screen.
// - Otherwise, or when the terminal's mode cannot be changed: consumes exactly one byte of
//   standard input; at end of input, or when standard input is closed or unreadable, it
//   returns at once.
void wait_key();

// Takes sig's usual effect (ending or stopping the process): its default action back, sig
// unblocked and raised. Safe inside a signal handler.
void raise_default(int sig);

// The pause as the programs' routines take it, so tests can put their own in its place.
using Pause = std::function<void()>;

// Ends a run: flushes out(), closes standard output and returns the exit status, 0 when it took
// every byte and closed cleanly, else 1 after one line on standard error.
int finish();

// An errno value in French words, for the messages: the errors a user meets (a full disk, a
// closed pipe, a refused permission…) in French; any other as "erreur système N : " and the
// system's own text.
std::string french_error(int error);

}  // namespace console
