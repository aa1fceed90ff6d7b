/*
 * Starts a program on a pseudo-terminal and talks to it from the other side, as a user at a
 * console would. The constructor forks with the slave end as the child's terminal; the parent
 * keeps both ends, master_ to type and read, slave_ to query settings and pending input. Output
 * reaches output_ only through pump, which the waiting methods call in short turns until their
 * condition or deadline is met. Once ended has reaped the child, pid_ is -1 and status_ holds its
 * wait status.
 */
#include "program_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace modarith_testing {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

PtySession::PtySession(const std::string& path, std::vector<std::string> args)
    : PtySession(path, PtyOptions{std::move(args), {}, -1, 0}) {}

PtySession::PtySession(const std::string& path, PtyOptions options) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = options.columns;
  if (openpty(&master_, &slave_, nullptr, nullptr, options.columns != 0 ? &size : nullptr) != 0)
    throw std::runtime_error("openpty failed");
  // Read before the fork: once started, the program may change them at any moment.
  tcgetattr(slave_, &initial_settings_);
  // Built before the fork so that the child need not allocate; argv points into path and
  // options.args, envp into options.env, which must stay unchanged until exec.
  auto argv = exec_argv(path, options.args);
  std::vector<char*> envp;
  for (auto& e : options.env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    // setsid has to come first: only a session leader without a controlling terminal can acquire
    // one.
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(options.output_fd >= 0 ? options.output_fd : slave_, 1);
    dup2(slave_, 2);
    close(master_);
    // A slave_ of 0, 1 or 2 would itself be a standard stream, and closing it would take that
    // stream away.
    if (slave_ > 2) close(slave_);
    if (options.output_fd > 2) close(options.output_fd);
    // The signals a shell or a test runner may have left ignored or blocked.
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE})
      signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (options.env.empty()) {
      execv(path.c_str(), argv.data());
    } else {
      execve(path.c_str(), argv.data(), envp.data());
    }
    _exit(127);
  }
  // Lets the read loop in pump stop with an error once the terminal is drained, instead of
  // blocking.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  if (pid_ > 0) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  close(master_);
  close(slave_);
}

void PtySession::pump(std::chrono::milliseconds timeout) {
  pollfd fd{master_, POLLIN, 0};
  if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return;
  char buf[65536];
  ssize_t n;
  while ((n = read(master_, buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      // A carriage return is held back until the next byte is seen, even across reads: "a\r"
      // followed by "\nb" yields "a\nb", while "\rx" keeps its "\r".
      if (crlf_pending_ && buf[i] != '\n') output_.push_back('\r');
      crlf_pending_ = buf[i] == '\r';
      if (!crlf_pending_) output_.push_back(buf[i]);
    }
  }
}

bool PtySession::wait_for(std::string_view expected, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (output_.size() < expected.size() && Clock::now() < deadline) {
    pump(std::chrono::milliseconds(20));
  }
  return output_.size() >= expected.size() && output_.compare(0, expected.size(), expected) == 0;
}

bool PtySession::wait_for_text(std::string_view text, std::size_t from,
                               std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  auto found = [&] {
    return from <= output_.size() && output_.find(text, from) != std::string::npos;
  };
  while (!found() && Clock::now() < deadline) pump(std::chrono::milliseconds(20));
  return found();
}

bool PtySession::wait_for_modes(tcflag_t mask, tcflag_t want, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while ((settings().c_lflag & mask) != want) {
    if (Clock::now() > deadline) return false;
    pump(std::chrono::milliseconds(5));
  }
  return true;
}

bool PtySession::quiet_for(std::chrono::milliseconds period) {
  auto before = output_.size();
  auto deadline = Clock::now() + period;
  while (Clock::now() < deadline) pump(std::chrono::milliseconds(10));
  return output_.size() == before;
}

void PtySession::send(std::string_view bytes) {
  if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("write to pty failed");
}

termios PtySession::settings() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

void PtySession::set_settings(const termios& settings) {
  tcsetattr(slave_, TCSANOW, &settings);
}

bool PtySession::ended() {
  // A child can be reaped only once, so pid_ is cleared here; this keeps later calls and the
  // destructor from waiting on or killing a number the system may have reused.
  if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
  return pid_ <= 0;
}

int PtySession::unread_input() const {
  int pending = 0;
  ioctl(slave_, FIONREAD, &pending);
  return pending;
}

int PtySession::wait_exit(std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!ended()) {
    pump(std::chrono::milliseconds(5));
    if (Clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      pid_ = -1;
      return -1;
    }
  }
  // Text written just before the exit can still sit in the terminal, so one last read collects it.
  pump(std::chrono::milliseconds(20));
  return status_;
}

bool same_settings(const termios& a, const termios& b) {
  // Compared field by field; the line speeds are left out.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace modarith_testing
