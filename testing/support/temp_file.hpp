// Temporary files for tests and benchmarks, removed when their owner goes.
#pragma once

#include <string>
#include <string_view>

namespace modarith_testing {

// A new file in the temporary folder holding `content`, open for reading and writing at offset
// 0; removed (and closed) with this object. Throws std::runtime_error when it cannot be made.
class TempFile {
 public:
  explicit TempFile(std::string_view content = {});
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }
  // The descriptor, -1 once close() has run.
  int fd() const { return fd_; }
  // Closes the descriptor early (a child must be its only writer); the file stays.
  void close();
  // The whole file as it is now, read through its path; empty when it cannot be read.
  std::string text() const;
  // Its size in bytes, -1 when it cannot be found.
  long size() const;

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace modarith_testing
