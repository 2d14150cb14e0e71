#include "files/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include "base/host_errors.h"

namespace glim {

Descriptor::~Descriptor() { close(); }

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

Descriptor Descriptor::open(const std::filesystem::path& path, int flags, mode_t mode) {
  Descriptor fd = tryOpen(path, flags, mode);
  if (!fd.valid()) raiseHostError(errno, path);
  return fd;
}

Descriptor Descriptor::tryOpen(const std::filesystem::path& path, int flags, mode_t mode) {
  return Descriptor(
      retryInterrupted([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); }));
}

int Descriptor::release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int Descriptor::close() noexcept {
  if (fd_ < 0) return 0;
  const int fd = release();
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

ssize_t Descriptor::read(void* data, std::size_t size) const {
  return retryInterrupted([&] { return ::read(fd_, data, size); });
}

ssize_t Descriptor::pread(void* data, std::size_t size, off_t offset) const {
  return retryInterrupted([&] { return ::pread(fd_, data, size, offset); });
}

ssize_t Descriptor::write(const void* data, std::size_t size) const {
  return retryInterrupted([&] { return ::write(fd_, data, size); });
}

int Descriptor::writeAll(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = write(bytes.data(), bytes.size());
    if (n < 0) return errno;
    if (n == 0) return EIO;  // a write that takes nothing would loop for ever
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace glim
