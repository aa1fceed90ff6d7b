#include "interrupt.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace explorer {
namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t received = 0;
volatile std::sig_atomic_t wake_writer = -1;
struct sigaction previous[3];

extern "C" void on_stop_signal(int signal) {
  received = signal;
  const int saved = errno;
  if (wake_writer >= 0) {
    const ssize_t written = ::write(wake_writer, "", 1);  // a full pipe is awake already
    (void)written;
  }
  errno = saved;
}

// A descriptor above the standard three, so that a closed standard input is not taken over
// by the pipe.
int above_standard(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

}  // namespace

StopOnSignals::StopOnSignals() {
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_[0] = above_standard(wake_[0]);
    wake_[1] = above_standard(wake_[1]);
  }
  wake_writer = wake_[1];
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read or a poll that waits returns with EINTR.
  for (int i = 0; i < 3; ++i) {
    sigaction(stop_signals[i], nullptr, &previous[i]);
    if (previous[i].sa_handler != SIG_IGN) sigaction(stop_signals[i], &action, nullptr);
  }
}

StopOnSignals::~StopOnSignals() {
  for (int i = 0; i < 3; ++i) sigaction(stop_signals[i], &previous[i], nullptr);
  wake_writer = -1;
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

bool stop_requested() {
  return received != 0;
}

void end_by_stop_signal() {
  const int signal = received;
  if (signal == 0) return;
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signal);
  _exit(128 + signal);  // only if the signal did not end the program
}

}  // namespace explorer
