/*
 * Turns an input text into checked CP437 messages held in a scratch file. stageMessages makes up
 * to two passes: the first guesses the encoding and copies a stream into a spool file that can be
 * rewound; the second splits the bytes into lines, converts them and hands them to MessageStager,
 * which writes them behind "@@" lines into StagedMessages. The stage has one file offset for
 * writing and reading, so lines() is for when the writing is over. A RunTimeError on the way
 * becomes one report line and a false result.
 */
#include "generator/message_input.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/host_errors.h"
#include "base/run_time_error.h"
#include "base/utf8_to_cp437.h"
#include "config/message_database.h"
#include "generator/glimber_files.h"
#include "generator/report_line.h"

namespace glim {
namespace {

// Size of one read, and also the fill level at which staged text goes from memory to the scratch
// file.
constexpr std::size_t kChunk = 1 << 16;
// The bulletin's row holds this many columns of a body line.
constexpr std::size_t kShownColumns = 76;
// Refusals listed per file; a binary file would otherwise give one line per byte.
constexpr std::size_t kListedRefusals = 50;
constexpr char kCtrlZ = 0x1A;

// An unnamed file for the scratch copies: nothing is left behind, whatever ends the program.
int scratchFile() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp && *tmp ? tmp : "/tmp";
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // O_TMPFILE depends on the kernel and the file system, so a failure falls back to a named file,
  // unlinked once open; the descriptor keeps its data reachable. mkostemp fills in the X's in
  // place, so `name` is then the real name.
  std::string name = dir + "/glimber-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) raiseHostError(errno, name);
  ::unlink(name.c_str());
  return fd;
}

// A write may take fewer bytes than offered, so the loop drops what was taken and offers the rest;
// a write interrupted by a signal is tried again.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      raiseHostError(errno, {});
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Reads chunks from a descriptor or a stream.
class ChunkReader {
 public:
  explicit ChunkReader(int fd) : fd_(fd) {}
  explicit ChunkReader(std::istream& in) : in_(&in) {}
  // 0 at the end.
  std::size_t read(char* data, std::size_t size) {
    if (in_) {
      // A short last read sets failbit as well as eofbit, so only bad() counts as an error.
      // gcount() still gives the last bytes, and the next call gives 0.
      in_->read(data, static_cast<std::streamsize>(size));
      if (in_->bad()) throw RunTimeError(kPathFileAccessError);
      return static_cast<std::size_t>(in_->gcount());
    }
    for (;;) {
      const ssize_t n = ::read(fd_, data, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) raiseHostError(errno, {});
    }
  }

 private:
  // Borrowed: the reader does not close it.
  int fd_ = -1;
  std::istream* in_ = nullptr;
};

// A descriptor closed when it goes.
struct OwnedFd {
  int fd = -1;
  ~OwnedFd() {
    if (fd >= 0) ::close(fd);
  }
};

int openForReading(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) raiseHostError(errno, path);
  return fd;
}

// Splits the text into lines at CR LF, CR or LF. A Ctrl-Z at the very end is the end-of-file
// mark of a DOS editor and is dropped; anywhere else it stays in its line (and is refused).
class LineSplitter {
 public:
  explicit LineSplitter(ChunkReader& in) : in_(in), buffer_(kChunk, '\0') {}

  // False only at the end of the text. An empty line gives true with an empty `line`, and a last
  // line without a line end is still delivered.
  bool next(std::string& line) {
    line.clear();
    for (;;) {
      if (pos_ == size_ && !refill()) {
        if (line.empty()) return false;
        // Reached only for a last line without a line end: "abc" and a Ctrl-Z gives "abc", while a
        // Ctrl-Z alone gives no line at all.
        const std::size_t keep = line.find_last_not_of(kCtrlZ);
        line.resize(keep == std::string::npos ? 0 : keep + 1);
        return !line.empty();
      }
      // The flag outlives a refill, so a CR LF cut in two by the chunk border is still one line
      // end. The loop starts over because skipping the LF may have used up the buffer.
      if (afterCr_) {
        afterCr_ = false;
        if (buffer_[pos_] == '\n') ++pos_;
        continue;
      }
      const char* start = buffer_.data() + pos_;
      const char* end = buffer_.data() + size_;
      const char* stop = start;
      while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
      // Appends, because a line may run over several chunks.
      line.append(start, static_cast<std::size_t>(stop - start));
      pos_ = static_cast<std::size_t>(stop - buffer_.data());
      if (stop < end) {
        afterCr_ = *stop == '\r';
        ++pos_;
        return true;
      }
    }
  }

 private:
  // Overwrites the buffer, so it may be called only when pos_ has reached size_.
  bool refill() {
    size_ = in_.read(buffer_.data(), buffer_.size());
    pos_ = 0;
    return size_ > 0;
  }

  ChunkReader& in_;
  std::string buffer_;
  std::size_t pos_ = 0;
  std::size_t size_ = 0;
  bool afterCr_ = false;
};

bool blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The scratch file of converted messages

StagedMessages::StagedMessages() : fd_(scratchFile()) {}

StagedMessages::~StagedMessages() {
  if (fd_ >= 0) ::close(fd_);
}

// Up to a chunk of text can stay in memory; lines() flushes it before reading.
void StagedMessages::write(std::string_view bytes) {
  buffer_ += bytes;
  if (buffer_.size() >= kChunk) flush();
}

void StagedMessages::flush() {
  writeAll(fd_, buffer_);
  buffer_.clear();
}

// The returned function keeps `this` and uses the stage's own buffer, position and descriptor. The
// stage must therefore outlive it, and a second call of lines() rewinds any earlier reader too.
MessageLines StagedMessages::lines() {
  flush();
  if (::lseek(fd_, 0, SEEK_SET) != 0) raiseHostError(errno, {});
  readBuffer_.clear();
  readPos_ = 0;
  return [this](std::string& line) {
    line.clear();
    for (;;) {
      const std::size_t end = readBuffer_.find('\n', readPos_);
      if (end != std::string::npos) {
        line.append(readBuffer_, readPos_, end - readPos_);
        readPos_ = end + 1;
        return true;
      }
      // Saves the unfinished tail before the buffer is overwritten: "ab" at the end of one chunk
      // and "c" with a newline in the next give "abc".
      line.append(readBuffer_, readPos_, std::string::npos);
      readBuffer_.resize(kChunk);
      ssize_t n;
      do {
        n = ::read(fd_, readBuffer_.data(), kChunk);
      } while (n < 0 && errno == EINTR);
      if (n < 0) raiseHostError(errno, {});
      readBuffer_.resize(static_cast<std::size_t>(n));
      readPos_ = 0;
      if (n == 0) return !line.empty();
    }
  };
}

// Takes converted lines and writes whole messages into the stage; a message of blank lines only
// is left out.
class MessageStager {
 public:
  explicit MessageStager(StagedMessages& stage) : stage_(stage) {}

  // Blank lines before the first text are held back, since a "@@" already written could not be
  // withdrawn if no text followed. An empty line and then "Hi" are staged as "@@", the empty line,
  // "Hi".
  void body(const std::string& line) {
    if (!started_ && blank(line)) {
      pending_.push_back(line);
      return;
    }
    if (!started_) {
      started_ = true;
      stage_.write("@@\n");
      for (const std::string& held : pending_) put(held);
      pending_.clear();
    }
    put(line);
  }
  // Ends the message; true when it held text and was staged.
  bool end() {
    // A message is counted here and not when it starts, so the count is complete only after the
    // last end().
    const bool staged = started_;
    if (started_) ++stage_.count_;
    started_ = false;
    pending_.clear();
    return staged;
  }

 private:
  void put(const std::string& line) {
    stage_.write(line);
    stage_.write("\n");
  }

  StagedMessages& stage_;
  bool started_ = false;
  std::vector<std::string> pending_;
};

namespace {

// The whole text once, for the guess; standard input is copied into a scratch file on the way,
// so that the second pass reads it again.
EncodingGuess guessEncoding(ChunkReader& in, int copyTo) {
  EncodingGuess guess;
  std::string chunk(kChunk, '\0');
  for (;;) {
    const std::size_t n = in.read(chunk.data(), chunk.size());
    if (n == 0) break;
    const std::string_view bytes(chunk.data(), n);
    guess.feed(bytes);
    // For a file copyTo is -1: the file itself can be rewound.
    if (copyTo >= 0) writeAll(copyTo, bytes);
  }
  guess.finish();
  return guess;
}

std::string positionText(const std::string& name, int line) {
  return name + ":" + std::to_string(line);
}

}  // namespace

// Messages are staged while the text is still being checked, so after a false result `stage` may
// hold part of a refused text and must not be used.
bool stageMessages(const TextSource& source, InputShape shape, InputEncoding encoding,
                   StagedMessages& stage, std::vector<std::string>& report) {
  const std::string name = printableReport(source.shownName);
  OwnedFd file;
  OwnedFd spool;
  std::optional<ChunkReader> firstPass;
  try {
    if (source.path) {
      file.fd = openForReading(*source.path);
      firstPass.emplace(file.fd);
    } else {
      spool.fd = scratchFile();
      if (source.stream) {
        firstPass.emplace(*source.stream);
      } else {
        firstPass.emplace(STDIN_FILENO);
      }
    }

    TextEncoding textEncoding =
        encoding == InputEncoding::Cp437 ? TextEncoding::Cp437 : TextEncoding::Utf8;
    // A stream goes through the first pass even when its encoding is given, because that pass
    // makes the copy the second one reads. A file with a given encoding skips it.
    if (encoding == InputEncoding::Guess || !source.path) {
      const EncodingGuess guess = guessEncoding(*firstPass, spool.fd);
      if (encoding == InputEncoding::Guess) {
        if (guess.mixed()) {
          const TextPosition& at = guess.firstInvalid();
          report.push_back("glimber: " + name + ":" + std::to_string(at.line) + ":" +
                           std::to_string(at.column) +
                           ": a byte that is not UTF-8 in a text that holds UTF-8: mend it, or "
                           "give --encoding=cp437 if the file is DOS text");
          return false;
        }
        textEncoding = guess.encoding();
      }
    }
    const int secondFd = source.path ? file.fd : spool.fd;
    if (::lseek(secondFd, 0, SEEK_SET) != 0) raiseHostError(errno, {});
    ChunkReader secondPass(secondFd);
    LineSplitter lines(secondPass);

    MessageStager stager(stage);
    std::vector<Refusal> refusals;
    std::size_t refused = 0;
    std::vector<std::string> problems;
    bool fortune = true;
    std::string raw;
    std::string line;
    int number = 0;
    while (lines.next(raw)) {
      ++number;
      std::string_view text = raw;
      if (number == 1) {
        // The byte order mark goes before the separator test below, or a first line "@@" behind it
        // would not be recognised.
        if (textEncoding == TextEncoding::Utf8 && text.substr(0, 3) == "\xEF\xBB\xBF") {
          text.remove_prefix(3);
        }
        // The first line settles the format for the whole text: after a "@@" line at the top, a
        // "%" line is ordinary message text.
        fortune = shape == InputShape::OneMessage || !isSeparatorLine(text);
      }
      if (shape == InputShape::Messages) {
        if (fortune && text == "%") {
          stager.end();
          continue;
        }
        if (!fortune && isSeparatorLine(text)) {
          stager.end();
          continue;
        }
      }
      line.clear();
      refusals.clear();
      convertLine(text, textEncoding, number, line, refusals);
      for (const Refusal& refusal : refusals) {
        // Refusals past the limit are still counted: 60 of them give 50 lines and "10 more
        // characters refused". The loop goes on after a refusal so that one run reports the
        // problems of the whole text.
        if (++refused <= kListedRefusals) {
          problems.push_back("glimber: " + name + ":" + describeRefusal(refusal));
        }
      }
      // In a fortune file or a single message such a line arrives here as text, but the stage uses
      // "@@" to begin a message.
      if (isSeparatorLine(line)) {
        problems.push_back("glimber: " + positionText(name, number) +
                           ": a line that begins with \"@@\" would split the message");
        continue;
      }
      // Measured after conversion, when a character is one CP437 byte: an accented letter of two
      // UTF-8 bytes counts as one column. This goes to `report`, not `problems`, so it does not
      // refuse the text.
      if (line.size() > kShownColumns) {
        report.push_back("glimber: warning: " + positionText(name, number) + ": the line is " +
                         std::to_string(line.size()) +
                         " columns long; the bulletin shows the first " +
                         std::to_string(kShownColumns));
      }
      if (line.find("@@") != std::string::npos) {
        report.push_back("glimber: warning: " + positionText(name, number) +
                         ": the line holds \"@@\"; the preview and the bulletin end the message "
                         "there");
      }
      stager.body(line);
    }
    const bool staged = stager.end();
    if (refused > kListedRefusals) {
      problems.push_back("glimber: " + name + ": " + std::to_string(refused - kListedRefusals) +
                         " more characters refused");
    }
    // Only a single message must hold text; an import of nothing but blank lines succeeds with a
    // count of 0.
    if (shape == InputShape::OneMessage && !staged && problems.empty()) {
      problems.push_back("glimber: " + name + " holds no message text");
    }
    if (!problems.empty()) {
      if (refused > 0 && textEncoding == TextEncoding::Utf8) {
        problems.push_back("glimber: " + name +
                           " was read as UTF-8; give --encoding=cp437 if it is DOS text");
      }
      report.insert(report.end(), problems.begin(), problems.end());
      return false;
    }
    return true;
  } catch (const RunTimeError& error) {
    report.push_back("glimber: cannot read " + name + ": " + describeError(error.code()));
    return false;
  }
}

}  // namespace glim
