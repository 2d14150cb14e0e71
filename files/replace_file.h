#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string_view>

#include "files/file_ops.h"
#include "files/host_path.h"

namespace glim {

// Replaces the file at `hostPath` as a whole with `contents`, so that it never holds a part:
// a new file is written next to it (a TempFile, ".<name>.new"), flushed to the disk, given the
// old file's permission bits and renamed over it; then the directory is flushed. A kill during
// the save leaves at most that one file, which the next save of the same file replaces. Through a
// symbolic link the file it points to is replaced. A file without any write permission bit is
// read-only, as on DOS, and is refused with error 70 (whoever runs the program). After any failure
// the old file is intact, no temporary file is left and the mapped RunTimeError is raised.
void replaceFile(const std::filesystem::path& hostPath, std::string_view contents,
                 FileOps& ops = hostFileOps());

// Permission bits without any write bit: a read-only file, which a replacement refuses.
bool isReadOnlyMode(mode_t mode);

class TempFile;

// The first half of replaceFile, for replacing several files together (a FileTransaction): the
// new file of `hostPath` (through links, of the file they end at) is written, given the old file's
// rights and flushed beside it, closed; the target stays untouched. Raises as replaceFile does.
std::unique_ptr<TempFile> prepareReplacement(const std::filesystem::path& hostPath,
                                             std::string_view contents,
                                             FileOps& ops = hostFileOps());

// The same for a file whose links were followed already: `target` where they end, `lookErrno`
// what looking at it gave (0: `old` is its status; ENOENT: there is none yet). `writable`: the
// caller asked the host already whether the process may write it, and it may.
std::unique_ptr<TempFile> prepareReplacementOf(const std::filesystem::path& target,
                                               const struct stat& old, int lookErrno,
                                               std::string_view contents, FileOps& ops,
                                               bool writable = false);

// The file a chain of symbolic links ends at (which need not exist yet): the file that a
// replacement of `path` writes.
std::filesystem::path followLinks(std::filesystem::path path);
// The same, keeping what the last look found at the end: its status, or the errno of the look
// (ENOENT: nothing there yet), so that a caller need not look again.
std::filesystem::path followLinks(std::filesystem::path path, struct stat& end, int& endErrno);

// followLinks(toHostPath(dosPath, drives)), a name that the mapping found to be no link looked at
// once. Raises as both do.
std::filesystem::path toHostTarget(std::string_view dosPath, const DriveMap& drives);

}  // namespace glim
