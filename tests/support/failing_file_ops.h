#pragma once

#include <filesystem>
#include <functional>
#include <utility>

#include "base/run_time_error.h"
#include "files/file_ops.h"

namespace glim::test {

// The host's file operations with one step made to fail: the n-th call (counting from 1; 0 for
// every call) of the chosen operations runs `fault` first. The default fault raises error 70;
// a fault that returns lets the operation go on.
class FailingFileOps : public FileOps {
 public:
  enum Op : unsigned { kRename = 1, kRemove = 2, kSyncFile = 4, kSyncDirectory = 8, kLink = 16 };
  // The path the operation was given (for a rename or a link its new name; empty for a file
  // sync).
  using Fault = std::function<void(const std::filesystem::path&)>;

  explicit FailingFileOps(unsigned ops, int nth = 1, Fault fault = refuse)
      : ops_(ops), nth_(nth), fault_(std::move(fault)) {}

  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    step(kRename, to);
    FileOps::rename(from, to);
  }
  void remove(const std::filesystem::path& path) override {
    step(kRemove, path);
    FileOps::remove(path);
  }
  void link(const std::filesystem::path& existing, const std::filesystem::path& newName) override {
    step(kLink, newName);
    FileOps::link(existing, newName);
  }
  void syncFile(int fd) override {
    step(kSyncFile, {});
    FileOps::syncFile(fd);
  }
  void syncDirectory(const std::filesystem::path& directory) override {
    step(kSyncDirectory, directory);
    FileOps::syncDirectory(directory);
  }

  // Calls so far of the chosen operations.
  int calls() const { return calls_; }

 private:
  static void refuse(const std::filesystem::path&) { throw RunTimeError(kPermissionDenied); }
  void step(Op op, const std::filesystem::path& path) {
    if ((ops_ & op) == 0) return;
    ++calls_;
    if (nth_ == 0 || calls_ == nth_) fault_(path);
  }

  unsigned ops_;
  int nth_;
  Fault fault_;
  int calls_ = 0;
};

}  // namespace glim::test
