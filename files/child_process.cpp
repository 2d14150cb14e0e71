#include "files/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "base/host_errors.h"
#include "files/descriptor.h"

namespace glim {

int runShellCommand(const std::string& command, const std::filesystem::path& argument) {
  const std::string script = command + " \"$1\"";
  const pid_t child = ::fork();
  if (child < 0) raiseHostError(errno, "/bin/sh");
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", script.c_str(), "sh", argument.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (retryInterrupted([&] { return ::waitpid(child, &status, 0); }) < 0) {
    raiseHostError(errno, "/bin/sh");
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

bool programExists(const std::string& name, const std::string& path) {
  std::string::size_type at = 0;
  for (;;) {
    const std::string::size_type end = path.find(':', at);
    const std::string_view directory = std::string_view(path).substr(
        at, end == std::string::npos ? std::string::npos : end - at);
    // An empty entry is the current directory.
    const std::filesystem::path candidate =
        (directory.empty() ? std::filesystem::path(".") : std::filesystem::path(directory)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) return false;
    at = end + 1;
  }
}

}  // namespace glim
