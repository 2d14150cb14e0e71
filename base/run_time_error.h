#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <utility>

namespace glim {

// The numeric run-time error codes that both programs report.
enum ErrorCode : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kFileNotFound = 53,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// A failing file or console operation. It is never returned as a value: it unwinds to the
// program's single error handler, which reports it by its code and names the file that failed.
class RunTimeError : public std::exception {
 public:
  explicit RunTimeError(int code) : code_(code), what_("run-time error " + std::to_string(code)) {}
  // A host call on `hostPath` failed with `hostErrno`.
  RunTimeError(int code, std::filesystem::path hostPath, int hostErrno = 0) : RunTimeError(code) {
    hostPath_ = std::move(hostPath);
    hostErrno_ = hostErrno;
  }

  int code() const noexcept { return code_; }
  const char* what() const noexcept override { return what_.c_str(); }

  // The file that failed as the operator named it, the DOS-style name the reports show
  // ("C:\BULLETIN\GLIMBER.CFG"); empty when no file was named.
  const std::string& path() const noexcept { return path_; }
  // The host file and error of the failed host call; empty and 0 when there was none.
  const std::filesystem::path& hostPath() const noexcept { return hostPath_; }
  int hostErrno() const noexcept { return hostErrno_; }
  // The name a report shows: the operator's, or the host file's where the operator named none.
  std::string shownPath() const { return path_.empty() ? hostPath_.string() : path_; }

  // Names the file that failed, unless a step closer to the failure named it already.
  void nameFile(const std::string& path) {
    if (path_.empty()) path_ = path;
  }

 private:
  int code_;
  std::string what_;
  std::string path_;
  std::filesystem::path hostPath_;
  int hostErrno_ = 0;
};

// Runs `work`; a RunTimeError out of it that names no file yet names `path`.
template <class Work>
decltype(auto) namingFile(const std::string& path, Work&& work) {
  try {
    return work();
  } catch (RunTimeError& error) {
    error.nameFile(path);
    throw;
  }
}

}  // namespace glim
