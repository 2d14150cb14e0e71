// Runs a program with a limit on the size of the files it writes, the way `ulimit -f` does, but
// with SIGXFSZ ignored: a write past the limit then fails with EFBIG instead of killing it.
// Usage: fault_fsize BYTES PROGRAM [ARGS...]
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fault_fsize BYTES PROGRAM [ARGS...]\n");
    return 2;
  }
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = std::strtoull(argv[1], nullptr, 10);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
    std::perror("fault_fsize");
    return 2;
  }
  execvp(argv[2], argv + 2);
  std::perror("fault_fsize: exec");
  return 127;
}
