#pragma once

#include <streambuf>
#include <string>
#include <string_view>

namespace glim {

// Standard output as a program's main() owns it: while it lives, std::cout writes through a
// buffer that keeps the errno of the first write that failed, so that the report names the
// host's error (a full disk), not whatever a later call left in errno.
class StandardOutput {
 public:
  StandardOutput();
  ~StandardOutput();
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  // Flushes std::cout and stdio's stdout. 0 when everything was written; otherwise the errno of
  // the first failure (EIO when the host gave none).
  int flush();

 private:
  class KeepingBuffer : public std::streambuf {
   public:
    explicit KeepingBuffer(std::streambuf* inner) : inner_(inner) {}
    int error() const { return error_; }
    void failed(int err);

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

   private:
    std::streambuf* inner_;
    int error_ = 0;
  };

  std::streambuf* original_;
  KeepingBuffer buffer_;
};

// The exit status when a program has done its work but standard output failed: 3 after a
// change that was made, which `change` names (a wrapper must not make it again), 1 otherwise.
inline constexpr int kOutputFailedAfterChangeStatus = 3;

// Flushes standard output; when a write has failed, says so on standard error in one line that
// names the host's error. With `change` (what was made, in the report's words) and `status` 0
// the line says the change was made and the status is 3; otherwise it is 1. Without a failure
// it returns `status`.
int closeStandardOutput(std::string_view program, int status, StandardOutput& output,
                        const std::string& change = "");

}  // namespace glim
