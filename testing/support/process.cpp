/*
 * Runs a program to its end and gathers its output, status and resource use. run_program prepares
 * the descriptors, forks, sets limits, signals and processors in the child before exec, then
 * waits, either blocked in wait4 or in a 2 ms polling loop that also reads a slow pipe, sends a
 * signal and enforces the timeout. Files carry the other captured streams, so these are read back
 * after the program has ended; only the slow pipe is read while it runs.
 */
#include "process.hpp"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "temp_file.hpp"

namespace {

// Whether process pid has a handler for signal, from the SigCgt mask of /proc/pid/status.
// Whether the pipe read from fd holds anything.
bool pipe_holds_bytes(int fd) {
  int held = 0;
  return ioctl(fd, FIONREAD, &held) == 0 && held > 0;
}

// SigCgt is a hexadecimal mask in which bit n - 1 stands for signal n: for SIGINT, 2, a mask of 2
// shifted right by 1 gives 1, caught. A process whose status cannot be read counts as not
// catching.
bool catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigCgt:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
  return false;
}

}  // namespace

namespace modarith_testing {
namespace {

using Clock = std::chrono::steady_clock;

std::string read_all(int fd) {
  std::string text;
  char buf[65536];
  // The program shares this file offset and left it after its last write, so reading must go back
  // to the start.
  lseek(fd, 0, SEEK_SET);
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  return text;
}

// A pipe whose ends close on exec, so that the program holds only the end dup2 gives it (dup2
// clears the flag); {read end, write end}.
std::pair<int, int> cloexec_pipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return {ends[0], ends[1]};
}

}  // namespace

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  // Empty lines are kept: "a\n\nb" gives "a" and "", and the unfinished "b" is dropped.
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
    lines.push_back(text.substr(from, end - from));
  return lines;
}

std::vector<char*> exec_argv(const std::string& path, std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

RunResult run_program(const std::string& path, const RunOptions& options) {
  RunResult result;
  int in = -1;
  int pipe_writer = -1;
  std::optional<TempFile> input_file;
  if (options.input_open_pipe) {
    // The program holds no writing end: its reads wait, they never see end of file.
    std::tie(in, pipe_writer) = cloexec_pipe();
  } else if (!options.input_path.empty()) {
    in = open(options.input_path.c_str(), O_RDONLY);
  } else if (options.input) {
    input_file.emplace(*options.input);
    in = input_file->fd();
  }
  int out = -1;
  int slow_reader = -1;
  std::optional<TempFile> output_file;
  if (options.output_slow_pipe) {
    std::tie(slow_reader, out) = cloexec_pipe();
    // The flag belongs to the writing end's open file, which the program shares.
    fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
    // Lets read_slowly return when the pipe is empty, so the loop can go on to its signal and
    // timeout.
    fcntl(slow_reader, F_SETFL, fcntl(slow_reader, F_GETFL) | O_NONBLOCK);
  } else if (options.output_path.empty()) {
    output_file.emplace();
    out = output_file->fd();
  } else {
    out = open(options.output_path.c_str(), O_WRONLY);
  }
  TempFile err;
  std::vector<std::string> args = options.args;
  auto argv = exec_argv(path, args);
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (in >= 0) {
      // The copy shares its offset with the parent's descriptor, which is how input_consumed can
      // be measured after the run.
      dup2(in, 0);
    } else {
      close(0);
    }
    dup2(out, 1);
    dup2(err.fd(), 2);
    if (options.file_size_limit >= 0) {
      signal(SIGXFSZ, SIG_IGN);  // ignored signals stay ignored across exec
      rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                   static_cast<rlim_t>(options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    for (const auto& [resource, value] : options.limits) {
      rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
      setrlimit(resource, &limit);
    }
    if (options.ignore_sigint) signal(SIGINT, SIG_IGN);
    if (!options.cpus.empty()) {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (int c : options.cpus) CPU_SET(c, &set);
      sched_setaffinity(0, sizeof set, &set);
    }
    execvp(path.c_str(), argv.data());
    _exit(127);
  }
  if (slow_reader >= 0) {
    close(out);
    out = -1;
  }
  // A few kilobytes per turn of the wait below: far slower than the program writes.
  auto read_slowly = [&](std::size_t most) {
    char buf[4096];
    while (most > 0) {
      ssize_t n = read(slow_reader, buf, std::min(most, sizeof buf));
      if (n <= 0) break;
      result.out.append(buf, static_cast<std::size_t>(n));
      most -= static_cast<std::size_t>(n);
    }
  };
  int status = 0;
  rusage usage{};
  // With nothing to do meanwhile, a blocking wait keeps the 2 ms polling step out of the measured
  // seconds.
  if (options.timeout.count() == 0 && slow_reader < 0 && options.signal == 0) {
    wait4(pid, &status, 0, &usage);
  } else {
    auto deadline = start + options.timeout;
    // Starts as true when there is no signal to send, which turns off the arming and sending steps
    // below.
    bool signalled = options.signal == 0;
    // When the delay before the signal starts.
    std::optional<Clock::time_point> armed;
    const bool hold_output = slow_reader >= 0 && options.signal_while_output_waits;
    if (!options.signal_once_caught && !hold_output) armed = start;
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
      // While the signal is held for waiting output nothing is read, so the pipe can fill up under
      // the program.
      if (slow_reader >= 0 && !(hold_output && !signalled)) read_slowly(4096);
      if (!signalled && !armed &&
          (hold_output ? pipe_holds_bytes(slow_reader)
                       : options.signal_once_caught && catches(pid, options.signal)))
        armed = Clock::now();
      // After 10 s without the awaited handler or output the delay starts anyway: with
      // signal_after at 50 ms the signal goes out at about 10.05 s, unless the program ends or
      // times out first.
      if (!signalled && !armed && Clock::now() >= start + std::chrono::seconds(10))
        armed = Clock::now();
      if (!signalled && armed && Clock::now() >= *armed + options.signal_after) {
        kill(pid, options.signal);
        signalled = true;
      }
      if (options.timeout.count() != 0 && Clock::now() > deadline) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        result.timed_out = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.max_rss_kib = usage.ru_maxrss;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
  if (input_file) result.input_consumed = lseek(in, 0, SEEK_CUR);
  if (slow_reader >= 0) {
    // The largest size_t means no cap: what the program left in the pipe is read until it is
    // empty.
    read_slowly(std::size_t(-1));
    close(slow_reader);
  } else if (output_file) {
    result.out = read_all(out);
  }
  result.err = read_all(err.fd());
  // The descriptors of input_file and output_file are left to those objects; only the ones opened
  // directly are closed here.
  if (in >= 0 && !input_file) close(in);
  if (pipe_writer >= 0) close(pipe_writer);
  if (out >= 0 && !output_file) close(out);
  return result;
}

}  // namespace modarith_testing
