// Ending a run on SIGINT, SIGTERM or SIGHUP with its output whole: while a StopOnSignals lives,
// those signals only set a flag, which the run reads between two lines of output; it then
// flushes what it wrote and dies by the same signal, so that a calling shell sees the signal
// and not an exit status.
#pragma once

namespace explorer {

class StopOnSignals {
 public:
  // A signal ignored when the program started (a script's background job) stays ignored.
  StopOnSignals();
  // Puts the previous actions back.
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  // Readable once a signal has come, for a poll() that must not sleep through it; -1 when no
  // pipe could be had (the poll is then only woken by EINTR).
  int wake_fd() const { return wake_[0]; }

 private:
  int wake_[2] = {-1, -1};
};

// True once one of the signals has come.
bool stop_requested();

// When a signal has come: its default action back, and the signal raised again, which ends the
// program. Returns at once when none has come.
void end_by_stop_signal();

}  // namespace explorer
