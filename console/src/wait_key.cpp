#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console.hpp"

namespace console {
namespace {

// While a pause waits on a terminal, these signals put the terminal back first: the ones that
// end the program, and SIGTSTP (Ctrl-Z), after which the process stops as usual. SIGCONT takes
// the pause's mode again, also after a SIGSTOP, which no handler sees. Shells do not restore a
// job's terminal settings for it.
constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// A terminal is a slow line when the bytes of one key come apart by more than this.
constexpr int kKeyGapMs = 150;
// Longer escape sequences are not keys; the pause stops reading them there.
constexpr int kLongestSequence = 32;

termios saved_settings;
termios key_settings;
struct sigaction previous[kSignalCount];

// Whether touching the terminal now would stop the process with SIGTTOU: only a process of the
// terminal's foreground group may change its settings. A terminal that is not the controlling
// one has no such rule.
bool in_foreground() {
  pid_t group = tcgetpgrp(STDIN_FILENO);
  return group < 0 || group == getpgrp();
}

void set_terminal(const termios& settings) {
  if (in_foreground()) tcsetattr(STDIN_FILENO, TCSANOW, &settings);
}

struct sigaction handler_for(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  return action;
}

void on_end_signal(int sig) {
  set_terminal(saved_settings);
  raise_default(sig);
}

void on_stop(int sig) {
  int saved_errno = errno;
  set_terminal(saved_settings);
  raise_default(sig);
  // Continued: wait for the key again, in the pause's mode once back in the foreground.
  struct sigaction again = handler_for(on_stop);
  sigaction(sig, &again, nullptr);
  set_terminal(key_settings);
  errno = saved_errno;
}

void on_continue(int) {
  int saved_errno = errno;
  set_terminal(key_settings);
  errno = saved_errno;
}

void install_handlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kSignals[i], nullptr, &previous[i]);
    // A signal the program was started to ignore stays ignored.
    if (previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action = handler_for(kSignals[i] == SIGTSTP   ? on_stop
                                          : kSignals[i] == SIGCONT ? on_continue
                                                                   : on_end_signal);
    sigaction(kSignals[i], &action, nullptr);
  }
}

void restore_handlers() {
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &previous[i], nullptr);
}

ssize_t read_retrying(unsigned char* byte) {
  ssize_t n;
  do n = ::read(STDIN_FILENO, byte, 1);
  while (n < 0 && errno == EINTR);
  return n;
}

// The next byte of a key already begun, if it comes within the gap of a slow line.
bool next_byte(unsigned char* byte) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  int ready;
  do ready = poll(&fd, 1, kKeyGapMs);
  while (ready < 0 && errno == EINTR);
  return ready > 0 && read_retrying(byte) == 1;
}

// One key press from the terminal, read a byte at a time so that the next key stays queued: a
// byte, an escape sequence (ESC [ or ESC O, then up to a final byte in 0x40 .. 0x7E), ESC and
// one other byte, or a UTF-8 character. A byte that breaks a sequence ends it.
void read_key() {
  unsigned char byte;
  if (read_retrying(&byte) != 1) return;
  if (byte == 0x1b) {
    if (!next_byte(&byte)) return;  // ESC alone
    if (byte != '[' && byte != 'O') return;
    for (int length = 2; length < kLongestSequence; ++length) {
      if (!next_byte(&byte)) return;
      if (byte >= 0x40 && byte <= 0x7e) return;
      if (byte < 0x20 || byte > 0x3f) return;  // neither a parameter nor an intermediate
    }
    return;
  }
  int continuation = byte >= 0xf0 ? 3 : byte >= 0xe0 ? 2 : byte >= 0xc0 ? 1 : 0;
  for (int i = 0; i < continuation; ++i) {
    if (!next_byte(&byte) || (byte & 0xc0) != 0x80) return;
  }
}

}  // namespace

void raise_default(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);
}

void wait_key() {
  out().flush();
  if (isatty(STDIN_FILENO)) {
    // The text is not on this screen (a file, a pipe, a pager): nothing to wait for, and the
    // keys belong to whoever reads them there.
    if (!isatty(STDOUT_FILENO)) return;
    if (tcgetattr(STDIN_FILENO, &saved_settings) == 0) {
      key_settings = saved_settings;
      key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      key_settings.c_cc[VMIN] = 1;
      key_settings.c_cc[VTIME] = 0;
      install_handlers();
      if (tcsetattr(STDIN_FILENO, TCSANOW, &key_settings) == 0) {
        read_key();
        // With the signals held, so that none can take the pause's mode again once it is
        // given back.
        sigset_t held, before;
        sigemptyset(&held);
        for (int s : kSignals) sigaddset(&held, s);
        sigprocmask(SIG_BLOCK, &held, &before);
        set_terminal(saved_settings);
        restore_handlers();
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return;
      }
      restore_handlers();
    }
  }
  // A pipe, a file, or a terminal whose mode cannot be changed: exactly one byte, unbuffered,
  // so the rest stays for the next pause.
  unsigned char byte;
  read_retrying(&byte);
}

int finish() {
  Writer& writer = out();
  writer.close();  // flushes first
  if (writer.ok()) return 0;
  std::fprintf(stderr, "%s: erreur d'écriture sur la sortie standard (%s)\n",
               program_invocation_short_name, french_error(writer.error()).c_str());
  return 1;
}

}  // namespace console
