#pragma once

#include <sys/types.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

namespace glim {

// Calls `call` again for as long as a signal interrupts it (-1 with EINTR), so that no caller
// writes that loop itself: open, read, write, flock, waitpid... The result and errno are the
// last call's.
template <class Call>
auto retryInterrupted(Call&& call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

// An open file descriptor, closed when it goes; moved, never copied. Its calls are retried when
// a signal interrupts them and otherwise return as the system calls do (-1 with errno).
class Descriptor {
 public:
  Descriptor() = default;
  // Takes over `fd` (-1: none).
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  ~Descriptor();
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  // Opens `path` (close-on-exec); a failure raises the mapped RunTimeError naming the path.
  static Descriptor open(const std::filesystem::path& path, int flags, mode_t mode = 0666);
  // The same, but a failure gives a descriptor that is not valid, with errno telling why.
  static Descriptor tryOpen(const std::filesystem::path& path, int flags, mode_t mode = 0666);

  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Hands the descriptor over: nothing is closed here any more.
  int release() noexcept;
  // Closes the descriptor now; 0, or the errno of a failed close. A close that a signal
  // interrupted has closed the descriptor all the same and is no failure.
  int close() noexcept;

  ssize_t read(void* data, std::size_t size) const;
  ssize_t pread(void* data, std::size_t size, off_t offset) const;
  ssize_t write(const void* data, std::size_t size) const;
  // Writes every byte; 0, or the errno of the write that failed.
  int writeAll(std::string_view bytes) const;

 private:
  int fd_ = -1;
};

}  // namespace glim
