// Times complete runs of programs side by side with an empty program: standard input at end of
// file, standard output to a file. Rounds are interleaved so that machine noise falls on all
// programs alike.
//
//   modarith_bench [--runs N] name=path ...   (the first program is the baseline)

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Program {
  std::string name, path;
  std::vector<double> times_ms;
};

double run_once(const std::string& path, int out_fd) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out_fd, 1);
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s: did not exit 0 (status %d)\n", path.c_str(), status);
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t m = v.size() / 2;
  return v.size() % 2 != 0 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 200;
  std::vector<Program> programs;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
      continue;
    }
    const char* eq = std::strchr(argv[i], '=');
    if (eq == nullptr) {
      std::fprintf(stderr, "usage: %s [--runs N] name=path ...\n", argv[0]);
      return 2;
    }
    programs.push_back({std::string(argv[i], static_cast<std::size_t>(eq - argv[i])), eq + 1, {}});
  }
  if (programs.empty() || runs < 1) return 2;

  char out_name[] = "/tmp/modarith-bench-XXXXXX";
  int out_fd = mkstemp(out_name);
  unlink(out_name);
  for (Program& p : programs) run_once(p.path, out_fd);  // warm the caches
  for (int round = 0; round < runs; ++round) {
    for (Program& p : programs) {
      if (ftruncate(out_fd, 0) != 0) return 1;
      lseek(out_fd, 0, SEEK_SET);
      p.times_ms.push_back(run_once(p.path, out_fd));
    }
  }
  close(out_fd);

  double base = median(programs.front().times_ms);
  std::printf("%d interleaved runs each, stdin at end of file, stdout to a file\n", runs);
  std::printf("%-20s %12s %14s %8s\n", "program", "median (ms)", "- empty (ms)", "ratio");
  for (const Program& p : programs) {
    double m = median(p.times_ms);
    std::printf("%-20s %12.3f %14.3f %8.2f\n", p.name.c_str(), m, m - base, m / base);
  }
  return 0;
}
