// What a nightly run costs: glimber writing the last message of a 100 MB, 999-message database,
// against `grep -c '^@@'` over the same file (target: at most 1.5 times as long), and glimber's
// peak memory on that database against a 10 KB one (target: within 2 MB). Each program runs
// several times with the file in the page cache; the best time counts.
// Usage: glimber_bench PATH/TO/glimber [DIRECTORY]   (default directory: a new one in /tmp)
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Cost {
  double seconds = 1e9;
  long peakKb = 0;
};

// Runs `argv` with GLM set and standard output sent to a file (grep stops at the first match
// when it writes to /dev/null); the best of `times` runs.
Cost measure(const std::vector<std::string>& argv, const fs::path& glm, int times) {
  Cost best;
  const std::string output = (glm / "stdout.txt").string();
  for (int i = 0; i < times; ++i) {
    std::fflush(stdout);
    const auto start = Clock::now();
    pid_t child = ::fork();
    if (child == 0) {
      ::setenv("GLM", glm.c_str(), 1);
      if (std::freopen(output.c_str(), "w", stdout) == nullptr) ::_exit(126);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && argv[0] != "grep")) {
      std::fprintf(stderr, "%s failed\n", argv[0].c_str());
      std::exit(1);
    }
    best.seconds = std::min(best.seconds, seconds);
    best.peakKb = std::max(best.peakKb, usage.ru_maxrss);
  }
  return best;
}

// An installation whose database holds `messages` messages of about `bodyBytes` each, set to
// write the last one.
void install(const fs::path& dir, int messages, std::size_t bodyBytes) {
  fs::create_directories(dir);
  std::string text;
  text.reserve(static_cast<std::size_t>(messages) * (bodyBytes + 80));
  const std::string line =
      "The quick brown fox jumps over the lazy dog while the sysop sleeps, 0123456789";
  for (int m = 1; m <= messages; ++m) {
    char label[12];  // room for any int
    std::snprintf(label, sizeof label, "%03d", m);
    text += std::string("@@") + label + "\r\n";
    for (std::size_t written = 0; written < bodyBytes; written += line.size() + 2) {
      text += line + "\r\n";
    }
  }
  std::ofstream(dir / "GLIMBER.DAT", std::ios::binary) << text;
  std::ofstream(dir / "GLIMBER.CFG", std::ios::binary)
      << "BLT.ANS\r\nBLT.TXT\r\n\r\nGLIMBER.DAT\r\nToday's GLIMBER\r\n1136373744\r\n"
      << " 1 \r\n 1 \r\n 0 \r\n " << messages << " \r\n " << messages << " \r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: glimber_bench PATH/TO/glimber [DIRECTORY]\n");
    return 2;
  }
  const std::string glimber = fs::absolute(argv[1]).string();
  char pattern[] = "/tmp/glimber-bench-XXXXXX";
  const fs::path root = argc > 2 ? fs::path(argv[2]) : fs::path(::mkdtemp(pattern));
  const fs::path big = root / "big";
  const fs::path small = root / "small";
  install(big, 999, 100 * 1000 * 1000 / 999);
  install(small, 3, 3300);
  std::printf("databases: %.1f MB (999 messages), %.1f KB (3 messages)\n",
              static_cast<double>(fs::file_size(big / "GLIMBER.DAT")) / 1e6,
              static_cast<double>(fs::file_size(small / "GLIMBER.DAT")) / 1e3);

  const int runs = 7;
  // --message keeps nextMessage, so every run writes message 999 again.
  const Cost grep = measure({"grep", "-c", "^@@", (big / "GLIMBER.DAT").string()}, big, runs);
  const Cost run = measure({glimber, "--message", "999"}, big, runs);
  const Cost smallRun = measure({glimber, "--message", "3"}, small, runs);
  const double ratio = run.seconds / grep.seconds;
  const long extraKb = run.peakKb - smallRun.peakKb;
  std::printf("grep -c '^@@'        %7.3f s\n", grep.seconds);
  std::printf("glimber (message 999) %7.3f s  = %.2f x grep  (target <= 1.5)  %s\n", run.seconds,
              ratio, ratio <= 1.5 ? "ok" : "OVER");
  std::printf(
      "peak memory: 100 MB database %ld KB, 10 KB database %ld KB: +%ld KB  (target <= "
      "2048)  %s\n",
      run.peakKb, smallRun.peakKb, extraKb, extraKb <= 2048 ? "ok" : "OVER");
  if (argc <= 2) fs::remove_all(root);
  return ratio <= 1.5 && extraKb <= 2048 ? 0 : 1;
}
