#pragma once

// What the file-based fuzz targets share: a scratch directory that goes when the fuzzer ends,
// and whole-file reads and writes.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzzing {

// An invariant broke: say which and abort, so libFuzzer keeps the input.
[[noreturn]] inline void fault(const char* target, const char* what) {
  std::fprintf(stderr, "%s: %s\n", target, what);
  std::abort();
}

// A fresh directory in memory (/dev/shm) or /tmp, made once per process and removed at exit
// (libFuzzer leaves through exit).
inline const std::string& scratchDir(const char* name) {
  static const std::string dir = [name] {
    for (const char* base : {"/dev/shm/", "/tmp/"}) {
      std::string pattern = std::string(base) + name + "_XXXXXX";
      if (::mkdtemp(pattern.data()) != nullptr) return pattern;
    }
    fault(name, "no scratch directory");
  }();
  static const bool removedAtExit = std::atexit([] {
                                      std::error_code ec;
                                      std::filesystem::remove_all(dir, ec);
                                    }) == 0;
  (void)removedAtExit;
  return dir;
}

inline void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fault("fuzz", "cannot write the scratch file");
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

}  // namespace fuzzing
