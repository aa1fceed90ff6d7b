/*
 * Cuts a flow of bytes into lines of bounded length. One source polls a descriptor and reads it,
 * the other takes bytes from a stream's buffer; both run before_wait when nothing is ready.
 * LineReader::next pulls blocks from the source it was given and keeps the unread rest of a block
 * in buffer_, between begin_ and end_, so successive calls must go to the same reader.
 */
#include "batch.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "console.hpp"
#include "interrupt.hpp"

namespace explorer {
namespace {

class DescriptorSource : public ByteSource {
 public:
  DescriptorSource(int fd, int wake_fd) : fd_(fd), wake_fd_(wake_fd) {}

  long read(char* buffer, std::size_t size, const std::function<void()>& before_wait) override {
    for (bool waited = false;;) {
      pollfd ready[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      const nfds_t count = wake_fd_ >= 0 ? 2 : 1;
      // A zero timeout only asks whether something is ready, so before_wait is kept for reads that
      // would block.
      int found = poll(ready, count, 0);
      if (found == 0) {
        if (!waited) before_wait();
        waited = true;
        found = poll(ready, count, -1);
      }
      // A stop signal ends the input here; the caller sees why.
      if (InterruptGuard::interrupted()) return 0;
      if (found < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      const ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) return static_cast<long>(got);
      if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      // Nothing yet on a non-blocking descriptor: poll again.
    }
  }

 private:
  int fd_;
  int wake_fd_;
};

class StreamSource : public ByteSource {
 public:
  explicit StreamSource(std::istream& in) : in_(in) {}

  long read(char* buffer, std::size_t size, const std::function<void()>& before_wait) override {
    std::streambuf* buf = in_.rdbuf();
    if (buf == nullptr) return 0;
    if (buf->in_avail() <= 0) before_wait();
    return static_cast<long>(buf->sgetn(buffer, static_cast<std::streamsize>(size)));
  }

 private:
  std::istream& in_;
};

constexpr std::string_view byte_order_mark = "\xef\xbb\xbf";

}  // namespace

std::unique_ptr<ByteSource> descriptor_source(int fd, int wake_fd) {
  return std::make_unique<DescriptorSource>(fd, wake_fd);
}

std::unique_ptr<ByteSource> stream_source(std::istream& in) {
  return std::make_unique<StreamSource>(in);
}

LineReader::Got LineReader::next(std::string& line) {
  line.clear();
  bool too_long = false;
  bool any = false;  // a byte of this line was read
  for (;;) {
    if (begin_ == end_) {
      const long got = source_.read(buffer_.get(), block, before_wait_);
      if (got < 0) {
        error_ = errno;
        return Got::failed;
      }
      // The end of the input still goes through the checks below, so a last line without a newline
      // is returned.
      if (got == 0) break;
      begin_ = 0;
      end_ = static_cast<std::size_t>(got);
    }
    const char* start = buffer_.get() + begin_;
    const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    const std::size_t length =
        newline == nullptr ? end_ - begin_ : static_cast<std::size_t>(newline - start);
    any = true;
    // Three spare bytes leave room for a byte-order mark: a first line may hold 1048579 bytes here
    // and 1048576 once the mark is gone.
    if (!too_long && line.size() + length <= longest_line + byte_order_mark.size()) {
      line.append(start, length);
    } else {
      too_long = true;
      line.clear();
    }
    begin_ += newline == nullptr ? length : length + 1;
    if (newline != nullptr) break;
  }
  if (first_ && any) {
    first_ = false;
    if (std::string_view(line).starts_with(byte_order_mark)) line.erase(0, byte_order_mark.size());
  }
  // Without a mark to remove, a line of 1048577 to 1048579 bytes got through the loop and is
  // refused here.
  if (!too_long && line.size() > longest_line) {
    too_long = true;
    line.clear();
  }
  if (too_long) return Got::too_long;
  // An empty line has its newline as a byte read, so it counts as a line and not as the end.
  return any ? Got::line : Got::end;
}

std::string read_error_text(int error) {
  // A closed standard input is said as such; the rest as any system error is.
  return error == EBADF ? "elle est fermée" : console::french_error(error);
}

}  // namespace explorer
