#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "files/descriptor.h"
#include "files/file_ops.h"
#include "files/line_splitter.h"

namespace glim {

// Reads a text file of DOS or of Linux by the lines of LineSplitter: a line ends at CR LF, at a
// lone CR or at a lone LF, and a Ctrl-Z ends the file wherever it stands. Buffered; failures
// raise RunTimeError with the mapped code.
class TextReader {
 public:
  // Opens an existing file for reading (53 when it is missing, 76 for a missing directory...).
  explicit TextReader(const std::filesystem::path& hostPath);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // No byte left, or the next byte is Ctrl-Z.
  bool atEnd();
  // Error 62 when at the end before any byte.
  std::string readTextLine();
  // The same into `line`, reusing its storage: for long passes over a database.
  void readTextLine(std::string& line);
  // Takes the buffered bytes of the next whole lines that end in CR LF (and hold no other CR
  // or LF), as they stand in the file, stopping before a line that begins with `stopPrefix`, a line
  // that ends otherwise or one that reaches past the buffer. `lines` tells how many were taken.
  // Such bytes are exactly what readTextLine and writeTextLine would copy, line by line. The view
  // lasts until the next read.
  std::string_view takeCrLfLines(std::string_view stopPrefix, std::size_t& lines);
  // Reads `length` bytes from `offset` on into `bytes`, apart from the buffered reading.
  void readBytesAt(std::uint64_t offset, std::size_t length, std::string& bytes);
  // Writes `length` bytes of the file from `offset` on to `to`, apart from the buffered reading:
  // within the kernel where it can, so that they are never copied through the program.
  void copyBytesTo(std::uint64_t offset, std::uint64_t length, class TextWriter& to);
  // Error 62 at the end, error 6 outside -32768..32767.
  std::int16_t readNumber();
  // The byte offset of the next byte to be read, and a way back to it. A seek within the
  // buffered range costs nothing.
  std::uint64_t position() const;
  void seek(std::uint64_t position);
  // The file's size now.
  std::uint64_t size() const;
  void close();

 private:
  std::filesystem::path path_;
  Descriptor fd_;
  LineSplitter lines_;
};

// Writes lines with CR LF ends and no end-of-file byte. Failures raise RunTimeError.
class TextWriter {
 public:
  enum class Mode { Create, Append };
  TextWriter(const std::filesystem::path& hostPath, Mode mode);
  // Writes to a file already open for writing, and closes it.
  TextWriter(int fd, const std::filesystem::path& hostPath);
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  void writeTextLine(std::string_view text);
  // Bytes that are whole lines with their CR LF already.
  void writeLines(std::string_view lines);
  // `length` bytes of the open file `from` from `offset` on, whole lines with their CR LF.
  void copyLinesFrom(const Descriptor& from, const std::filesystem::path& fromPath,
                     std::uint64_t offset, std::uint64_t length);
  // A sign position (space or "-"), the digits and one space.
  void writeNumberLine(std::int16_t value);
  // Sends what is buffered and closes, checking every step.
  void close();
  // The same, flushing the file to the disk through `ops` before it is closed.
  void syncAndClose(FileOps& ops);

 private:
  // close() and syncAndClose(): a flush to the disk only with `ops`.
  void closeFile(FileOps* ops);
  // Sends the buffered bytes to the file.
  void flushBuffer();
  // Sends `bytes` to the file.
  void sendBytes(std::string_view bytes);
  // Counts bytes sent to the file and starts their writeback now and then.
  void sent(std::uint64_t bytes);

  std::filesystem::path path_;
  Descriptor fd_;
  std::string buffer_;
  // Bytes sent to the file, and where the writeback not yet started begins.
  std::uint64_t written_ = 0;
  std::uint64_t writebackFrom_ = 0;
};

// The text of a number line without its CR LF: " 2 ", " 125 ", "-1 ".
std::string numberLineText(std::int16_t value);

// The number a text reads as in a number line, by the rules of TextReader::readNumber
// (sign, digits, point and fraction; ties to even; error 6 outside the 16-bit range).
std::int16_t numberFromText(std::string_view token);

// Reads `length` bytes of the open file `fd` from `offset`, handing them to `take` a chunk at a
// time. Failures raise RunTimeError with the mapped code, naming `path`; a file shorter than
// that raises error 62.
void readRange(int fd, std::uint64_t offset, std::uint64_t length,
               const std::function<void(std::string_view bytes)>& take,
               const std::filesystem::path& path = {});

}  // namespace glim
