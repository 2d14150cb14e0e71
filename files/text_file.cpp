/*
 * Reads and writes text files by lines, and turns 16-bit numbers into text and back. TextReader
 * takes lines and numbers from lines_, while its calls by offset read the descriptor directly.
 * TextWriter gathers output in buffer_ and sends it in large calls through sendBytes, which also
 * counts the bytes so that writeback starts early. A writer has to be ended with close or
 * syncAndClose, which send what the buffer still holds and report a failure; writing after that
 * raises kPathFileAccessError.
 */
#include "files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/host_errors.h"
#include "base/run_time_error.h"
#include "files/descriptor.h"

namespace glim {
namespace {

constexpr std::size_t kReadChunk = 1 << 16;
// Written bytes go out in calls of this size, even runs of lines that could go out from where
// they stand: each write call into a journalling file system costs far more than copying its
// bytes once more in memory (command 9 on 10 MB took a sixth longer in 64 KB calls).
constexpr std::size_t kWriteChunk = 1 << 18;
constexpr std::uint64_t kWritebackStep = 1 << 20;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Number text

std::int16_t numberFromText(std::string_view token) {
  // Parsing stops without an error at the first character that does not fit: "12abc" gives 12,
  // "1E3" gives 1, and a token without digits gives 0.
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
    // A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, but 2.51 gives 3 because a
    // digit after the 5 is not zero.
    if (first > 5 || (first == 5 && (restNonZero || magnitude % 2 == 1))) ++magnitude;
  }
  long value = negative ? -magnitude : magnitude;
  // The range is checked after rounding: 32767.5 becomes 32768 and overflows, while -32768.5
  // rounds to -32768 and passes.
  if (value < -32768 || value > 32767) throw RunTimeError(kOverflow);
  return static_cast<std::int16_t>(value);
}

std::string numberLineText(std::int16_t value) {
  // Widened to int first, because the negation of -32768 does not fit 16 bits. The sign place is a
  // blank for numbers from zero up: 5 gives " 5 " and -5 gives "-5 ".
  int v = value;
  std::string text = v < 0 ? "-" : " ";
  text += std::to_string(v < 0 ? -v : v);
  text += ' ';
  return text;
}

// ---------------------------------------------------------------------------------------------
// TextReader

TextReader::TextReader(const std::filesystem::path& hostPath)
    : path_(hostPath),
      fd_(Descriptor::open(hostPath, O_RDONLY)),
      lines_(fd_, hostPath, kReadChunk, CtrlZRule::EndsText) {
  struct stat st {};
  // Opening a directory for reading succeeds on the host, so it has to be refused here. If fstat
  // fails, `st` is still all zero, and errno is reported.
  if (::fstat(fd_.get(), &st) != 0 || S_ISDIR(st.st_mode)) {
    raiseHostError(S_ISDIR(st.st_mode) ? EISDIR : errno, hostPath);
  }
}

TextReader::~TextReader() = default;

void TextReader::close() {
  fd_.close();
  lines_.clear();
}

bool TextReader::atEnd() { return lines_.atEnd(); }

std::uint64_t TextReader::position() const { return lines_.position(); }

std::uint64_t TextReader::size() const {
  struct stat st {};
  if (!fd_.valid()) throw RunTimeError(kPathFileAccessError);
  if (::fstat(fd_.get(), &st) != 0) raiseHostError(errno, path_);
  return static_cast<std::uint64_t>(st.st_size);
}

void TextReader::seek(std::uint64_t position) { lines_.seek(position); }

std::string TextReader::readTextLine() {
  std::string line;
  readTextLine(line);
  return line;
}

void TextReader::readTextLine(std::string& line) {
  // Reading on after the last line is an error, so a loop has to ask atEnd before each call.
  if (!lines_.next(line)) throw RunTimeError(kInputPastEnd);
}

std::string_view TextReader::takeCrLfLines(std::string_view stopPrefix, std::size_t& lines) {
  return lines_.takeCrLfLines(stopPrefix, lines);
}

void TextReader::copyBytesTo(std::uint64_t offset, std::uint64_t length, TextWriter& to) {
  // The bytes join the writer's own buffer, behind the lines already written there, and are read
  // by offset.
  if (!fd_.valid()) throw RunTimeError(kPathFileAccessError);
  to.copyLinesFrom(fd_, path_, offset, length);
}

void TextReader::readBytesAt(std::uint64_t offset, std::size_t length, std::string& bytes) {
  if (!fd_.valid()) throw RunTimeError(kPathFileAccessError);
  bytes.resize(length);
  std::size_t done = 0;
  while (done < length) {
    // A read may bring fewer bytes than asked, hence the loop. If it raises, `bytes` already has
    // its full length, but only the first `done` bytes come from the file.
    ssize_t n = fd_.pread(bytes.data() + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) raiseHostError(errno, path_);
    if (n == 0) throw RunTimeError(kInputPastEnd);
    done += static_cast<std::size_t>(n);
  }
}

std::int16_t TextReader::readNumber() {
  while (lines_.peekByte() == ' ') lines_.getByte();
  // Only the end of the text raises. An empty line or field leaves the token empty and reads as 0.
  if (atEnd()) throw RunTimeError(kInputPastEnd);
  std::string token;
  for (;;) {
    int c = lines_.peekByte();
    if (c < 0 || c == ',' || c == ' ' || c == '\r' || c == '\n') break;
    lines_.getByte();
    // Tabs are dropped even inside a number: "1", tab, "2" reads as 12.
    if (c == '\t') continue;
    token.push_back(static_cast<char>(c));
  }
  // Blanks before a separator go with this number, so that in "5 ,7" the comma is taken now and
  // the next call starts at 7. In "5 7" there is no separator to take.
  for (int c = lines_.peekByte(); c == ' ' || c == '\t'; c = lines_.peekByte()) lines_.getByte();
  int c = lines_.peekByte();
  if (c == '\r') {
    lines_.getByte();
    if (lines_.peekByte() == '\n') lines_.getByte();
  } else if (c == '\n' || c == ',') {
    lines_.getByte();
  }
  // Converted last, so after an overflow the reader already stands behind the bad field.
  return numberFromText(token);
}

// ---------------------------------------------------------------------------------------------
// TextWriter

TextWriter::TextWriter(const std::filesystem::path& hostPath, Mode mode) : path_(hostPath) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::Create ? O_TRUNC : O_APPEND);
  fd_ = Descriptor::open(hostPath, flags, 0666);
  buffer_.reserve(kWriteChunk);
  // Appended bytes go after what the file holds; the writeback is started from there on.
  off_t end = mode == Mode::Append ? ::lseek(fd_.get(), 0, SEEK_END) : 0;
  // lseek gives -1 for something without a position, such as a pipe; the count then starts at 0.
  written_ = writebackFrom_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
}

// Takes over an open descriptor, which closeFile closes; `hostPath` serves only to name the file
// in errors.
TextWriter::TextWriter(int fd, const std::filesystem::path& hostPath) : path_(hostPath), fd_(fd) {
  buffer_.reserve(kWriteChunk);
}

// Sends nothing: lines still in buffer_ are dropped unless the writer was closed before.
TextWriter::~TextWriter() = default;

void TextWriter::sendBytes(std::string_view bytes) {
  if (const int err = fd_.writeAll(bytes)) {
    // Part of the bytes may have gone out already. Emptying the buffer keeps a later flush or
    // close from sending them a second time.
    buffer_.clear();
    raiseHostError(err, path_);
  }
  sent(bytes.size());
}

void TextWriter::sent(std::uint64_t bytes) {
  // What is written here is mostly flushed to the disk at the end: starting the writeback of each
  // megabyte as it is written lets the disk work while the rest is being made.
  written_ += bytes;
  // Four full buffers of 256 KB make one step. The result is ignored, because this is only a head
  // start for the disk; the flush in closeFile is the one whose failure counts.
  if (written_ - writebackFrom_ >= kWritebackStep) {
    ::sync_file_range(fd_.get(), static_cast<off_t>(writebackFrom_),
                      static_cast<off_t>(written_ - writebackFrom_), SYNC_FILE_RANGE_WRITE);
    writebackFrom_ = written_;
  }
}

void TextWriter::flushBuffer() {
  if (!buffer_.empty()) sendBytes(buffer_);
  buffer_.clear();
}

void TextWriter::writeLines(std::string_view lines) {
  if (!fd_.valid()) throw RunTimeError(kPathFileAccessError);
  // With 200000 bytes waiting and 100000 to come, the total passes 262144, so the waiting ones go
  // out first and the new ones stay. A block larger than the buffer is still appended whole and
  // sent at once below.
  if (buffer_.size() + lines.size() > kWriteChunk) flushBuffer();
  buffer_.append(lines);
  if (buffer_.size() >= kWriteChunk) flushBuffer();
}

void TextWriter::writeTextLine(std::string_view text) {
  if (!fd_.valid()) throw RunTimeError(kPathFileAccessError);
  if (buffer_.size() + text.size() + 2 > kWriteChunk) flushBuffer();
  buffer_.append(text);
  buffer_.append("\r\n", 2);
  if (buffer_.size() >= kWriteChunk) flushBuffer();
}

void TextWriter::copyLinesFrom(const Descriptor& from, const std::filesystem::path& fromPath,
                               std::uint64_t offset, std::uint64_t length) {
  if (!fd_.valid()) throw RunTimeError(kPathFileAccessError);
  // Read straight into the buffer's free end: the bytes are copied once, as by a plain copy.
  while (length > 0) {
    // Keeps `used` below kWriteChunk, so that `room` is at least 1; a read of 0 bytes would be
    // taken for the end of the input.
    if (buffer_.size() >= kWriteChunk) flushBuffer();
    const std::size_t used = buffer_.size();
    const std::size_t room =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, kWriteChunk - used));
    buffer_.resize(used + room);
    ssize_t n = from.pread(buffer_.data() + used, room, static_cast<off_t>(offset));
    if (n <= 0) {
      const int err = errno;
      // Cuts off the unfilled end, which would otherwise be written as data. errno is saved before
      // this, and pieces copied in earlier rounds stay in the buffer.
      buffer_.resize(used);
      if (n < 0) raiseHostError(err, fromPath);
      throw RunTimeError(kInputPastEnd);
    }
    buffer_.resize(used + static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
    length -= static_cast<std::uint64_t>(n);
  }
  if (buffer_.size() >= kWriteChunk) flushBuffer();
}

void TextWriter::writeNumberLine(std::int16_t value) { writeTextLine(numberLineText(value)); }

void TextWriter::close() { closeFile(nullptr); }

void TextWriter::syncAndClose(FileOps& ops) { closeFile(&ops); }

void TextWriter::closeFile(FileOps* ops) {
  // A second close does nothing.
  if (!fd_.valid()) return;
  Descriptor fd;
  try {
    flushBuffer();
    // Moved out before the flush to disk, so that the writer counts as closed even if that fails.
    fd = std::move(fd_);
    if (ops != nullptr) ops->syncFile(fd.get());
  } catch (RunTimeError& error) {
    fd_.close();  // a failed send; after it, `fd` closes the file as it goes
    // The flush names no file of its own: this one failed.
    if (error.hostPath().empty()) throw RunTimeError(error.code(), path_, error.hostErrno());
    throw;
  }
  // Some file systems, network ones above all, report a failed write only at the close.
  if (const int err = fd.close()) raiseHostError(err, path_);
}

void readRange(int fd, std::uint64_t offset, std::uint64_t length,
               const std::function<void(std::string_view bytes)>& take,
               const std::filesystem::path& path) {
  // 150000 bytes arrive as pieces of at most 65536: two full ones and one of 18928 when no read
  // falls short. With a length of 0, `take` is not called.
  std::string chunk(std::min<std::uint64_t>(length, 1 << 16), '\0');
  auto at = static_cast<off_t>(offset);
  while (length > 0) {
    const ssize_t n = retryInterrupted([&] {
      return ::pread(fd, chunk.data(), std::min<std::uint64_t>(length, chunk.size()), at);
    });
    if (n < 0) raiseHostError(errno, path);
    if (n == 0) throw RunTimeError(kInputPastEnd, path);
    // The view holds only during the call, as the next round overwrites `chunk`. Pieces handed
    // over before a later failure are not taken back.
    take(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    at += n;
    length -= static_cast<std::uint64_t>(n);
  }
}

}  // namespace glim
