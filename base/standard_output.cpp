/*
 * Puts a buffer between std::cout and its original one that passes everything on and keeps the
 * first error. KeepingBuffer sets up no put area, so it holds no bytes itself and sees a failure
 * in the very call that met it. closeStandardOutput flushes, then turns the kept errno into a
 * message and an exit status.
 */
#include "base/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "base/host_errors.h"
#include "base/printable.h"

namespace glim {

void StandardOutput::KeepingBuffer::failed(int err) {
  if (error_ == 0) error_ = err == 0 ? EIO : err;
}

StandardOutput::KeepingBuffer::int_type StandardOutput::KeepingBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  errno = 0;
  const int_type written = inner_->sputc(traits_type::to_char_type(c));
  if (traits_type::eq_int_type(written, traits_type::eof())) {
    failed(errno);
    return traits_type::eof();
  }
  return c;
}

std::streamsize StandardOutput::KeepingBuffer::xsputn(const char* bytes, std::streamsize count) {
  errno = 0;
  const std::streamsize written = inner_->sputn(bytes, count);
  if (written < count) failed(errno);
  return written;
}

int StandardOutput::KeepingBuffer::sync() {
  errno = 0;
  if (inner_->pubsync() != 0) {
    failed(errno);
    return -1;
  }
  return 0;
}

StandardOutput::StandardOutput() : original_(std::cout.rdbuf()), buffer_(original_) {
  std::cout.rdbuf(&buffer_);
}

// buffer_ dies with this object, so std::cout must stop pointing at it first.
StandardOutput::~StandardOutput() { std::cout.rdbuf(original_); }

int StandardOutput::flush() {
  std::cout.flush();
  if (!std::cout) buffer_.failed(0);
  errno = 0;
  if (std::fflush(stdout) != 0) buffer_.failed(errno);
  // The stdio error mark outlasts the call that set it, so this also catches a write that failed
  // before this flush; its errno is gone by now, and EIO stands in unless an error was kept
  // already.
  if (std::ferror(stdout)) buffer_.failed(0);
  return buffer_.error();
}

int closeStandardOutput(std::string_view program, int status, StandardOutput& output,
                        const std::string& change) {
  const int err = output.flush();
  if (err == 0) return status;
  const std::string what =
      "standard output could not be written: " + describeError(runTimeCodeOf(err, ""));
  if (status == 0 && !change.empty()) {
    std::cerr << program << ": the change was made (" << printable(change) << "), but " << what
              << "\n";
    return kOutputFailedAfterChangeStatus;
  }
  std::cerr << program
            << ": cannot write standard output: " << describeError(runTimeCodeOf(err, "")) << "\n";
  return 1;
}

}  // namespace glim
