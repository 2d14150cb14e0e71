// The fault tests' database tool.
//   fault_db make PATH MESSAGES BODY_BYTES SEED   writes a database: two lines ahead of the first
//                                                  separator, then MESSAGES messages whose
//                                                  separators carry old titles and whose bodies
//                                                  (about BODY_BYTES each) are all different
//   fault_db check ORIGINAL CURRENT               exit 0 when CURRENT is complete and prints
//                                                  what it is: "old" (ORIGINAL byte for byte),
//                                                  "renumbered" (same order, @@001...) or
//                                                  "reordered" (the same bodies once each under
//                                                  @@001..., the lines ahead kept); otherwise
//                                                  exit 1 with the reason
//   fault_db killat PID DIR WHEN                  sends SIGKILL to PID at a moment of command 9,
//                                                  watching the files in DIR: WHEN is ms:N (N ms
//                                                  from now), work:B (TEMP.DAT holds B bytes),
//                                                  new:B (the new database file .GLIMBER.DAT.new
//                                                  holds B bytes), read:B (PID has read GLIMBER.DAT
//                                                  up to byte B, or has closed it again) or
//                                                  gone:NAME (the file whose name starts NAME
//                                                  has gone);
//                                                  prints what it saw; exit 3 when the moment
//                                                  did not come within 30 s (killed all the same)
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The tool writes CR LF lines only and the editor writes nothing else.
std::vector<std::string> lines(const std::string& text, bool& wellFormed) {
  std::vector<std::string> out;
  wellFormed = true;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      wellFormed = false;  // a cut-off last line
      out.push_back(text.substr(pos));
      break;
    }
    out.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return out;
}

bool isSeparator(const std::string& line) { return line.compare(0, 2, "@@") == 0; }

std::string label(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%03d", n);
  return buffer;
}

struct Parsed {
  std::vector<std::string> prefix;
  std::vector<std::string> separators;
  std::vector<std::string> bodies;  // each body's lines joined with "\n"
};

Parsed parse(const std::vector<std::string>& all) {
  Parsed p;
  for (const std::string& line : all) {
    if (isSeparator(line)) {
      p.separators.push_back(line);
      p.bodies.emplace_back();
    } else if (p.separators.empty()) {
      p.prefix.push_back(line);
    } else {
      p.bodies.back() += line + "\n";
    }
  }
  return p;
}

int make(const char* path, int messages, int bodyBytes, unsigned seed) {
  std::mt19937 random(seed);
  std::string text = "GLIMBER message database, made for the fault tests\r\n\r\n";
  for (int m = 1; m <= messages; ++m) {
    text += "@@ old " + std::to_string(messages - m) + " title of message " + std::to_string(m) +
            "\r\n";
    text += "Message " + std::to_string(m) + " begins.\r\n";
    int written = 0;
    while (written < bodyBytes) {
      int length = static_cast<int>(random() % 79);
      std::string line;
      for (int k = 0; k < length; ++k) line += static_cast<char>(' ' + random() % 95);
      if (isSeparator(line)) line[0] = '#';
      text += line + "\r\n";
      written += length + 2;
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return out ? 0 : 2;
}

int check(const char* originalPath, const char* currentPath) {
  const std::string original = readFile(originalPath);
  const std::string current = readFile(currentPath);
  if (current == original) {
    std::puts("old");
    return 0;
  }
  bool originalOk = true, currentOk = true;
  Parsed was = parse(lines(original, originalOk));
  Parsed now = parse(lines(current, currentOk));
  auto bad = [](const char* why) {
    std::printf("INCOMPLETE: %s\n", why);
    return 1;
  };
  if (!currentOk) return bad("the last line is cut off");
  if (now.prefix != was.prefix) return bad("the lines ahead of the first separator changed");
  if (now.separators.size() != was.separators.size())
    return bad(("message count " + std::to_string(now.separators.size()) + " instead of " +
                std::to_string(was.separators.size()))
                   .c_str());
  for (std::size_t i = 0; i < now.separators.size(); ++i)
    if (now.separators[i] != "@@" + label(static_cast<int>(i) + 1))
      return bad("a separator line is not renumbered");
  if (now.bodies == was.bodies) {
    std::puts("renumbered");
    return 0;
  }
  std::vector<std::string> a = was.bodies, b = now.bodies;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  if (a != b) return bad("the message bodies are not the same, once each");
  std::puts("reordered");
  return 0;
}

// The size of the first file whose name starts with `prefix`, or -1.
long long sizeOfFirst(const std::filesystem::path& dir, const std::string& prefix) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().compare(0, prefix.size(), prefix) != 0) continue;
    auto size = std::filesystem::file_size(it->path(), ec);
    return ec ? -1 : static_cast<long long>(size);
  }
  return -1;
}

// How far `pid` has read the file `path`: its offset in the first descriptor open on it, or -1
// when none is.
long long readOffset(pid_t pid, const std::filesystem::path& path) {
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(fds, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code linkError;
    if (std::filesystem::read_symlink(it->path(), linkError) != path || linkError) continue;
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" +
                       it->path().filename().string());
    std::string key;
    long long value = -1;
    while (info >> key) {
      if (key == "pos:" && info >> value) return value;
    }
  }
  return -1;
}

int killAt(pid_t pid, const std::filesystem::path& dir, const std::string& when) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const std::string kind = when.substr(0, when.find(':'));
  const std::string arg = when.substr(when.find(':') + 1);
  const long long value = std::atoll(arg.c_str());
  bool seenName = false;
  std::string saw;
  int status = 3;
  while (Clock::now() - start < std::chrono::seconds(30)) {
    if (kind == "ms") {
      if (Clock::now() - start >= std::chrono::microseconds(value * 1000)) {
        saw = "after " + arg + " ms";
        status = 0;
        break;
      }
    } else if (kind == "work" || kind == "new") {
      long long size = sizeOfFirst(dir, kind == "work" ? "TEMP.DAT" : ".GLIMBER.DAT.new");
      if (size >= value) {
        saw = kind + " file at " + std::to_string(size) + " bytes";
        status = 0;
        break;
      }
    } else if (kind == "read") {
      static const std::filesystem::path database =
          std::filesystem::weakly_canonical(dir / "GLIMBER.DAT");
      long long offset = readOffset(pid, database);
      seenName |= offset >= 0;
      if (offset >= value || (seenName && offset < 0)) {
        saw = offset >= 0 ? "database read to " + std::to_string(offset) : "database closed";
        status = 0;
        break;
      }
    } else if (kind == "gone") {
      bool exists = sizeOfFirst(dir, arg) >= 0;
      seenName |= exists;
      if (seenName && !exists) {
        saw = arg + " gone";
        status = 0;
        break;
      }
    } else {
      std::fprintf(stderr, "killat: unknown moment %s\n", when.c_str());
      return 2;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  ::kill(pid, SIGKILL);
  std::printf("%s\n", status == 0 ? saw.c_str() : "timed out");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 6)
    return make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]),
                static_cast<unsigned>(std::atoi(argv[5])));
  if (mode == "check" && argc == 4) return check(argv[2], argv[3]);
  if (mode == "killat" && argc == 5) return killAt(std::atoi(argv[2]), argv[3], argv[4]);
  std::fprintf(stderr,
               "usage: fault_db make PATH MESSAGES BODY_BYTES SEED | check ORIGINAL CURRENT | "
               "killat PID DIR WHEN\n");
  return 2;
}
