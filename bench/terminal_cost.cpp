// What the terminal costs: runs the real editor on a pseudo-terminal (80 x 25, xterm-256color)
// and counts the bytes it sends for the first main screen, a redraw after one change (command
// 8, Y), the typed characters of a line input (command 1), and all of command 9 on databases of
// different sizes; then the CPU time the editor uses waiting 10 seconds at the command prompt.
// Targets: one typed character under 32 bytes; the redraw well under a full screen; command 9
// a bounded amount whatever the database size; idle under 0.05 s of CPU in 10 s.
// Usage: terminal_cost PATH/TO/glimcfg [IDLE_SECONDS]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/pty_session.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A database of `messages` messages of about `bodyBytes` each.
std::string database(int messages, int bodyBytes) {
  std::mt19937 random(5);
  std::string text;
  for (int m = 1; m <= messages; ++m) {
    text += "@@ message " + std::to_string(m) + "\r\n";
    for (int written = 0; written < bodyBytes;) {
      std::string line(20 + random() % 58, ' ');
      for (char& c : line) c = static_cast<char>('a' + random() % 26);
      text += line + "\r\n";
      written += static_cast<int>(line.size()) + 2;
    }
  }
  return text;
}

class Editor {
 public:
  Editor(const char* glimcfg, const fs::path& dir)
      : pty_(glimcfg, {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}, {"GLM", dir}}) {}
  ~Editor() {
    if (pty_.started()) {
      send("\x1b");
      drain(300, 5000);
      pty_.wait();
    }
  }

  // Bytes received until the output has been quiet for quietMs (at most maxMs in all).
  std::size_t drain(int quietMs, int maxMs) {
    std::string got = pty_.read(quietMs, maxMs);
    if (!got.empty() && std::getenv("TERMINAL_COST_SHOW"))
      std::puts(glim::test::printable(got).c_str());
    return got.size();
  }
  // Keeps reading while `done` is false, then until quiet.
  template <typename Done>
  std::size_t drainUntil(Done done, int quietMs) {
    std::size_t total = 0;
    while (!done()) total += drain(20, 20);
    return total + drain(quietMs, 30000);
  }
  void send(const std::string& keys) {
    if (!pty_.send(keys)) std::perror("write");
  }
  std::size_t key(const std::string& keys, int quietMs = 300) {
    send(keys);
    return drain(quietMs, 30000);
  }
  // utime + stime of the editor in seconds.
  double cpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pty_.pid()) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stoull(field);
      if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

 private:
  glim::test::PtySession pty_;
};

fs::path installation(const fs::path& root, const std::string& name, const std::string& db) {
  fs::path dir = root / name;
  fs::create_directories(dir);
  writeFile(dir / "GLIMBER.CFG",
            "GLIMBER.ANS\r\nGLIMBER.ASC\r\nC:\\BBS\\\r\nGLIMBER.DAT\r\nToday's GLIMBER:\r\n"
            "1136373740\r\n 1 \r\n 1 \r\n 0 \r\n 3 \r\n 1 \r\n");
  writeFile(dir / "GLIMBER.DAT", db);
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: terminal_cost PATH/TO/glimcfg [IDLE_SECONDS]\n");
    return 2;
  }
  const char* glimcfg = argv[1];
  const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 10;
  char pattern[] = "/tmp/glim_terminal_cost_XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 2;
  const fs::path root = pattern;
  bool ok = true;
  auto report = [&](const char* what, double value, const char* unit, bool met) {
    std::printf("%-58s %10.3f %-6s %s\n", what, value, unit, met ? "ok" : "MISSED");
    ok &= met;
  };

  {
    fs::path dir = installation(root, "screens", database(8, 300));
    Editor editor(glimcfg, dir);
    std::size_t first = editor.drain(500, 10000);
    report("first main screen (bytes)", static_cast<double>(first), "bytes", first > 2000);
    std::size_t question = editor.key("8");
    std::size_t redraw = editor.key("Y");
    report("command 8: its question (bytes)", static_cast<double>(question), "bytes", true);
    report("command 8, Y: the redraw after the change (bytes)", static_cast<double>(redraw),
           "bytes", redraw < first / 4);
    editor.key("1");
    std::size_t wipe = editor.key("a");
    std::size_t typed = editor.key("b");
    std::size_t typed2 = editor.key("c");
    std::size_t rubbed = editor.key("\x08");
    report("command 1: first letter, wiping the preset (bytes)", static_cast<double>(wipe), "bytes",
           true);
    report("command 1: one typed character (bytes)", static_cast<double>(typed), "bytes",
           typed < 32 && typed2 < 32);
    report("command 1: Backspace (bytes)", static_cast<double>(rubbed), "bytes", rubbed < 32);
    editor.key("\r");

    double before = editor.cpuSeconds();
    std::size_t idleBytes = editor.drain(idleSeconds * 1000 + 1000, idleSeconds * 1000);
    double used = editor.cpuSeconds() - before;
    char label[80];
    std::snprintf(label, sizeof label, "idle at the command prompt for %d s (CPU seconds)",
                  idleSeconds);
    report(label, used, "s", used < 0.05 * idleSeconds / 10.0 + 1e-9);
    report("idle: bytes sent meanwhile", static_cast<double>(idleBytes), "bytes", idleBytes == 0);
  }

  struct Case {
    const char* name;
    int messages;
    int bodyBytes;
    const char* answer;
  };
  const Case cases[] = {{"999 messages of 200 bytes, plain order", 999, 200, "n"},
                        {"999 messages of 200 bytes, random order", 999, 200, "y"},
                        {"100 messages of 50 KB, random order", 100, 50000, "y"},
                        {"999 messages of 10 KB, random order", 999, 10000, "y"},
                        {"999 messages of 10 KB, plain order", 999, 10000, "n"},
                        {"999 messages of 60 KB, random order", 999, 60000, "y"}};
  std::size_t smallest = 0, largest = 0;
  for (const Case& c : cases) {
    fs::path dir = installation(root,
                                std::string("db") + std::to_string(c.messages) + "_" +
                                    std::to_string(c.bodyBytes) + c.answer,
                                database(c.messages, c.bodyBytes));
    std::uintmax_t size = fs::file_size(dir / "GLIMBER.DAT");
    Editor editor(glimcfg, dir);
    editor.drain(500, 10000);
    editor.key("9");
    auto start = Clock::now();
    editor.send(c.answer);
    std::size_t bytes = editor.drainUntil([&] { return !fs::exists(dir / "TEMP.DAT"); }, 500);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count() - 0.5;
    char label[120];
    std::snprintf(label, sizeof label, "command 9, %s, %.1f MB, %.2f s (bytes)", c.name,
                  static_cast<double>(size) / 1e6, seconds);
    report(label, static_cast<double>(bytes), "bytes", true);
    smallest = smallest == 0 ? bytes : std::min(smallest, bytes);
    largest = std::max(largest, bytes);
  }
  // Progress is sent at most 25 times a second, so what command 9 sends grows with its time,
  // not with the number of lines: bounded by about 25 updates per second of work.
  report("command 9: largest / smallest bytes sent", static_cast<double>(largest) / smallest, "x",
         largest < 200000);

  fs::remove_all(root);
  std::printf("%s\n", ok ? "all targets met" : "a target was missed");
  return ok ? 0 : 1;
}
