// Ending a run on Ctrl-C, SIGTERM or SIGHUP with its output whole: while an InterruptGuard lives,
// those signals only set a flag, which the run polls between two lines (or blocks) of output; the
// program then flushes what it wrote and dies by the same signal, so that a calling shell sees
// the signal and not an exit status.
#pragma once

#include "explorer.hpp"

namespace explorer {

// From construction to destruction each stopping signal only sets a flag. A signal ignored at
// construction (a script's background job) stays ignored. Guards nest: the outermost installs
// the handlers and puts the previous ones back, so a query run by --batch may hold its own.
class InterruptGuard {
 public:
  InterruptGuard();
  // The same, and when the outermost guard's scope ends without an exception, s.out is flushed
  // before the signals get their actions back: a signal during that last write, however long
  // a slow reader makes it, still only sets the flag, and the run dies by it once its lines are
  // out whole.
  explicit InterruptGuard(Session& flush_at_end);
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
  static bool interrupted();
  // The signal that stopped the run, 0 while none has.
  static int signal();
  // The exit status of a run that signal() stopped: 128 + its number.
  static int status() { return 128 + signal(); }
  // Readable once a signal has come, for a poll() that must not sleep through it; -1 when no
  // pipe could be had (the poll is then woken by EINTR only).
  static int wake_fd();

 private:
  Session* flush_at_end_ = nullptr;
  int exceptions_ = 0;
};

// Once the output of a run stopped by a signal is flushed: that signal's default action again,
// and the signal raised, so that the caller (a shell loop) sees a death by it. Returns at once
// when no signal stopped a run.
void die_by_stopping_signal();

// For a command that writes many lines under an InterruptGuard, asked between two items: true
// once a stopping signal has come, after the unfinished line of s.out is dropped, the stop said
// on standard error and its status raised; the command then returns. Until then, the whole
// lines of s.out are handed over each time a block of them is buffered, so that a long text
// streams and a signal that comes while it is written stops it soon after.
bool stop_between_lines(Session& s);

}  // namespace explorer
