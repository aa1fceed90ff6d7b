/*
 * Runs a built program under several setups and compares its text, exit status, errors and input
 * use with what a test expects. The first three checks start it through run_program on files, on
 * /dev/full or under a size limit; the last drives a PtySession key by key. A check returns at its
 * first mismatch with a message that says what was seen, and whole_run_check chains the four, so a
 * later one runs only when the earlier ones passed.
 */
#include "program_checks.hpp"

#include <sys/wait.h>

#include <chrono>
#include <filesystem>

#include "program_run.hpp"

namespace modarith_testing {
namespace {

using namespace std::chrono_literals;

// Where two texts first differ, for a readable failure.
std::string first_difference(const std::string& got, const std::string& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  auto around = [i](const std::string& s) {
    // i is at most the length of the shorter text, so substr never starts past the end. A
    // difference at byte 100 shows bytes 60 to 139, one at byte 10 shows bytes 0 to 79.
    std::size_t from = i < 40 ? 0 : i - 40;
    return "\"" + s.substr(from, 80) + "\"";
  };
  return "texts differ at byte " + std::to_string(i) + " (got " + std::to_string(got.size()) +
         " bytes, want " + std::to_string(want.size()) + ")\n got:  " + around(got) +
         "\n want: " + around(want);
}

}  // namespace

::testing::AssertionResult writes_exactly(const std::string& path, const std::string& expected) {
  RunResult run = run_program(path);
  // Tested before the text, since a killed run may have written only part of it and would be
  // reported as a mere difference.
  if (run.timed_out) return ::testing::AssertionFailure() << "timed out";
  if (run.out != expected)
    return ::testing::AssertionFailure() << first_difference(run.out, expected);
  if (!run.err.empty()) return ::testing::AssertionFailure() << "standard error: " << run.err;
  if (run.exit_code != 0) return ::testing::AssertionFailure() << "exit code " << run.exit_code;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult reads_one_byte_per_pause(const std::string& path,
                                                    const std::string& expected,
                                                    std::size_t pause_count) {
  RunOptions options;
  // The 100 spare bytes expose a program that reads ahead: with 3 pauses the file holds 103 bytes,
  // and a buffered read would move the offset to 103 instead of 3.
  options.input = std::string(pause_count + 100, 'k');
  RunResult run = run_program(path, options);
  if (run.out != expected)
    return ::testing::AssertionFailure() << first_difference(run.out, expected);
  if (run.exit_code != 0) return ::testing::AssertionFailure() << "exit code " << run.exit_code;
  if (run.input_consumed != static_cast<long>(pause_count))
    return ::testing::AssertionFailure()
           << "read " << run.input_consumed << " bytes for " << pause_count << " pauses";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult reports_failed_output(const std::string& path,
                                                 const std::optional<std::string>& expected) {
  std::string name = std::filesystem::path(path).filename();
  auto one_line = [&](const char* reason) {
    // The comparison is exact, so the program must print its bare file name, this French wording
    // and one newline, and nothing else.
    return name + ": erreur d'écriture sur la sortie standard (" + reason + ")\n";
  };
  RunOptions full;
  full.output_path = "/dev/full";
  RunResult run = run_program(path, full);
  if (run.exit_code != 1)
    return ::testing::AssertionFailure() << "/dev/full: exit code " << run.exit_code;
  if (run.err != one_line("plus de place sur le périphérique"))
    return ::testing::AssertionFailure() << "/dev/full: standard error: " << run.err;

  // The last write is cut short by the limit; the rest of it must still be tried, and fail.
  RunOptions limited;
  // One byte short of the text, so that only its very end fails: 5000 expected bytes give a limit
  // of 4999. A known text must not be empty, as -1 means no limit to run_program.
  limited.file_size_limit = expected ? static_cast<long>(expected->size()) - 1 : 1000;
  run = run_program(path, limited);
  if (run.exit_code != 1)
    return ::testing::AssertionFailure() << "size limit: exit code " << run.exit_code;
  if (run.err != one_line("fichier trop gros"))
    return ::testing::AssertionFailure() << "size limit: standard error: " << run.err;
  if (run.out.size() != static_cast<std::size_t>(limited.file_size_limit))
    return ::testing::AssertionFailure() << "size limit: " << run.out.size() << " bytes written";
  if (expected && run.out != expected->substr(0, run.out.size()))
    return ::testing::AssertionFailure() << "size limit: " << first_difference(run.out, *expected);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult pauses_on_terminal(const std::string& path, const std::string& expected,
                                              const std::vector<std::size_t>& pauses) {
  PtySession session(path);
  termios before = session.initial_settings();
  for (std::size_t k = 0; k < pauses.size(); ++k) {
    std::string upto = expected.substr(0, pauses[k]);
    if (!session.wait_for(upto, 60s))
      return ::testing::AssertionFailure()
             << "before pause " << k << ": " << first_difference(session.output(), upto);
    // Reaching the offset is not enough, as the program could go on without waiting for a key.
    // quiet_for keeps reading for 150 ms, and the comparison also catches extra text that had
    // arrived together with the expected part.
    if (!session.quiet_for(150ms) || session.output() != upto)
      return ::testing::AssertionFailure()
             << "pause " << k << " did not hold: " << first_difference(session.output(), upto);
    // Alternate a plain key and an arrow key: each is one press.
    session.send(k % 2 == 0 ? "k" : "\x1b[B");
  }
  int status = session.wait_exit(60s);
  if (status == -1) return ::testing::AssertionFailure() << "did not end";
  if (session.output() != expected)
    return ::testing::AssertionFailure() << first_difference(session.output(), expected);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return ::testing::AssertionFailure() << "wait status " << status;
  if (!same_settings(session.settings(), before))
    return ::testing::AssertionFailure() << "terminal settings changed";
  // An arrow key sends three bytes, so a program that took just the first would leave two here.
  if (int left = session.unread_input(); left != 0)
    return ::testing::AssertionFailure() << left << " bytes of the keys left for the shell";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult whole_run_check(const std::string& path, const std::string& expected,
                                           const std::vector<std::size_t>& pauses) {
  // The suffix names the setup, since the checks share messages such as the exit code.
  if (auto r = writes_exactly(path, expected); !r) return r << " (standard input at end of file)";
  if (auto r = reads_one_byte_per_pause(path, expected, pauses.size()); !r)
    return r << " (input a file)";
  if (auto r = reports_failed_output(path, expected); !r) return r << " (output failing)";
  if (auto r = pauses_on_terminal(path, expected, pauses); !r) return r << " (on a terminal)";
  return ::testing::AssertionSuccess();
}

}  // namespace modarith_testing
