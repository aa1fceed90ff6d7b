#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <utility>

#include "console.hpp"

namespace console {

// Room for the longest text between two pauses, so the buffer seldom grows.
constexpr std::size_t kInitialCapacity = 1 << 19;

Writer::Writer(int fd) : fd_(fd) {}

Writer::Writer(std::string& into) : into_(&into) {}

Writer::Writer(std::function<void(std::string_view)> sink) : sink_(std::move(sink)) {}

void Writer::grow(std::size_t n) {
  std::size_t capacity = std::max({kInitialCapacity, 2 * capacity_, size_ + n});
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

Writer& Writer::padded(int value, int width) {
  std::array<char, kIntChars> digits;
  char* end = digits.data();
  if (value != 0) end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  auto length = static_cast<int>(end - digits.data());
  for (int i = length; i < width; ++i) *this << ' ';
  return *this << std::string_view(digits.data(), static_cast<std::size_t>(length));
}

Writer& Writer::fixed(double value, int width, int decimals) {
  // Room for the 309 integer digits of the largest double and the decimals asked for.
  std::array<char, 400> digits;
  auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                              std::chars_format::fixed, decimals);
  auto length = static_cast<int>(result.ptr - digits.data());
  for (int i = length; i < width; ++i) *this << ' ';
  return *this << std::string_view(digits.data(), static_cast<std::size_t>(length));
}

Writer& Writer::u128(uint128 value) {
  // 2^128 - 1 has 39 digits; write them from the right.
  std::array<char, 40> digits;
  char* at = digits.data() + digits.size();
  do {
    *--at = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  return *this << std::string_view(at,
                                   static_cast<std::size_t>(digits.data() + digits.size() - at));
}

Writer& Writer::line(std::string_view text) {
  return *this << text << '\n';
}

void Writer::flush() {
  hand_over(size_);
  size_ = 0;
}

void Writer::flush_lines() {
  std::size_t lines = size_;
  while (lines > 0 && data_[lines - 1] != '\n') --lines;
  if (lines == 0) return;
  hand_over(lines);
  size_ -= lines;
  std::memmove(data_.get(), data_.get() + lines, size_);
}

void Writer::hand_over(std::size_t count) {
  std::string_view rest(data_.get(), count);
  if (into_ != nullptr) {
    into_->append(rest);
  } else if (sink_) {
    sink_(rest);
  } else {
    while (!rest.empty() && error_ == 0) {
      ssize_t written = ::write(fd_, rest.data(), rest.size());
      if (written > 0) {
        // A short write (a pipe, a signal, a size limit): the rest goes in the next write, or
        // the next write says why it cannot.
        rest.remove_prefix(static_cast<std::size_t>(written));
      } else if (written < 0 && errno == EINTR) {
        continue;
      } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // A non-blocking descriptor: wait until the reader makes room.
        pollfd ready{fd_, POLLOUT, 0};
        if (poll(&ready, 1, -1) < 0 && errno != EINTR) error_ = errno;
      } else {
        // Nothing taken and no reason given would loop for ever.
        error_ = written < 0 ? errno : EIO;
      }
    }
  }
}

void Writer::drop_unfinished_line() {
  while (size_ > 0 && data_[size_ - 1] != '\n') --size_;
}

void Writer::close() {
  if (into_ != nullptr || fd_ < 0) return;
  flush();
  // Some file systems report a failed write only here.
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
}

Writer& out() {
  static Writer writer(STDOUT_FILENO);
  return writer;
}

}  // namespace console
