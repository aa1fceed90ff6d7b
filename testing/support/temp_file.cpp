/*
 * Creates a uniquely named file and fills it through one descriptor, then reads or measures it by
 * path, so text() and size() still work after close(). The destructor closes what is still open
 * and unlinks the name.
 */
#include "temp_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace modarith_testing {

TempFile::TempFile(std::string_view content) {
  // mkstemp fills in the X's of a writable name.
  std::string name = (std::filesystem::temp_directory_path() / "modarith-XXXXXX").string();
  fd_ = mkstemp(name.data());
  if (fd_ < 0) throw std::runtime_error("mkstemp failed");
  path_ = name;
  while (!content.empty()) {
    ssize_t n = write(fd_, content.data(), content.size());
    if (n <= 0) {
      // No destructor runs for an object whose constructor throws, so the descriptor and the name
      // are released here.
      close();
      unlink(path_.c_str());
      throw std::runtime_error("write to temp file failed");
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  lseek(fd_, 0, SEEK_SET);
}

TempFile::~TempFile() {
  close();
  unlink(path_.c_str());
}

void TempFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string TempFile::text() const {
  std::ifstream in(path_, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

long TempFile::size() const {
  struct stat st {};
  return stat(path_.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

}  // namespace modarith_testing
