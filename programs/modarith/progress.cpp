/*
 * Draws a one-line progress report on standard error and provides the thread and terminal helpers
 * a long run needs. Progress::update turns a count of done units into share, rate and time left,
 * formats them into a local string, then cuts it to the terminal's width. hide() and finish()
 * erase that line, and the flags shown_ and hidden_ tell the next update whether it may redraw at
 * once.
 */
#include "progress.hpp"

#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

namespace explorer {

namespace {

// "1 234 567" is too wide for a status line: 1,23·10^6 style, three significant digits.
void write_rate(console::Writer& err, double rate) {
  if (rate < 1000) {
    err.fixed(rate, 0, 0);
    return;
  }
  int exponent = 0;
  while (rate >= 10) rate /= 10, ++exponent;
  err.fixed(rate, 0, 2) << "·10^" << exponent;
}

void write_duration(console::Writer& err, double seconds) {
  // Rounded to whole seconds before splitting, so a carry reaches minutes and hours: 3725.4 gives
  // 3725, written "1 h 2:05".
  const long s = static_cast<long>(seconds + 0.5);
  if (s >= 3600) err << s / 3600 << " h ";
  const long m = s / 60 % 60, r = s % 60;
  err << m << (r < 10 ? ":0" : ":") << r;
}

// The terminal's columns on standard error, or 0 when it does not say.
unsigned terminal_columns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

// line cut to at most columns − 1 characters (UTF-8 sequences counted once): a line that
// filled the last column would make some terminals wrap. columns = 0: the whole line.
std::string_view cut_to(std::string_view line, unsigned columns) {
  if (columns == 0) return line;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Continuation bytes (10xxxxxx) are not counted, so the cut falls on the first byte of a
    // character and splits no sequence.
    if ((static_cast<unsigned char>(line[i]) & 0xc0) == 0x80) continue;
    if (++shown == columns) return line.substr(0, i);
  }
  return line;
}

}  // namespace

unsigned available_threads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  // Reached when the affinity call fails, for instance when the kernel's mask is larger than
  // cpu_set_t.
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1u;
}

void Workers::join() {
  if (threads_.empty()) return;
  // Must precede the joins: a worker blocked waiting for room ends once told to stop. Clearing the
  // vector afterwards makes the destructor's second call do nothing.
  stop_();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

std::string Workers::thread_refused(unsigned started, unsigned wanted) {
  return "le système refuse un fil de calcul de plus (" + std::to_string(started) + " sur " +
         std::to_string(wanted) + " démarrés) ; essayez -j " +
         std::to_string(std::max(started, 1u));
}

bool stderr_is_terminal() {
  return isatty(2) == 1;
}

bool output_shares_terminal() {
  struct stat out {
  }, err{};
  // isatty comes first because st_rdev identifies a terminal only for a device file.
  return isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1 &&
         fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 &&
         out.st_rdev == err.st_rdev;
}

Progress::Progress(console::Writer& err, bool enabled, std::uint64_t total, const char* unit,
                   const char* label)
    : err_(err),
      enabled_(enabled),
      same_terminal_(enabled && output_shares_terminal()),
      total_(total),
      unit_(unit),
      label_(label) {}

void Progress::update(std::uint64_t done) {
  if (!enabled_ || total_ == 0) return;
  const Clock::time_point now = Clock::now();
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // The 200 ms spacing is waived after hide(), so the line returns right below the results.
  if (elapsed < 1.0 || (!hidden_ && now - last_ < std::chrono::milliseconds(200))) return;
  last_ = now;
  hidden_ = false;
  shown_ = true;
  // Capped at 1 because done may exceed an estimated total. Time left scales the elapsed time: 10
  // s at a share of 0.25 leaves 10 · 0.75 / 0.25 = 30 s.
  const double share = std::min(1.0, static_cast<double>(done) / static_cast<double>(total_));
  const double rate = static_cast<double>(done) / elapsed;
  std::string line;
  console::Writer text(line);
  if (*label_ != '\0') text << label_ << " : ";
  text.fixed(100 * share, 5, 1) << " %   ";
  write_rate(text, rate);
  text << ' ' << unit_ << "/s   reste ";
  if (done == 0 || done >= total_)
    text << '?';
  else
    write_duration(text, elapsed * (1 - share) / share);
  // The writer must empty its buffer into line before the decimal points are replaced and the text
  // is cut.
  text.flush();
  std::replace(line.begin(), line.end(), '.', ',');
  err_ << "\r\x1b[K" << cut_to(line, terminal_columns());
  err_.flush();
}

void Progress::hide() {
  if (!shown_ || !same_terminal_) return;
  finish();
  // Set after the early return, so a line not on screen does not lift the spacing.
  hidden_ = true;
}

void Progress::finish() {
  if (!shown_) return;
  shown_ = false;
  err_ << "\r\x1b[K";
  err_.flush();
}

void add_threads_option(CLI::App& command, unsigned& threads) {
  command
      .add_option("-j,--threads", threads,
                  "le nombre de fils de calcul, de 1 à 256 (par défaut : tous les cœurs permis)")
      ->check(CLI::Range(1u, 256u).description(""));
}

}  // namespace explorer
