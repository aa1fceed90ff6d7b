#include "gp.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace modarith_testing {

bool gp_available() {
  static const bool available = std::system("echo 'print(1+1)' | gp -q -f >/dev/null 2>&1") == 0;
  return available;
}

std::vector<std::string> gp_lines(const std::vector<std::string>& expressions) {
  char path[] = "/tmp/modarith-gp-XXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  if (fd < 0) return {};
  close(fd);
  {
    std::ofstream script(path);
    // No colours; enough stack (-s) for large factorisations.
    script << "default(colors, \"no\");\n";
    for (const auto& e : expressions) script << "print(" << e << ");\n";
  }
  std::string command = std::string("gp -q -f -s 200000000 < ") + path;
  std::vector<std::string> lines;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::string line;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line.push_back(static_cast<char>(c));
      }
    }
    pclose(pipe);
  }
  unlink(path);
  EXPECT_EQ(lines.size(), expressions.size()) << "gp did not answer every expression";
  return lines;
}

}  // namespace modarith_testing
