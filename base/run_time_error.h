#pragma once

#include <exception>
#include <string>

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
// program's single error handler, which reports it by its code.
class RunTimeError : public std::exception {
 public:
  explicit RunTimeError(int code) : code_(code), what_("run-time error " + std::to_string(code)) {}
  int code() const noexcept { return code_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int code_;
  std::string what_;
};

}  // namespace glim
