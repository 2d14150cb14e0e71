/*
 * Replaces a file's contents by way of a temporary file. Links are followed first, so that the
 * file they lead to is replaced and the links stay. The status from that look-up is handed on to
 * prepareReplacementOf, which refuses unsuitable targets before it creates anything. The prepared
 * TempFile is written, synced and closed, but takes effect only when the caller commits it.
 */
#include "files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/host_errors.h"
#include "base/run_time_error.h"
#include "files/temp_file.h"

namespace glim {

std::filesystem::path followLinks(std::filesystem::path path) {
  struct stat end {};
  int endErrno = 0;
  return followLinks(std::move(path), end, endErrno);
}

std::filesystem::path followLinks(std::filesystem::path path, struct stat& end, int& endErrno) {
  // Looks at 40 names at most, so links that form a circle end in ELOOP.
  for (int depth = 0; depth < 40; ++depth) {
    struct stat& st = end;
    endErrno = ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
    if (endErrno != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec) raiseHostError(ec.value(), path);
    // A relative target counts from the link's own directory: /a/link pointing to b/c becomes
    // /a/b/c.
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  raiseHostError(ELOOP, path);
}

std::filesystem::path toHostTarget(std::string_view dosPath, const DriveMap& drives) {
  std::optional<FileLook> look;
  std::filesystem::path path = toHostPath(dosPath, drives, look);
  // A look that found no link, or nothing at all, already settles the answer and saves another
  // lstat.
  if (look && (look->lookErrno != 0 || !S_ISLNK(look->status.st_mode))) return path;
  return followLinks(std::move(path));
}

bool isReadOnlyMode(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

std::unique_ptr<TempFile> prepareReplacement(const std::filesystem::path& hostPath,
                                             std::string_view contents, FileOps& ops) {
  struct stat old {};
  int lookErrno = 0;
  const std::filesystem::path target = followLinks(hostPath, old, lookErrno);
  return prepareReplacementOf(target, old, lookErrno, contents, ops);
}

std::unique_ptr<TempFile> prepareReplacementOf(const std::filesystem::path& target,
                                               const struct stat& old, int lookErrno,
                                               std::string_view contents, FileOps& ops,
                                               bool writable) {
  const bool exists = lookErrno == 0;
  // ENOENT is the one look-up error to go on with: the file is then a new one.
  if (!exists && lookErrno != ENOENT) raiseHostError(lookErrno, target);
  if (exists) {
    if (S_ISDIR(old.st_mode)) raiseHostError(EISDIR, target);
    // No write bit at all is a read-only file; root would otherwise write it anyway.
    if (isReadOnlyMode(old.st_mode)) throw RunTimeError(kPermissionDenied);
    // access tests the real ids rather than the effective ones; FileRightsOf changes both. A
    // caller that passes writable skips this test.
    if (!writable && ::access(target.c_str(), W_OK) != 0) raiseHostError(errno, target);
  }

  auto temp = std::make_unique<TempFile>(target);
  temp->write(contents);
  if (exists) temp->takeRightsOf(old);
  temp->syncAndClose(ops);
  return temp;
}

void replaceFile(const std::filesystem::path& hostPath, std::string_view contents, FileOps& ops) {
  prepareReplacement(hostPath, contents, ops)->commit(ops);
}

}  // namespace glim
