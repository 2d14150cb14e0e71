#include "files/temp_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "base/host_errors.h"

namespace glim {
namespace {

// A unique name beside the target, for when another process holds the fixed one.
Descriptor createUnique(const std::filesystem::path& target, std::filesystem::path& path) {
  std::string name = (target.parent_path() /
                      std::string(".").append(target.filename().string()).append(".XXXXXX.new"));
  Descriptor fd(::mkostemps(name.data(), 4, O_CLOEXEC));
  if (!fd.valid()) raiseHostError(errno, name);
  path = name;
  // mkostemp creates the file for its owner only; a new file gets the usual bits.
  mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd.get(), 0666 & ~mask) != 0) {
    int err = errno;
    fd.close();
    ::unlink(path.c_str());
    raiseHostError(err, path);
  }
  return fd;
}

}  // namespace

bool claimNewFile(const std::filesystem::path& path) {
  const Descriptor fd = Descriptor::tryOpen(path, O_WRONLY | O_CREAT | O_EXCL);
  if (fd.valid()) return true;
  if (errno == EEXIST) return false;
  raiseHostError(errno, path);
}

std::filesystem::path TempFile::fixedPathFor(const std::filesystem::path& target) {
  return target.parent_path() / std::string(".").append(target.filename().string()).append(".new");
}

TempFile::TempFile(const std::filesystem::path& target) : target_(target) {
  std::filesystem::path fixed = fixedPathFor(target);
  // What a run cut short left behind; if it cannot go, the exclusive create says why.
  ::unlink(fixed.c_str());
  Descriptor fd = Descriptor::tryOpen(fixed, O_WRONLY | O_CREAT | O_EXCL);
  if (fd.valid()) {
    path_ = fixed;
  } else if (errno == EEXIST) {
    fd = createUnique(target, path_);
  } else {
    raiseHostError(errno, fixed);
  }
  fd_ = std::move(fd);
}

TempFile::TempFile(const std::filesystem::path& target, const WorkFile& work) : target_(target) {
  // An old work file goes and a new one is created exclusively: a link planted under the name
  // (to GLIMBER.CFG, say) is never written through, nor a second name of another file emptied.
  if (::unlink(work.path.c_str()) != 0 && errno != ENOENT) raiseHostError(errno, work.path);
  fd_ = Descriptor::open(work.path, O_WRONLY | O_CREAT | O_EXCL);
  path_ = work.path;
}

TempFile::TempFile(const std::filesystem::path& target, const Adopted& file)
    : target_(target), path_(file.path) {}

TempFile::~TempFile() { discard(); }

void TempFile::takeRightsOf(const std::filesystem::path& original) {
  struct stat old {};
  if (::stat(original.c_str(), &old) == 0) takeRightsOf(old);
}

void TempFile::takeRightsOf(const struct stat& old) {
  // Keep the owner where we may (root saving an operator's file), then the mode bits.
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    [[maybe_unused]] int ignored = ::chown(path_.c_str(), old.st_uid, old.st_gid);
  }
  if (::chmod(path_.c_str(), old.st_mode & 07777) != 0) raiseHostError(errno, path_);
}

int TempFile::releaseDescriptor() { return fd_.release(); }

void TempFile::write(std::string_view bytes) {
  if (const int err = fd_.writeAll(bytes)) raiseHostError(err, path_);
}

void TempFile::syncAndClose(FileOps& ops) {
  if (!fd_.valid()) return;
  ops.syncFile(fd_.get());
  if (const int err = fd_.close()) raiseHostError(err, path_);
}

void TempFile::commit(FileOps& ops) {
  closeQuietly();
  ops.rename(path_, target_);
  owned_ = false;
  std::filesystem::path directory = target_.parent_path();
  ops.syncDirectory(directory.empty() ? std::filesystem::path(".") : directory);
}

void TempFile::remove(FileOps& ops) {
  closeQuietly();
  ops.remove(path_);
  owned_ = false;
}

void TempFile::closeQuietly() { fd_.close(); }

void TempFile::keep() {
  closeQuietly();
  owned_ = false;
}

void TempFile::discard() {
  closeQuietly();
  if (owned_ && !path_.empty()) ::unlink(path_.c_str());
  owned_ = false;
}

}  // namespace glim
