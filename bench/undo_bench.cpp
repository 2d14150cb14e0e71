// What --undo costs: on an installation with a 100 MB database and on one with a 10 KB one, each
// after an --add that kept the state before it, the median wall time of --undo (each run swaps
// the two states, so every run does the same work). Target: the 100 MB undo within 2 times the
// 10 KB one, since the old database is kept by a hard link, never copied.
// Usage: undo_bench [DIRECTORY]   (default: a new directory under the current one, so that the
// files lie on a real disk rather than in a tmpfs)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "generator/glimber.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// An installation in `dir`: GLIMBER.CFG and a database of `messages` messages of about `bytes`
// bytes in all.
void install(const fs::path& dir, std::uint64_t bytes, int messages) {
  fs::create_directories(dir);
  {
    std::ofstream out(dir / "GLIMBER.DAT", std::ios::binary);
    const std::string line(78, 'x');
    const std::uint64_t perMessage = std::max<std::uint64_t>(bytes / messages, 1);
    for (int m = 1; m <= messages; ++m) {
      char label[8];
      std::snprintf(label, sizeof label, "@@%03d", m);
      out << label << "\r\n";
      for (std::uint64_t written = 0; written < perMessage; written += line.size() + 2) {
        out << line << "\r\n";
      }
    }
  }
  std::ofstream(dir / "GLIMBER.CFG", std::ios::binary)
      << "BLT.ANS\r\nBLT.TXT\r\n\r\nGLIMBER.DAT\r\nToday's GLIMBER:\r\n1136373740\r\n 1 \r\n"
         " 1 \r\n 0 \r\n " +
             std::to_string(messages) + " \r\n 1 \r\n";
}

int glimber(const fs::path& dir, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  glim::GlimberIo io{out, err, glim::hostFileOps(), 7};
  io.environment.glm = dir.string();
  const int status = glim::runGlimber(args, io);
  if (status != 0) std::fprintf(stderr, "undo_bench: glimber failed: %s", err.str().c_str());
  return status;
}

// The median of `runs` --undo runs on the installation in `dir`; negative when one fails.
double medianUndo(const fs::path& dir, int runs) {
  std::vector<double> seconds;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    if (glimber(dir, {"--undo"}) != 0) return -1;
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  fs::path root;
  bool removeRoot = false;
  if (argc >= 2) {
    root = argv[1];
  } else {
    root = fs::temp_directory_path() / ("undo-bench-" + std::to_string(::getpid()));
    removeRoot = true;
  }
  // A scratch tree of 100 MB goes, whichever way the bench ends.
  struct Scratch {
    const fs::path& root;
    const bool& remove;
    ~Scratch() {
      std::error_code ignored;
      if (remove) fs::remove_all(root, ignored);
    }
  } scratch{root, removeRoot};
  const fs::path big = root / "big";
  const fs::path small = root / "small";
  install(big, 100ull << 20, 998);
  install(small, 10ull << 10, 10);
  const fs::path text = root / "message.txt";
  std::ofstream(text) << "one more message\n";
  for (const fs::path& dir : {big, small}) {
    if (glimber(dir, {"--add", text.string()}) != 0) return 1;
  }
  const int runs = 21;
  const double bigSeconds = medianUndo(big, runs);
  const double smallSeconds = medianUndo(small, runs);
  if (bigSeconds < 0 || smallSeconds < 0) return 1;
  std::printf("--undo, median of %d runs:\n", runs);
  std::printf("  100 MB database (%llu bytes): %8.2f ms\n",
              static_cast<unsigned long long>(fs::file_size(big / "GLIMBER.DAT")),
              bigSeconds * 1000);
  std::printf("  10 KB database (%llu bytes):   %8.2f ms\n",
              static_cast<unsigned long long>(fs::file_size(small / "GLIMBER.DAT")),
              smallSeconds * 1000);
  std::printf("  ratio: %.2f (target <= 2)\n", bigSeconds / smallSeconds);
  return 0;
}
