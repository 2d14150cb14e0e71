#include "files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/host_errors.h"
#include "base/run_time_error.h"

namespace glim {
namespace {

constexpr int kCtrlZ = 0x1A;
constexpr std::size_t kReadChunk = 1 << 16;
constexpr std::uint64_t kWritebackStep = 1 << 20;
// Runs of lines at least this long are written from where they stand, not through the buffer.
constexpr std::size_t kDirectWrite = 1 << 14;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether every CR among the bytes is followed by a LF and every LF follows a CR (a LF at the
// start follows none); `lfs` counts the LFs. Sixteen bytes at a time where the machine can.
bool onlyCrLfPairs(const char* bytes, std::size_t size, std::size_t& lfs) {
  lfs = 0;
  std::size_t i = 0;
  unsigned previousCr = 0;  // the byte before bytes[i] is a CR
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  while (i + 16 <= size) {
    // The LFs are counted byte-wise (a match is -1) for up to 255 chunks, then summed.
    __m128i counts = _mm_setzero_si128();
    for (int chunks = 0; chunks < 255 && i + 16 <= size; ++chunks, i += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      const __m128i lfBytes = _mm_cmpeq_epi8(chunk, lf);
      const unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr)));
      const unsigned lfsHere = static_cast<unsigned>(_mm_movemask_epi8(lfBytes));
      if (lfsHere != (((crs << 1) | previousCr) & 0xFFFFu)) return false;
      previousCr = crs >> 15;
      counts = _mm_sub_epi8(counts, lfBytes);
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    lfs += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
           static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  for (; i < size; ++i) {
    const bool isLf = bytes[i] == '\n';
    if (isLf != (previousCr != 0)) return false;
    lfs += isLf;
    previousCr = bytes[i] == '\r';
  }
  return previousCr == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Number text

std::int16_t numberFromText(std::string_view token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
    negative = token[i] == '-';
    ++i;
  }
  while (i < token.size() && token[i] == '0') ++i;  // leading zeros carry nothing
  std::size_t intStart = i;
  while (i < token.size() && isDigit(token[i])) ++i;
  std::string_view intDigits = token.substr(intStart, i - intStart);
  std::string_view fraction;
  if (i < token.size() && token[i] == '.') {
    std::size_t fracStart = ++i;
    while (i < token.size() && isDigit(token[i])) ++i;
    fraction = token.substr(fracStart, i - fracStart);
  }
  // More than six integer digits is far outside the range; the value is not needed.
  if (intDigits.size() > 6) throw RunTimeError(kOverflow);
  long magnitude = 0;
  for (char c : intDigits) magnitude = magnitude * 10 + (c - '0');
  if (!fraction.empty()) {
    int first = fraction[0] - '0';
    bool restNonZero = fraction.find_first_not_of('0', 1) != std::string_view::npos;
    if (first > 5 || (first == 5 && (restNonZero || magnitude % 2 == 1))) ++magnitude;
  }
  long value = negative ? -magnitude : magnitude;
  if (value < -32768 || value > 32767) throw RunTimeError(kOverflow);
  return static_cast<std::int16_t>(value);
}

std::string numberLineText(std::int16_t value) {
  int v = value;
  std::string text = v < 0 ? "-" : " ";
  text += std::to_string(v < 0 ? -v : v);
  text += ' ';
  return text;
}

// ---------------------------------------------------------------------------------------------
// TextReader

TextReader::TextReader(const std::filesystem::path& hostPath) : path_(hostPath) {
  int fd;
  do {
    fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) raiseHostError(errno, hostPath);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    raiseHostError(err, hostPath);
  }
  fd_ = fd;
}

TextReader::~TextReader() {
  if (fd_ >= 0) ::close(fd_);
}

void TextReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  bufferStart_ += buffer_.size();
  buffer_.clear();
  bufferPos_ = 0;
  stop_ = 0;
}

bool TextReader::fill() {
  if (bufferPos_ < buffer_.size()) return true;
  if (fd_ < 0) return false;
  bufferStart_ += buffer_.size();
  bufferPos_ = 0;
  buffer_.resize(kReadChunk);
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data(), kReadChunk);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    int err = errno;
    buffer_.clear();
    raiseHostError(err, path_);
  }
  buffer_.resize(static_cast<std::size_t>(n));
  findStop();
  return n > 0;
}

void TextReader::findStop() {
  const void* eof = std::memchr(buffer_.data() + bufferPos_, kCtrlZ, buffer_.size() - bufferPos_);
  stop_ = eof ? static_cast<std::size_t>(static_cast<const char*>(eof) - buffer_.data())
              : buffer_.size();
  nextCr_ = nextLf_ = {};
}

std::size_t TextReader::nextByte(char byte, std::size_t from) {
  Found& found = byte == '\r' ? nextCr_ : nextLf_;
  // What was found from an earlier position holds as long as it lies at or after `from`.
  if (!found.valid || found.at < from) {
    const void* at = std::memchr(buffer_.data() + from, byte, stop_ - from);
    found.at = at ? static_cast<std::size_t>(static_cast<const char*>(at) - buffer_.data()) : stop_;
    found.valid = true;
  }
  return found.at;
}

int TextReader::peekByte() {
  if (!fill()) return -1;
  return static_cast<unsigned char>(buffer_[bufferPos_]);
}

int TextReader::getByte() {
  if (!fill()) return -1;
  return static_cast<unsigned char>(buffer_[bufferPos_++]);
}

bool TextReader::atEnd() {
  int c = peekByte();
  return c < 0 || c == kCtrlZ;
}

std::uint64_t TextReader::position() const { return bufferStart_ + bufferPos_; }

std::uint64_t TextReader::size() const {
  struct stat st {};
  if (fd_ < 0) throw RunTimeError(kPathFileAccessError);
  if (::fstat(fd_, &st) != 0) raiseHostError(errno, path_);
  return static_cast<std::uint64_t>(st.st_size);
}

void TextReader::seek(std::uint64_t position) {
  if (position >= bufferStart_ && position <= bufferStart_ + buffer_.size()) {
    bufferPos_ = static_cast<std::size_t>(position - bufferStart_);
    // The first Ctrl-Z from the new position on, which may lie before the one found so far.
    findStop();
    return;
  }
  if (fd_ < 0) throw RunTimeError(kPathFileAccessError);
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) raiseHostError(errno, path_);
  buffer_.clear();
  bufferPos_ = 0;
  stop_ = 0;
  bufferStart_ = position;
}

std::string TextReader::readTextLine() {
  std::string line;
  readTextLine(line);
  return line;
}

void TextReader::readTextLine(std::string& line) {
  line.clear();
  bool readAny = false;
  while (fill()) {
    // Take the run up to the next CR or LF, or to the Ctrl-Z, in one step.
    const char* begin = buffer_.data() + bufferPos_;
    std::size_t avail = stop_ - bufferPos_;
    const std::size_t n =
        std::min(nextByte('\r', bufferPos_), nextByte('\n', bufferPos_)) - bufferPos_;
    if (n > 0) {
      line.append(begin, n);
      bufferPos_ += n;
      readAny = true;
    }
    if (n == avail) {
      if (stop_ < buffer_.size()) break;  // not consumed: every later read stops here again
      continue;
    }
    // A CR, a LF, or a CR and the LF right after it end the line.
    if (buffer_[bufferPos_++] == '\r' &&
        (bufferPos_ < buffer_.size() ? buffer_[bufferPos_] == '\n' : peekByte() == '\n')) {
      ++bufferPos_;
    }
    return;
  }
  if (!readAny) throw RunTimeError(kInputPastEnd);
}

std::string_view TextReader::takeCrLfLines(std::string_view stopPrefix, std::size_t& lines) {
  lines = 0;
  if (!fill()) return {};
  const char* data = buffer_.data();
  const std::size_t begin = bufferPos_;
  auto startsWithPrefix = [&](std::size_t at) {
    return at + stopPrefix.size() <= stop_ &&
           std::memcmp(data + at, stopPrefix.data(), stopPrefix.size()) == 0;
  };
  if (startsWithPrefix(begin)) return {};

  // The candidate: up to the first line that begins with the prefix, or to the end of the last
  // whole line in the buffer.
  std::size_t end = begin;
  std::size_t searchFrom = begin;
  bool found = false;
  while (!stopPrefix.empty() && searchFrom < stop_) {
    const void* hit = std::memchr(data + searchFrom, stopPrefix[0], stop_ - searchFrom);
    if (hit == nullptr) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    if (at > begin && data[at - 1] == '\n' && startsWithPrefix(at)) {
      end = at;
      found = true;
      break;
    }
    searchFrom = at + 1;
  }
  if (!found) {
    if (const void* lastLf = ::memrchr(data + begin, '\n', stop_ - begin)) {
      end = static_cast<std::size_t>(static_cast<const char*>(lastLf) - data) + 1;
    }
  }
  // Taken at once when every CR and every LF in it pair up as CR LF, as in a DOS file.
  std::size_t p = begin;
  std::size_t lfs = 0;
  if (end > begin && onlyCrLfPairs(data + begin, end - begin, lfs)) {
    p = end;
    lines = lfs;
  } else {
    // Line by line, up to the first line that ends otherwise.
    while (p < end) {
      // The line ends at its first CR, and the LF right after it is the first LF.
      const std::size_t cr = nextByte('\r', p);
      if (cr + 1 >= stop_ || nextByte('\n', p) != cr + 1) break;
      p = cr + 2;
      ++lines;
    }
  }
  std::string_view taken(data + begin, p - begin);
  bufferPos_ = p;
  return taken;
}

void TextReader::copyBytesTo(std::uint64_t offset, std::uint64_t length, TextWriter& to) {
  if (fd_ < 0) throw RunTimeError(kPathFileAccessError);
  to.copyLinesFrom(fd_, path_, offset, length);
}

void TextReader::readBytesAt(std::uint64_t offset, std::size_t length, std::string& bytes) {
  if (fd_ < 0) throw RunTimeError(kPathFileAccessError);
  bytes.resize(length);
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd_, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) raiseHostError(errno, path_);
    if (n == 0) throw RunTimeError(kInputPastEnd);
    done += static_cast<std::size_t>(n);
  }
}

std::int16_t TextReader::readNumber() {
  while (peekByte() == ' ') getByte();
  if (atEnd()) throw RunTimeError(kInputPastEnd);
  std::string token;
  for (;;) {
    int c = peekByte();
    if (c < 0 || c == ',' || c == ' ' || c == '\r' || c == '\n' || c == kCtrlZ) break;
    getByte();
    if (c == '\t') continue;
    token.push_back(static_cast<char>(c));
  }
  for (int c = peekByte(); c == ' ' || c == '\t'; c = peekByte()) getByte();
  int c = peekByte();
  if (c == '\r') {
    getByte();
    if (peekByte() == '\n') getByte();
  } else if (c == '\n' || c == ',') {
    getByte();
  }
  return numberFromText(token);
}

// ---------------------------------------------------------------------------------------------
// TextWriter

TextWriter::TextWriter(const std::filesystem::path& hostPath, Mode mode) : path_(hostPath) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::Create ? O_TRUNC : O_APPEND);
  int fd;
  do {
    fd = ::open(hostPath.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) raiseHostError(errno, hostPath);
  fd_ = fd;
  buffer_.reserve(kReadChunk);
  // Appended bytes go after what the file holds; the writeback is started from there on.
  off_t end = mode == Mode::Append ? ::lseek(fd, 0, SEEK_END) : 0;
  written_ = writebackFrom_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
}

TextWriter::TextWriter(int fd, const std::filesystem::path& hostPath) : path_(hostPath), fd_(fd) {
  buffer_.reserve(kReadChunk);
}

TextWriter::~TextWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void TextWriter::sendBytes(std::string_view first, std::string_view second) {
  // One call for both parts: a large run does not cost a second write for the line before it.
  iovec parts[2] = {{const_cast<char*>(first.data()), first.size()},
                    {const_cast<char*>(second.data()), second.size()}};
  const std::size_t total = first.size() + second.size();
  std::size_t done = 0;
  while (done < total) {
    iovec rest[2];
    int count = 0;
    std::size_t skip = done;
    for (const iovec& part : parts) {
      if (skip >= part.iov_len) {
        skip -= part.iov_len;
        continue;
      }
      rest[count++] = {static_cast<char*>(part.iov_base) + skip, part.iov_len - skip};
      skip = 0;
    }
    ssize_t n = ::writev(fd_, rest, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      buffer_.clear();
      raiseHostError(err, path_);
    }
    done += static_cast<std::size_t>(n);
  }
  sent(total);
}

void TextWriter::sent(std::uint64_t bytes) {
  // What is written here is mostly flushed to the disk at the end: starting the writeback of each
  // megabyte as it is written lets the disk work while the rest is being made.
  written_ += bytes;
  if (written_ - writebackFrom_ >= kWritebackStep) {
    ::sync_file_range(fd_, static_cast<off_t>(writebackFrom_),
                      static_cast<off_t>(written_ - writebackFrom_), SYNC_FILE_RANGE_WRITE);
    writebackFrom_ = written_;
  }
}

void TextWriter::flushBuffer() {
  if (!buffer_.empty()) sendBytes(buffer_);
  buffer_.clear();
}

void TextWriter::writeBytes(std::string_view bytes) {
  if (fd_ < 0) throw RunTimeError(kPathFileAccessError);
  if (buffer_.size() + bytes.size() > kReadChunk) flushBuffer();
  buffer_.append(bytes);
  if (buffer_.size() >= kReadChunk) flushBuffer();
}

void TextWriter::writeTextLine(std::string_view text) {
  if (fd_ < 0) throw RunTimeError(kPathFileAccessError);
  if (buffer_.size() + text.size() + 2 > kReadChunk) flushBuffer();
  buffer_.append(text);
  buffer_.append("\r\n", 2);
  if (buffer_.size() >= kReadChunk) flushBuffer();
}

void TextWriter::writeLines(std::string_view lines) {
  if (fd_ < 0) throw RunTimeError(kPathFileAccessError);
  if (lines.size() >= kDirectWrite) {
    // A large run goes out from where it stands, after what is buffered.
    sendBytes(buffer_, lines);
    buffer_.clear();
    return;
  }
  if (buffer_.size() + lines.size() > kReadChunk) flushBuffer();
  buffer_.append(lines);
  if (buffer_.size() >= kReadChunk) flushBuffer();
}

void TextWriter::copyLinesFrom(int fd, const std::filesystem::path& fromPath, std::uint64_t offset,
                               std::uint64_t length) {
  if (fd_ < 0) throw RunTimeError(kPathFileAccessError);
  // Read straight into the buffer's free end: the bytes are copied once, as by a plain copy.
  while (length > 0) {
    if (buffer_.size() >= kReadChunk) flushBuffer();
    const std::size_t used = buffer_.size();
    const std::size_t room =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, kReadChunk - used));
    buffer_.resize(used + room);
    ssize_t n = ::pread(fd, buffer_.data() + used, room, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) {
      buffer_.resize(used);
      continue;
    }
    if (n <= 0) {
      const int err = errno;
      buffer_.resize(used);
      if (n < 0) raiseHostError(err, fromPath);
      throw RunTimeError(kInputPastEnd);
    }
    buffer_.resize(used + static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
    length -= static_cast<std::uint64_t>(n);
  }
  if (buffer_.size() >= kReadChunk) flushBuffer();
}

void TextWriter::writeNumberLine(std::int16_t value) {
  writeBytes(numberLineText(value));
  writeBytes("\r\n");
}

void TextWriter::close() { closeFile(nullptr); }

void TextWriter::syncAndClose(FileOps& ops) { closeFile(&ops); }

void TextWriter::closeFile(FileOps* ops) {
  if (fd_ < 0) return;
  int fd = fd_;
  try {
    flushBuffer();
    fd_ = -1;
    if (ops != nullptr) ops->syncFile(fd);
  } catch (RunTimeError& error) {
    fd_ = -1;
    ::close(fd);
    // The flush names no file of its own: this one failed.
    if (error.hostPath().empty()) throw RunTimeError(error.code(), path_, error.hostErrno());
    throw;
  }
  if (::close(fd) != 0 && errno != EINTR) raiseHostError(errno, path_);
}

}  // namespace glim
