#pragma once

#include <filesystem>

namespace glim {

// The operations that replace, rename or remove whole files, and flush them to the disk.
// Failures raise RunTimeError with the mapped code. Tests derive from it to make one step fail.
class FileOps {
 public:
  virtual ~FileOps() = default;
  virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to);
  virtual void remove(const std::filesystem::path& path);
  // fsync of an open file descriptor.
  virtual void syncFile(int fd);
  // fsync of a directory, so that a rename in it is on the disk.
  virtual void syncDirectory(const std::filesystem::path& directory);
};

// The host's own operations (stateless).
FileOps& hostFileOps();

}  // namespace glim
