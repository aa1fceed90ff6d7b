// The stopping signals set one lock-free flag (computing threads read it) and wake a pipe for
// a waiting poll(); the handlers are installed once, by the outermost guard. See interrupt.hpp.
#include "interrupt.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <exception>
#include <iterator>

#include "console.hpp"

namespace explorer {
namespace {

constexpr int stopping_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t stopping_count = std::size(stopping_signals);
struct sigaction previous_actions[stopping_count];
bool caught[stopping_count];
int depth = 0;
int wake_pipe[2] = {-1, -1};
// Whole lines go out in blocks of about this size while a long text is written.
constexpr std::size_t streamed_block = std::size_t{1} << 16;

std::atomic<int> stopping_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> wake_writer{-1};

extern "C" void on_stopping_signal(int signal) {
  stopping_signal.store(signal, std::memory_order_relaxed);
  const int saved = errno;
  const int fd = wake_writer.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const ssize_t written = ::write(fd, "", 1);  // a full pipe is awake already
    (void)written;
  }
  errno = saved;
}

// A descriptor above the standard three, so that a closed standard input is not taken over by
// the pipe.
int above_standard(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

}  // namespace

InterruptGuard::InterruptGuard() {
  if (depth++ > 0) return;
  stopping_signal = 0;
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_pipe[0] = above_standard(wake_pipe[0]);
    wake_pipe[1] = above_standard(wake_pipe[1]);
  }
  wake_writer = wake_pipe[1];
  struct sigaction action {};
  action.sa_handler = on_stopping_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read or a poll that waits returns with EINTR.
  for (std::size_t k = 0; k < stopping_count; ++k) {
    sigaction(stopping_signals[k], nullptr, &previous_actions[k]);
    caught[k] = previous_actions[k].sa_handler != SIG_IGN;
    if (caught[k]) sigaction(stopping_signals[k], &action, nullptr);
  }
}

InterruptGuard::InterruptGuard(Session& flush_at_end) : InterruptGuard() {
  flush_at_end_ = &flush_at_end;
  exceptions_ = std::uncaught_exceptions();
}

InterruptGuard::~InterruptGuard() {
  // An exception's text is handled by the caller, which may drop the unfinished line first.
  if (depth == 1 && flush_at_end_ != nullptr && std::uncaught_exceptions() == exceptions_)
    flush_at_end_->out.flush();
  if (--depth > 0) return;
  for (std::size_t k = 0; k < stopping_count; ++k)
    if (caught[k]) sigaction(stopping_signals[k], &previous_actions[k], nullptr);
  wake_writer = -1;
  for (int& fd : wake_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

bool InterruptGuard::interrupted() {
  return stopping_signal.load(std::memory_order_relaxed) != 0;
}

int InterruptGuard::signal() {
  return stopping_signal.load(std::memory_order_relaxed);
}

int InterruptGuard::wake_fd() {
  return wake_pipe[0];
}

void die_by_stopping_signal() {
  const int signal = stopping_signal.load();
  if (signal != 0) console::raise_default(signal);
}

bool stop_between_lines(Session& s) {
  if (!InterruptGuard::interrupted()) {
    if (s.out.buffered() >= streamed_block) s.out.flush_lines();
    return false;
  }
  s.out.drop_unfinished_line();
  s.err << "modarith: interrompu ; les lignes écrites sont complètes\n";
  s.err.flush();
  s.raise(InterruptGuard::status());
  return true;
}

}  // namespace explorer
