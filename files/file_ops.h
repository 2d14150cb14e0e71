#pragma once

#include <filesystem>

namespace glim {

// The operations that replace, rename, link or remove whole files, and flush them to the disk.
// Failures raise RunTimeError with the mapped code. Tests derive from it to make one step fail.
class FileOps {
 public:
  virtual ~FileOps() = default;
  virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to);
  virtual void remove(const std::filesystem::path& path);
  // A second name for an existing file. Where the file system refuses links the error carries
  // the host's errno (EPERM, EOPNOTSUPP, EMLINK): see linksRefused.
  virtual void link(const std::filesystem::path& existing, const std::filesystem::path& newName);
  // fsync of an open file descriptor.
  virtual void syncFile(int fd);
  // fsync of a directory, so that a rename in it is on the disk.
  virtual void syncDirectory(const std::filesystem::path& directory);
};

// Whether a failed link's errno means that the file system or its protection refuses links there
// (vfat, CIFS; ext4 with fs.protected_hardlinks for a file the caller cannot write).
bool linksRefused(int hostErrno);

// The host's own operations (stateless).
FileOps& hostFileOps();

}  // namespace glim
