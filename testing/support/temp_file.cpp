#include "temp_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace modarith_testing {
namespace {

// "<temporary folder>/modarith-XXXXXX", writable, as mkstemp and mkdtemp want it.
std::vector<char> template_name() {
  std::string name = (std::filesystem::temp_directory_path() / "modarith-XXXXXX").string();
  return std::vector<char>(name.c_str(), name.c_str() + name.size() + 1);
}

}  // namespace

TempFile::TempFile(std::string_view content) {
  std::vector<char> name = template_name();
  fd_ = mkstemp(name.data());
  if (fd_ < 0) throw std::runtime_error("mkstemp failed");
  path_ = name.data();
  while (!content.empty()) {
    ssize_t n = write(fd_, content.data(), content.size());
    if (n <= 0) throw std::runtime_error("write to temp file failed");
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

TempDir::TempDir() {
  std::vector<char> name = template_name();
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = name.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace modarith_testing
