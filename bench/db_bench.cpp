// Measures the message database work of command 9 without its screen:
// - peak memory of a count with random order on a 100 MB and on a 10 KB database, each in a
//   fresh process (the two should be within 2 MB of each other: nothing is held in memory);
// - on a 999-message 10 MB database, the time of a plain copy of the file with fsync, of an atomic
//   replace of it (copy to a new file, fsync, rename over the old one, fsync the directory: the
//   true limit of any safe rewrite), of the plain order and of the random order (targets: plain
//   order <= 1.15 x and random order <= 1.25 x the atomic replace). The count keeps the database
//   before it for glimber --undo, as on a board: a GLIMBER.CFG stands beside it.
// Usage: db_bench [directory]   (default: a new directory under /tmp, removed afterwards)

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/run_time_error.h"
#include "config/config_record.h"
#include "files/text_file.h"
#include "messages/message_database.h"

namespace fs = std::filesystem;
using namespace glim;

namespace {

// A database of `messages` messages filling about `bytes` bytes with lines of 70 to 90 bytes.
void buildDatabase(const fs::path& path, std::uint64_t bytes, int messages) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::uint64_t perMessage = bytes / static_cast<std::uint64_t>(messages);
  std::string line;
  unsigned seed = 12345;
  for (int m = 1; m <= messages; ++m) {
    out << "@@" << m << " old title\r\n";
    std::uint64_t written = 0;
    while (written < perMessage) {
      seed = seed * 1103515245u + 12345u;
      std::size_t length = 70 + (seed >> 16) % 21;
      line.assign(length, static_cast<char>('a' + (seed >> 8) % 26));
      out << line << "\r\n";
      written += length + 2;
    }
  }
}

// Command 9 without its screen, answered with the plain or the random order.
int countMessages(const fs::path& dir, bool random) {
  DatabaseFiles files;
  files.installDir = dir.string() + "/";
  files.databasePath = (dir / "GLIMBER.DAT").string();
  files.workFilePath = (dir / "TEMP.DAT").string();
  return countMessages(files, random, CountCallbacks{}, std::nullopt).count;
}

// A plain copy of the file in 64 KB blocks, flushed to the disk like the count's result.
void plainCopy(const fs::path& from, const fs::path& to) {
  int in = ::open(from.c_str(), O_RDONLY);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) std::exit(2);
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n <= 0) break;
    if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n) std::exit(2);
  }
  ::fsync(out);
  ::close(in);
  ::close(out);
}

// The least any atomic replacement of the file costs: a copy into a new file beside it, flushed,
// renamed over the old one (whose blocks are freed then), and the directory flushed.
void atomicReplace(const fs::path& file) {
  const fs::path fresh =
      file.parent_path() / std::string(".").append(file.filename().string()).append(".copy");
  plainCopy(file, fresh);
  if (::rename(fresh.c_str(), file.c_str()) != 0) std::exit(2);
  int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  if (dir < 0) std::exit(2);
  ::fsync(dir);
  ::close(dir);
}

long peakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Runs `db_bench --count-random DIR` in a fresh process; returns its peak memory in KB
// (VmHWM as the child saw it, and ru_maxrss as the kernel accounts it).
std::pair<long, long> peakOfCountInFreshProcess(const fs::path& dir) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) std::exit(2);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::execl("/proc/self/exe", "db_bench", "--count-random", dir.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  char text[64] = {};
  ssize_t n = ::read(pipeFds[0], text, sizeof text - 1);
  ::close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the count failed\n");
    std::exit(1);
  }
  return {std::strtol(text, nullptr, 10), usage.ru_maxrss};
}

// The median time of each piece of work over `runs` rounds; each round runs every piece once,
// after `prepare`, so that a slower or faster spell of the disk falls on all of them alike.
std::vector<double> medianSeconds(int runs, const std::function<void()>& prepare,
                                  const std::vector<std::function<void()>>& works) {
  std::vector<std::vector<double>> times(works.size());
  for (int i = 0; i < runs; ++i) {
    for (std::size_t w = 0; w < works.size(); ++w) {
      prepare();
      auto start = std::chrono::steady_clock::now();
      works[w]();
      times[w].push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  }
  std::vector<double> medians;
  for (std::vector<double>& t : times) {
    std::sort(t.begin(), t.end());
    medians.push_back(t[t.size() / 2]);
  }
  return medians;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--count-random") == 0) {
    try {
      countMessages(argv[2], true);
    } catch (const RunTimeError& error) {
      std::fprintf(stderr, "run-time error %d\n", error.code());
      return 1;
    }
    std::printf("%ld\n", peakKilobytes());
    return 0;
  }

  fs::path root;
  bool removeRoot = false;
  if (argc >= 2) {
    root = argv[1];
    fs::create_directories(root);
  } else {
    char pattern[] = "/tmp/glim-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 2;
    root = pattern;
    removeRoot = true;
  }

  try {
    std::printf("Peak memory of a count with random order, each in a fresh process:\n");
    struct MemoryCase {
      const char* name;
      std::uint64_t bytes;
      int messages;
    };
    long peaks[2] = {};
    const MemoryCase cases[] = {{"100 MB, 999 messages", 100ull << 20, 999},
                                {"10 KB, 10 messages", 10ull << 10, 10}};
    for (int i = 0; i < 2; ++i) {
      fs::path dir = root / ("memory" + std::to_string(i));
      fs::create_directories(dir);
      buildDatabase(dir / "GLIMBER.DAT", cases[i].bytes, cases[i].messages);
      std::uint64_t size = fs::file_size(dir / "GLIMBER.DAT");
      auto [hwm, maxrss] = peakOfCountInFreshProcess(dir);
      peaks[i] = hwm;
      std::printf("  %-22s (%9llu bytes): VmHWM %6ld KB, ru_maxrss %6ld KB\n", cases[i].name,
                  static_cast<unsigned long long>(size), hwm, maxrss);
      fs::remove_all(dir);
    }
    std::printf("  difference: %ld KB (target: within 2048 KB)\n\n", peaks[0] - peaks[1]);

    fs::path dir = root / "timing";
    fs::create_directories(dir);
    fs::path pristine = dir / "PRISTINE.DAT";
    fs::path database = dir / "GLIMBER.DAT";
    buildDatabase(pristine, 10ull << 20, 999);
    // An installation's GLIMBER.CFG beside it: command 9 keeps the database before it for
    // glimber --undo, as it does on a board.
    {
      ConfigRecord record;
      record.colorOutputFile = "GLIMBER.ANS";
      record.monoOutputFile = "GLIMBER.ASC";
      record.databaseFile = "GLIMBER.DAT";
      record.prefaceText = "Today's GLIMBER:";
      record.displayOptions = "1136373740";
      record.messageCount = 999;
      record.nextMessage = 1;
      std::ofstream(dir / "GLIMBER.CFG", std::ios::binary) << configFileText(record);
    }
    auto restore = [&] {
      fs::copy_file(pristine, database, fs::copy_options::overwrite_existing);
      std::error_code ec;
      fs::remove(dir / "COPY.DAT", ec);
      // Every piece starts with nothing of the last one still on its way to the disk.
      ::sync();
    };
    auto copy = [&] { plainCopy(database, dir / "COPY.DAT"); };
    auto replace = [&] { atomicReplace(database); };
    auto plain = [&] { countMessages(dir, false); };
    auto random = [&] { countMessages(dir, true); };
    const int runs = 21;
    std::vector<double> medians = medianSeconds(runs, restore, {copy, replace, plain, random});
    double copySeconds = medians[0];
    double replaceSeconds = medians[1];
    double plainSeconds = medians[2];
    double randomSeconds = medians[3];
    std::printf("999 messages, %llu bytes, median of %d runs:\n",
                static_cast<unsigned long long>(fs::file_size(pristine)), runs);
    std::printf("  plain copy (64 KB blocks, fsync)   : %8.2f ms\n", copySeconds * 1000);
    std::printf("  atomic replace (copy, fsync, rename over, fsync directory): %8.2f ms\n",
                replaceSeconds * 1000);
    std::printf(
        "  plain order (renumbered, fsync)    : %8.2f ms  = %.2f x atomic replace (target <= "
        "1.15)\n",
        plainSeconds * 1000, plainSeconds / replaceSeconds);
    std::printf(
        "  random order                       : %8.2f ms  = %.2f x atomic replace (target <= "
        "1.25)\n",
        randomSeconds * 1000, randomSeconds / replaceSeconds);
  } catch (const RunTimeError& error) {
    std::fprintf(stderr, "run-time error %d\n", error.code());
    return 1;
  }
  if (removeRoot) fs::remove_all(root);
  return 0;
}
