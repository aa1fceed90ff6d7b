// Checks that every program's tests make: its whole text, its pauses, its exit status.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "console.hpp"

namespace modarith_testing {

// What a program's routines wrote, and the offsets in that text at which they paused.
struct Captured {
  std::string text;
  std::vector<std::size_t> pauses;
};

// Runs routines of the form run(console::Writer&, const console::Pause&) on a string.
template <class Run>
Captured capture(Run&& run) {
  Captured captured;
  console::Writer writer(captured.text);
  run(writer, console::Pause([&] {
        writer.flush();
        captured.pauses.push_back(captured.text.size());
      }));
  writer.flush();
  return captured;
}

// The executable at path, standard input at end of file: writes exactly expected to standard
// output, nothing to standard error, and exits 0.
::testing::AssertionResult writes_exactly(const std::string& path, const std::string& expected);

// With standard input a file of many bytes, the program reads exactly one per pause and
// writes the same text.
::testing::AssertionResult reads_one_byte_per_pause(const std::string& path,
                                                    const std::string& expected,
                                                    std::size_t pause_count);

// With standard output /dev/full, and with a file that may hold one byte less than expected
// (1000 bytes when the text is not known in advance; it must be longer): one line on standard
// error and exit status 1; the file then holds every byte it could.
::testing::AssertionResult reports_failed_output(
    const std::string& path, const std::optional<std::string>& expected = std::nullopt);

// On a terminal: at each pause the text up to that offset has been written and nothing after
// it; one key resumes, an arrow key too; the keys are not echoed; after the run the settings
// are as before and no byte of a key is left unread.
::testing::AssertionResult pauses_on_terminal(const std::string& path, const std::string& expected,
                                              const std::vector<std::size_t>& pauses);

// The whole-run check, all four above: the executable writes expected, pausing at the given
// offsets.
::testing::AssertionResult whole_run_check(const std::string& path, const std::string& expected,
                                           const std::vector<std::size_t>& pauses);

}  // namespace modarith_testing
