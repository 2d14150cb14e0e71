// Preloaded into a program (LD_PRELOAD) by the end-to-end tests: the Nth change of terminal
// modes (tcsetattr), N from GLIM_SIGTERM_AFTER_TCSETATTR, is followed at once by a SIGTERM,
// as if one came at that moment of start-up. Every call is written to the file named by
// GLIM_TCSETATTR_LOG, when set, so a test can tell how many calls its program makes.
#include <dlfcn.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace {
int calls = 0;
}

extern "C" int tcsetattr(int fd, int action, const struct termios* modes) {
  using Real = int (*)(int, int, const struct termios*);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "tcsetattr"));
  int result = real(fd, action, modes);
  ++calls;
  if (const char* log = std::getenv("GLIM_TCSETATTR_LOG")) {
    int out = ::open(log, O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (out >= 0) {
      [[maybe_unused]] ssize_t n = ::write(out, "tcsetattr\n", 10);
      ::close(out);
    }
  }
  const char* at = std::getenv("GLIM_SIGTERM_AFTER_TCSETATTR");
  if (at != nullptr && calls == std::atoi(at)) std::raise(SIGTERM);
  return result;
}
