// What an import costs: --import --replace of a 100 MB, 999-message UTF-8 fortune file
// against an atomic copy-replace of a file that size (copy to a new file, fsync, rename over,
// fsync the directory; target: at most 2 times as long), and the import's peak memory against
// an import of 10 KB (target: within 2 MB). Each runs in a child of its own, several times with
// the text in the page cache; the best time counts. Then, on lines of their own, the import
// against iconv's conversion of the typical text to CP437 (with its flush and rename), and the
// peak memory of an import of one 50 MB line (refused as too long) against the 10 KB import.
// Usage: import_bench [DIRECTORY]   (default: a new directory under the current one, so that
// the files lie on a real disk rather than in a tmpfs)
#include <fcntl.h>
#include <iconv.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "base/environment.h"
#include "generator/glimber.h"
#include "store/store_commands.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Cost {
  double seconds = 1e9;
  long peakKb = 0;
};

// `work` in a child process; the best wall time of `times` runs and the largest peak RSS.
Cost measure(const std::function<int()>& work, int times) {
  Cost best;
  for (int i = 0; i < times; ++i) {
    std::fflush(stdout);
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) ::_exit(work());
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "import_bench: a run failed (status %d)\n", status);
      std::exit(1);
    }
    best.seconds = std::min(best.seconds, seconds);
    best.peakKb = std::max(best.peakKb, usage.ru_maxrss);
  }
  return best;
}

// A fortune file of `messages` messages and about `bytes` bytes. Dense: UTF-8 letters, dashes
// and quotes on every line (five in 62 bytes); otherwise one such line in eight, the rest ASCII,
// as a text typed in English might be.
void writeText(const fs::path& path, int messages, std::size_t bytes, bool dense) {
  std::ofstream out(path, std::ios::binary);
  const std::string rich =
      "Caf\xc3\xa9 au lait \xe2\x80\x94 \xe2\x80\x9cthe board\xe2\x80\x9d never sleeps, "
      "\xc2\xbd past three\n";
  const std::string plain = "The quietest caller on the board often reads every message.\n";
  const std::size_t perMessage = bytes / static_cast<std::size_t>(messages);
  for (int m = 0; m < messages; ++m) {
    out << "Message " << m + 1 << "\n";
    std::size_t written = 0;
    for (int n = 0; written < perMessage; ++n) {
      const std::string& line = dense || n % 8 == 0 ? rich : plain;
      out << line;
      written += line.size();
    }
    out << "%\n";
  }
}

void writeInstallation(const fs::path& dir) {
  fs::create_directories(dir);
  std::ofstream(dir / "GLIMBER.CFG", std::ios::binary)
      << "BLT.ANS\r\nBLT.TXT\r\n\r\nGLIMBER.DAT\r\nToday\r\n1136373740\r\n 1 \r\n 1 \r\n 0 \r\n"
         " 1 \r\n 1 \r\n";
  std::ofstream(dir / "GLIMBER.DAT", std::ios::binary) << "@@001\r\nhello\r\n";
}

int importInto(const fs::path& installation, const fs::path& text) {
  ::setenv("GLM", installation.c_str(), 1);
  std::ostringstream out, err;
  glim::GlimberIo io{out, err, glim::hostFileOps(), 1, nullptr};
  io.environment = glim::readEnvironment();  // with the GLM set above
  const int status = glim::runImport({text.string()}, true, glim::InputEncoding::Guess, io);
  if (status != 0) std::cerr << err.str();
  return status;
}

// The end of an atomic replacement: the new file flushed and renamed over the target, then the
// directory flushed. 0 when every step worked.
int finishReplacement(int in, int out, const fs::path& temp, const fs::path& target) {
  if (::fsync(out) != 0 || ::close(out) != 0) return 1;
  ::close(in);
  if (::rename(temp.c_str(), target.c_str()) != 0) return 1;
  const int directory = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  if (directory < 0 || ::fsync(directory) != 0) return 1;
  ::close(directory);
  return 0;
}

// Copy to a new file, flush it, rename it over the target, flush the directory.
int copyReplace(const fs::path& from, const fs::path& target) {
  const int in = ::open(from.c_str(), O_RDONLY);
  const fs::path temp =
      target.parent_path() / std::string(".").append(target.filename().string()).append(".new");
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) return 1;
  std::string buffer(1 << 18, '\0');  // the chunk the import reads and writes
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) return 1;
    if (n == 0) break;
    if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n) return 1;
  }
  return finishReplacement(in, out, temp, target);
}

// What `iconv -f UTF-8 -t CP437//TRANSLIT` does, through the same library, then the flush and
// rename of an atomic replacement.
int iconvReplace(const fs::path& from, const fs::path& target) {
  const iconv_t cd = ::iconv_open("CP437//TRANSLIT", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return 1;
  const int in = ::open(from.c_str(), O_RDONLY);
  const fs::path temp =
      target.parent_path() / std::string(".").append(target.filename().string()).append(".new");
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) return 1;
  std::string input(1 << 18, '\0');
  std::string output(1 << 18, '\0');
  std::size_t kept = 0;
  for (;;) {
    const ssize_t n = ::read(in, input.data() + kept, input.size() - kept);
    if (n < 0) return 1;
    std::size_t left = kept + static_cast<std::size_t>(n);
    if (left == 0) break;
    char* p = input.data();
    while (left > 0) {
      char* o = output.data();
      std::size_t room = output.size();
      const std::size_t done = ::iconv(cd, &p, &left, &o, &room);
      const std::size_t made = output.size() - room;
      if (::write(out, output.data(), made) != static_cast<ssize_t>(made)) return 1;
      if (done == static_cast<std::size_t>(-1) && errno != E2BIG) break;  // a cut sequence
    }
    if (n == 0) break;
    std::memmove(input.data(), p, left);
    kept = left;
  }
  ::iconv_close(cd);
  return finishReplacement(in, out, temp, target);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir;
  if (argc > 1) {
    dir = argv[1];
    fs::create_directories(dir);
  } else {
    std::string pattern = (fs::current_path() / "import_bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    dir = pattern;
  }
  const fs::path small = dir / "small.txt";
  writeText(small, 20, 10u << 10, true);
  const int times = 3;
  writeInstallation(dir / "small");
  const Cost smallImport = measure([&] { return importInto(dir / "small", small); }, times);
  for (bool dense : {true, false}) {
    const fs::path big = dir / "big.txt";
    writeText(big, 999, 100u << 20, dense);
    ::sync();  // the text's own writeback is not counted against either
    std::printf("%s text: %.1f MB, 999 messages\n", dense ? "dense UTF-8" : "typical UTF-8",
                static_cast<double>(fs::file_size(big)) / (1 << 20));
    const Cost copy = measure([&] { return copyReplace(big, dir / "copy.target"); }, times);
    writeInstallation(dir / "bbs");
    const Cost import = measure([&] { return importInto(dir / "bbs", big); }, times);
    std::printf("  atomic copy-replace: %.3f s\n", copy.seconds);
    std::printf("  --import --replace:  %.3f s  (%.2f x the copy; target at most 2)\n",
                import.seconds, import.seconds / copy.seconds);
    std::printf("  peak memory: %ld KB, against %ld KB for 10 KB (%+ld KB; target within 2048)\n",
                import.peakKb, smallImport.peakKb, import.peakKb - smallImport.peakKb);
  }
  // The typical text is the one left in big.txt.
  const fs::path big = dir / "big.txt";
  const Cost iconv = measure([&] { return iconvReplace(big, dir / "iconv.target"); }, times);
  writeInstallation(dir / "bbs");
  const Cost import = measure([&] { return importInto(dir / "bbs", big); }, times);
  std::printf("typical UTF-8 text against iconv -t CP437//TRANSLIT, fsync and rename:\n");
  std::printf("  iconv: %.3f s, peak memory %ld KB\n", iconv.seconds, iconv.peakKb);
  std::printf("  --import --replace:  %.3f s  (%.2f x iconv; target below 1)\n", import.seconds,
              import.seconds / iconv.seconds);
  {
    std::ofstream line(big, std::ios::binary | std::ios::trunc);
    const std::string block(1 << 20, 'w');
    for (int i = 0; i < 50; ++i) line << block;
    line << "\n";
  }
  const Cost longLine = measure([&] { return importInto(dir / "bbs", big) == 1 ? 0 : 1; }, times);
  std::printf("one line of 50 MB (refused as too long):\n");
  std::printf("  peak memory: %ld KB, against %ld KB for 10 KB (%+ld KB; target within 2048)\n",
              longLine.peakKb, smallImport.peakKb, longLine.peakKb - smallImport.peakKb);
  if (argc <= 1) fs::remove_all(dir);
  return 0;
}
