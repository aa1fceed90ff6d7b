#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>

#include "console.hpp"

namespace console {

Writer::Writer(int fd) : fd_(fd) {}

Writer::Writer(std::string& into) : into_(&into) {}

Writer& Writer::operator<<(std::string_view text) {
  buffer_.append(text);
  return *this;
}

Writer& Writer::operator<<(char c) {
  buffer_.push_back(c);
  return *this;
}

Writer& Writer::operator<<(int value) {
  std::array<char, 16> digits;
  auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  buffer_.append(digits.data(), end);
  return *this;
}

Writer& Writer::padded(int value, int width) {
  std::array<char, 16> digits;
  char* end = digits.data();
  if (value != 0) end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  auto length = static_cast<int>(end - digits.data());
  if (width > length) buffer_.append(static_cast<std::size_t>(width - length), ' ');
  buffer_.append(digits.data(), end);
  return *this;
}

Writer& Writer::fixed(double value, int width, int decimals) {
  // Room for the 309 integer digits of the largest double and the decimals asked for.
  std::array<char, 400> digits;
  auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                              std::chars_format::fixed, decimals);
  auto length = static_cast<int>(result.ptr - digits.data());
  if (width > length) buffer_.append(static_cast<std::size_t>(width - length), ' ');
  buffer_.append(digits.data(), result.ptr);
  return *this;
}

Writer& Writer::line(std::string_view text) {
  buffer_.append(text);
  buffer_.push_back('\n');
  return *this;
}

void Writer::flush() {
  if (into_ != nullptr) {
    into_->append(buffer_);
  } else {
    std::string_view rest = buffer_;
    while (!rest.empty()) {
      ssize_t written = ::write(fd_, rest.data(), rest.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        if (error_ == 0) error_ = errno;
        break;
      }
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  buffer_.clear();
}

Writer& out() {
  static Writer writer(STDOUT_FILENO);
  return writer;
}

}  // namespace console
