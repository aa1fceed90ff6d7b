#include "progress.hpp"

#include <sched.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace explorer {

namespace {

// "1 234 567" is too wide for a status line: 1,2·10^6 style, three significant digits.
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
  const long s = static_cast<long>(seconds + 0.5);
  if (s >= 3600) err << s / 3600 << " h ";
  const long m = s / 60 % 60, r = s % 60;
  err << m << (r < 10 ? ":0" : ":") << r;
}

}  // namespace

unsigned available_threads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1u;
}

void Workers::join() {
  if (threads_.empty()) return;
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

Progress::Progress(console::Writer& err, bool enabled, std::uint64_t total, const char* unit)
    : err_(err), enabled_(enabled), total_(total), unit_(unit) {}

void Progress::update(std::uint64_t done) {
  if (!enabled_ || total_ == 0) return;
  const Clock::time_point now = Clock::now();
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  if (elapsed < 1.0 || now - last_ < std::chrono::milliseconds(200)) return;
  last_ = now;
  shown_ = true;
  const double share = static_cast<double>(done) / static_cast<double>(total_);
  const double rate = static_cast<double>(done) / elapsed;
  err_ << "\r\x1b[K";
  err_.fixed(100 * share, 5, 1) << " %   ";
  write_rate(err_, rate);
  err_ << ' ' << unit_ << "/s   reste ";
  if (done == 0)
    err_ << '?';
  else
    write_duration(err_, elapsed * (1 - share) / share);
  err_.flush();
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
