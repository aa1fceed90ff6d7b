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

// Signals that end a program waiting at a pause. Each gets a handler that puts the terminal back
// before the signal takes its usual effect. (A job-control shell saves and restores the
// terminal of a job stopped by Ctrl-Z itself.)
constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

termios saved_settings;
struct sigaction previous[kSignalCount];

void on_signal(int sig) {
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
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

void install_handlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kSignals[i], nullptr, &previous[i]);
    // A signal the program was started to ignore stays ignored.
    if (previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaddset(&action.sa_mask, s);
    sigaction(kSignals[i], &action, nullptr);
  }
}

void restore_handlers() {
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &previous[i], nullptr);
}

// Bytes still to come for a key whose first bytes are in buf: the rest of an escape sequence or
// of a UTF-8 character.
bool key_incomplete(const unsigned char* buf, ssize_t n) {
  if (buf[0] == 0x1b) {
    if (n == 1) return true;  // A lone ESC may open a sequence; the wait below is short.
    if (buf[1] == '[') {
      for (ssize_t i = 2; i < n; ++i)
        if (buf[i] >= 0x40 && buf[i] <= 0x7e) return false;
      return true;
    }
    if (buf[1] == 'O') return n < 3;
    return false;
  }
  ssize_t need = buf[0] >= 0xf0 ? 4 : buf[0] >= 0xe0 ? 3 : buf[0] >= 0xc0 ? 2 : 1;
  return n < need;
}

ssize_t read_retrying(void* buf, std::size_t size) {
  ssize_t n;
  do n = ::read(STDIN_FILENO, buf, size);
  while (n < 0 && errno == EINTR);
  return n;
}

// One key press from the terminal: every byte the key sends, and no more than that key.
void read_key() {
  unsigned char buf[64];
  ssize_t n = read_retrying(buf, sizeof buf);
  if (n <= 0) return;
  // A key's bytes arrive together; allow a short delay for a split sequence.
  while (n < static_cast<ssize_t>(sizeof buf) && key_incomplete(buf, n)) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 50) <= 0) break;
    ssize_t more = read_retrying(buf + n, sizeof buf - static_cast<std::size_t>(n));
    if (more <= 0) break;
    n += more;
  }
}

}  // namespace

void wait_key() {
  out().flush();
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_settings) == 0) {
    termios key_settings = saved_settings;
    key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    key_settings.c_cc[VMIN] = 1;
    key_settings.c_cc[VTIME] = 0;
    install_handlers();
    if (tcsetattr(STDIN_FILENO, TCSANOW, &key_settings) == 0) read_key();
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    restore_handlers();
    return;
  }
  // A pipe or a file: exactly one byte, unbuffered, so the rest stays for the next pause.
  unsigned char byte;
  read_retrying(&byte, 1);
}

int finish() {
  Writer& writer = out();
  writer.flush();
  if (writer.ok()) return 0;
  std::fprintf(stderr, "%s: erreur d'ecriture sur la sortie standard (%s)\n",
               program_invocation_short_name, std::strerror(writer.error()));
  return 1;
}

}  // namespace console
