// Running a long range: blocks computed on every thread and handed over in order, a progress
// line on standard error, and Ctrl-C, SIGTERM or SIGHUP that end the run with what is complete.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "console.hpp"
#include "explorer.hpp"
#include "interrupt.hpp"

namespace explorer {

// -j,--threads on a command: the number of computing threads, 1 to 256 (0, the default: every
// core allowed).
void add_threads_option(CLI::App& command, unsigned& threads);

// The number of processors this process may run on (its affinity mask), at least 1.
unsigned available_threads();

// The computing threads of a run. Whatever way the run is left (its end, an exception in the
// calling thread), stop() is called and every thread joined, so that none outlives the state
// it works on.
class Workers {
 public:
  explicit Workers(std::function<void()> stop) : stop_(std::move(stop)) {}
  ~Workers() { join(); }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  // Starts work(0) … work(count − 1), one thread each. When the system refuses a thread, those
  // already started are stopped and joined and ResourceError is thrown.
  template <typename Work>
  void start(unsigned count, const Work& work) {
    threads_.reserve(count);
    for (unsigned w = 0; w < count; ++w) {
      try {
        threads_.emplace_back(work, w);
      } catch (const std::system_error&) {
        join();
        throw ResourceError(thread_refused(w, count));
      }
    }
  }
  // stop(), then waits for every thread to end.
  void join();

 private:
  static std::string thread_refused(unsigned started, unsigned wanted);
  std::function<void()> stop_;
  std::vector<std::thread> threads_;
};

// The progress line of every long run: share done, rate, time left, rewritten in place on err
// and cut to the terminal's width so that it never wraps. It appears only when enabled
// (standard error is a terminal) and once the run has taken about a second, and it is rubbed
// out by finish() or destruction.
class Progress {
 public:
  // total units of work; unit names them in the rate ("n/s"); label, when not empty, begins
  // the line ("rho : ").
  Progress(console::Writer& err, bool enabled, std::uint64_t total, const char* unit,
           const char* label = "");
  ~Progress() { finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  // done units so far; done > total (an estimate that fell short) leaves the time unknown.
  void update(std::uint64_t done);
  // To be called before results go to standard output: when it is the terminal standard error
  // is, the line is erased, and the next update draws it again at once, below the results.
  void hide();
  void finish();

 private:
  using Clock = std::chrono::steady_clock;
  console::Writer& err_;
  bool enabled_;
  bool same_terminal_ = false;
  bool shown_ = false;
  bool hidden_ = false;  // erased for results while the run goes on
  std::uint64_t total_;
  const char* unit_;
  const char* label_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_ = start_;
};

// True when standard output and standard error are the same terminal, where results and the
// progress line share the screen.
bool output_shares_terminal();

// True when standard error is a terminal.
bool stderr_is_terminal();

// Runs compute(i, result, worker) for the blocks i = 0 .. count − 1 on threads threads (worker
// is 0 .. threads − 1, for per-thread state) and hands each result to consume(i, result) on the
// calling thread in increasing order of i. At most min(4·threads + 4, threads + 64) results
// exist at once, so memory stays bounded however many blocks there are. consume returning
// false, or a signal under an InterruptGuard, stops the run: blocks already handed over stay
// handed over, no later one is. Returns true when every block was consumed. An exception thrown
// by compute on any thread stops the run and is thrown again on the calling thread; a thread
// that cannot start throws ResourceError.
template <typename Result, typename Compute, typename Consume>
bool run_ordered(std::size_t count, unsigned threads, Compute compute, Consume consume) {
  if (threads <= 1 || count <= 1) {
    Result result{};
    for (std::size_t i = 0; i < count; ++i) {
      if (InterruptGuard::interrupted()) return false;
      compute(i, result, 0u);
      if (!consume(i, result)) return false;
    }
    return true;
  }
  const std::size_t window =
      std::min(4 * static_cast<std::size_t>(threads) + 4, static_cast<std::size_t>(threads) + 64);
  std::vector<Result> slots(window);
  std::vector<char> ready(window, 0);
  std::mutex mutex;
  std::condition_variable ready_changed, room_changed;
  std::size_t next_claim = 0, next_consume = 0;
  bool stop = false;
  std::exception_ptr failure;

  auto work = [&](unsigned worker) {
    try {
      for (;;) {
        std::size_t i;
        {
          std::unique_lock lock(mutex);
          room_changed.wait(lock, [&] {
            return stop || next_claim >= count || next_claim < next_consume + window;
          });
          if (stop || next_claim >= count) return;
          i = next_claim++;
        }
        compute(i, slots[i % window], worker);
        {
          std::lock_guard lock(mutex);
          ready[i % window] = 1;
        }
        ready_changed.notify_one();
      }
    } catch (...) {
      {
        std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
        stop = true;
      }
      ready_changed.notify_all();
      room_changed.notify_all();
    }
  };
  Workers pool([&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    room_changed.notify_all();
  });
  pool.start(static_cast<unsigned>(std::min<std::size_t>(threads, count)), work);

  bool complete = true;
  while (next_consume < count) {
    {
      std::unique_lock lock(mutex);
      // Wake now and then to notice a signal while a block is still being computed.
      while (!ready[next_consume % window] && !failure && !InterruptGuard::interrupted())
        ready_changed.wait_for(lock, std::chrono::milliseconds(50));
      if (!ready[next_consume % window]) {
        complete = false;
        break;
      }
    }
    if (!consume(next_consume, slots[next_consume % window])) {
      complete = false;
      break;
    }
    {
      std::lock_guard lock(mutex);
      ready[next_consume % window] = 0;
      ++next_consume;
    }
    room_changed.notify_all();
    if (InterruptGuard::interrupted() && next_consume < count) {
      complete = false;
      break;
    }
  }
  pool.join();
  if (failure) std::rethrow_exception(failure);
  return complete;
}

// Runs compute(i, result, worker) for the blocks i = 0 .. count − 1 on threads threads, in any
// order, and hands each result to merge(result) (one at a time, under a lock): for results whose
// combination does not depend on the order. No thread waits for a slow block. progress(done)
// is called on the calling thread now and then with the number of blocks done. A signal under
// an InterruptGuard stops the run after the blocks being computed. Returns true when every block
// was merged. Exceptions as for run_ordered.
template <typename Result, typename Compute, typename Merge, typename Report>
bool run_unordered(std::size_t count, unsigned threads, Compute compute, Merge merge,
                   Report progress) {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0, done = 0;
  bool stop = false;
  std::exception_ptr failure;
  auto work = [&](unsigned worker) {
    try {
      Result result{};
      for (;;) {
        std::size_t i;
        {
          std::lock_guard lock(mutex);
          if (stop || next >= count || InterruptGuard::interrupted()) return;
          i = next++;
        }
        compute(i, result, worker);
        {
          std::lock_guard lock(mutex);
          merge(result);
          ++done;
        }
        changed.notify_one();
      }
    } catch (...) {
      {
        std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
        stop = true;
      }
      changed.notify_all();
    }
  };
  Workers pool([&] {
    std::lock_guard lock(mutex);
    stop = true;
  });
  pool.start(static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), count)), work);
  {
    std::unique_lock lock(mutex);
    while (done < count && !failure && !InterruptGuard::interrupted()) {
      changed.wait_for(lock, std::chrono::milliseconds(100));
      const std::size_t now = done;
      lock.unlock();
      progress(now);
      lock.lock();
    }
  }
  pool.join();
  if (failure) std::rethrow_exception(failure);
  return done == count;
}

}  // namespace explorer
