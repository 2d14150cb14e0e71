#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "files/descriptor.h"

namespace glim {

// What a Ctrl-Z means to a reader of text.
enum class CtrlZRule {
  // It ends the text wherever it stands, as DOS reads a file.
  EndsText,
  // It is a byte of its line, but those at the very end of the text (the end mark of a DOS
  // editor) are dropped.
  DroppedAtEnd,
};

// The one rule for the lines of a text of DOS or of Linux: a line ends at CR LF, at a lone CR
// or at a lone LF; a last line needs no end. Reads an open file in chunks of `chunkSize` bytes
// through a descriptor that stays the caller's; a read failure raises the mapped RunTimeError
// naming `path`.
class LineSplitter {
 public:
  LineSplitter(const Descriptor& file, std::filesystem::path path, std::size_t chunkSize,
               CtrlZRule rule);
  LineSplitter(const LineSplitter&) = delete;
  LineSplitter& operator=(const LineSplitter&) = delete;

  // The next line without its end; false once the text has ended. The view lies in the chunk
  // when the line does, else in a string of the splitter's, and lasts until the next call. A LF
  // right after a CR that ends the chunk is passed over by the next call. A line longer than
  // the limit comes cut to it, and lineCut() says so.
  bool next(std::string_view& line);
  // Cuts the lines that next(std::string_view&) gives to `longest` bytes, the rest of each
  // passed over, so that no line is held whole however long it is (no limit by default).
  void limitLines(std::size_t longest) { longest_ = longest; }
  // Whether the line last given was longer than the limit.
  bool lineCut() const { return cut_; }
  // The same into `line`, reusing its storage, with the whole line end taken.
  bool next(std::string& line);
  // Passes over whole lines up to the next that begins with `byte`, which `next` gives then;
  // false when the text ends first. Called at the start of a line, after `next`.
  bool skipToLineStartingWith(char byte);

  // Takes the buffered bytes of the next whole lines that end in CR LF (and hold no other CR or
  // LF), as they stand in the file, stopping before a line that begins with `stopPrefix`, a line
  // that ends otherwise or one that reaches past the chunk. `lines` tells how many were taken.
  // The view lasts until the next read.
  std::string_view takeCrLfLines(std::string_view stopPrefix, std::size_t& lines);

  // No byte left of the text.
  bool atEnd();
  // The next byte of the text, or -1 at its end; getByte takes it.
  int peekByte();
  int getByte();

  // The byte offset in the file of the next byte to be read, and a way back to it. A seek
  // within the chunk costs nothing.
  std::uint64_t position() const { return chunkStart_ + pos_; }
  void seek(std::uint64_t position);
  // Forgets the chunk, as when the file is closed.
  void clear();

 private:
  enum class Piece { Line, Partial, End };
  // The bytes [begin, end) of the chunk up to the next line end, which is taken (Line), or up
  // to the chunk's end when no line end comes before it (Partial); End when the text has ended.
  Piece piece(std::size_t& begin, std::size_t& end);
  // Makes a byte of the text available at pos_; false at its end.
  bool more();
  // Reads the next chunk; false at the end of the file.
  bool fill();
  // Passes over a LF right after a CR that ended the chunk.
  void takePendingLf();
  // The last line, which had no line end: false when nothing is left of it.
  bool finishLast(std::string& line) const;
  // Sets stop_ to the first Ctrl-Z from pos_ on (EndsText), or to the chunk's end.
  void findStop();
  // The first `byte` (CR or LF) at or after `from`, or stop_ when none comes before it.
  // Remembered, so that a text without one of them is not searched again for every line.
  std::size_t nextByte(char byte, std::size_t from);

  const Descriptor& file_;
  std::filesystem::path path_;
  std::size_t chunkSize_;
  CtrlZRule rule_;
  std::unique_ptr<char[]> chunk_;
  std::size_t size_ = 0;  // bytes in the chunk
  std::size_t pos_ = 0;
  std::size_t stop_ = 0;  // where the text ends within the chunk
  std::uint64_t chunkStart_ = 0;
  bool afterCr_ = false;  // the chunk ended with a CR that ended a line
  struct Found {
    std::size_t at = 0;
    bool valid = false;
  };

  Found nextCr_;
  Found nextLf_;
  std::string carry_;  // a line that goes on past its chunk
  std::size_t longest_ = SIZE_MAX;
  bool cut_ = false;
  // Adds the bytes to carry_, up to the limit.
  void carry(std::string_view bytes);
};

}  // namespace glim
