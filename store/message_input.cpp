#include "store/message_input.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/host_errors.h"
#include "base/printable.h"
#include "base/run_time_error.h"
#include "base/utf8_to_cp437.h"
#include "messages/message_database.h"
#include "store/glimber_files.h"

namespace glim {
namespace {

constexpr std::size_t kChunk = 1 << 18;
// The bulletin's row holds this many columns of a body line.
constexpr std::size_t kShownColumns = 76;
// Refusals and warnings listed per file; a binary file would otherwise give one line per byte.
constexpr std::size_t kListedLines = 50;
constexpr char kCtrlZ = 0x1A;

// A scratch file could not be made or written: its directory is named in the report.
struct ScratchFailure {
  int code;
};

std::string scratchDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// An unnamed file for the scratch copies: nothing is left behind, whatever ends the program.
int scratchFile() {
  const std::string dir = scratchDirectory();
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = dir + "/glimber-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw ScratchFailure{runTimeCodeOf(errno, name)};
  ::unlink(name.c_str());
  return fd;
}

// Writes into a scratch file.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ScratchFailure{runTimeCodeOf(errno, scratchDirectory())};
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

  // The next line, valid until the next call: a view into the chunk read when the line lies
  // within it, otherwise pieced together in a string of its own.
  bool next(std::string_view& line) {
    carry_.clear();
    bool carrying = false;
    for (;;) {
      if (pos_ == size_ && !refill()) {
        if (!carrying) return false;
        const std::size_t keep = carry_.find_last_not_of(kCtrlZ);
        carry_.resize(keep == std::string::npos ? 0 : keep + 1);
        line = carry_;
        return !line.empty();
      }
      if (afterCr_) {
        afterCr_ = false;
        if (buffer_[pos_] == '\n') ++pos_;
        continue;
      }
      const char* start = buffer_.data() + pos_;
      const char* end = buffer_.data() + size_;
      // The first CR or LF, by two fast searches.
      const char* stop =
          static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
      if (stop == nullptr) stop = end;
      if (const void* cr = std::memchr(start, '\r', static_cast<std::size_t>(stop - start))) {
        stop = static_cast<const char*>(cr);
      }
      const std::string_view piece(start, static_cast<std::size_t>(stop - start));
      pos_ = static_cast<std::size_t>(stop - buffer_.data());
      if (stop < end) {
        afterCr_ = *stop == '\r';
        ++pos_;
        if (carrying) {
          carry_.append(piece);
          line = carry_;
        } else {
          line = piece;
        }
        return true;
      }
      carry_.append(piece);
      carrying = true;
    }
  }

 private:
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
  std::string carry_;
};

bool blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

// Buffered writes into a scratch file, counting the bytes.
class StageWriter {
 public:
  explicit StageWriter(int fd) : fd_(fd) {}
  ~StageWriter() = default;
  void line(std::string_view text) {
    buffer_ += text;
    buffer_ += "\r\n";
    if (buffer_.size() >= kChunk) flush();
  }
  std::uint64_t offset() const { return written_ + buffer_.size(); }
  // Drops what was written from `at` on.
  void truncate(std::uint64_t at) {
    if (at >= written_) {
      buffer_.resize(static_cast<std::size_t>(at - written_));
      return;
    }
    buffer_.clear();
    if (::ftruncate(fd_, static_cast<off_t>(at)) != 0 ||
        ::lseek(fd_, static_cast<off_t>(at), SEEK_SET) < 0) {
      throw ScratchFailure{runTimeCodeOf(errno, scratchDirectory())};
    }
    written_ = at;
  }
  void flush() {
    writeAll(fd_, buffer_);
    written_ += buffer_.size();
    buffer_.clear();
  }

 private:
  int fd_;
  std::string buffer_;
  std::uint64_t written_ = 0;
};

// Takes converted lines and writes whole messages into the scratch file (when there is one),
// noting where each begins; a message of blank lines only is taken out of it again, so that
// blank lines never wait in memory.
class MessageCollector {
 public:
  MessageCollector(StageWriter* stage, std::vector<std::uint64_t>& starts)
      : stage_(stage), starts_(starts) {}

  void body(const std::string& line) {
    if (!started_ && !blankAhead_) {
      blankAhead_ = blank(line);
      messageAt_ = stage_ ? stage_->offset() : 0;
    }
    if (!started_ && !blank(line)) {
      started_ = true;
      // The limit refuses more than that; the offsets of the rest are not needed.
      if (starts_.size() <= static_cast<std::size_t>(kMaxMessages)) {
        starts_.push_back(messageAt_);
      } else {
        ++beyond_;
      }
    }
    if (stage_) stage_->line(line);
  }
  // Ends the message; true when it held text.
  bool end() {
    const bool counted = started_;
    if (!started_ && blankAhead_ && stage_) stage_->truncate(messageAt_);
    started_ = false;
    blankAhead_ = false;
    return counted;
  }
  // Messages past the ones whose offsets were kept.
  int beyond() const { return beyond_; }

 private:
  StageWriter* stage_;
  std::vector<std::uint64_t>& starts_;
  bool started_ = false;
  bool blankAhead_ = false;  // blank lines written ahead of the message's text
  std::uint64_t messageAt_ = 0;
  int beyond_ = 0;
};

struct ScanResult {
  int count = 0;
  std::size_t refused = 0;    // characters refused
  std::size_t splitting = 0;  // lines refused for beginning with "@@"
  std::size_t warned = 0;     // lines warned about
  std::vector<std::string> problems;
  std::vector<std::string> warnings;
};

std::string positionText(const std::string& name, int line) {
  return name + ":" + std::to_string(line);
}

// One pass over the text from its beginning: every line converted and checked, the messages
// counted and, with `stage`, written there.
ScanResult scanText(int fd, TextEncoding encoding, InputShape shape, const std::string& name,
                    EncodingGuess* guess, StageWriter* stage, std::vector<std::uint64_t>& starts) {
  if (::lseek(fd, 0, SEEK_SET) != 0) raiseHostError(errno, {});
  ChunkReader in(fd);
  LineSplitter lines(in);
  starts.clear();
  MessageCollector messages(stage, starts);
  ScanResult result;
  std::vector<Refusal> refusals;
  bool fortune = true;
  std::string_view text;
  std::string line;
  int number = 0;
  while (lines.next(text)) {
    ++number;
    if (number == 1) {
      if (encoding == TextEncoding::Utf8 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
        if (guess) guess->validSequence();
      }
      fortune = shape == InputShape::OneMessage || !isSeparatorLine(text);
    }
    if (shape == InputShape::Messages && (fortune ? text == "%" : isSeparatorLine(text))) {
      if (guess) guess->noteLine(text, number);
      messages.end();
      continue;
    }
    line.clear();
    refusals.clear();
    convertLine(text, encoding, number, line, refusals, guess);
    for (const Refusal& refusal : refusals) {
      if (++result.refused <= kListedLines) {
        result.problems.push_back("glimber: " + name + ":" + describeRefusal(refusal));
      }
    }
    if (isSeparatorLine(line)) {
      if (++result.splitting <= kListedLines) {
        result.problems.push_back("glimber: " + positionText(name, number) +
                                  ": a line that begins with \"@@\" would split the message");
      }
      continue;
    }
    const bool listed = result.warned < kListedLines;
    const bool tooLong = line.size() > kShownColumns;
    const bool holdsSeparator = line.find("@@") != std::string::npos;
    if (tooLong || holdsSeparator) ++result.warned;
    if (listed && tooLong) {
      result.warnings.push_back("glimber: warning: " + positionText(name, number) +
                                ": the line is " + std::to_string(line.size()) +
                                " columns long; the bulletin shows the first " +
                                std::to_string(kShownColumns));
    }
    if (listed && holdsSeparator) {
      result.warnings.push_back("glimber: warning: " + positionText(name, number) +
                                ": the line holds \"@@\"; the preview and the bulletin end the "
                                "message there");
    }
    messages.body(line);
  }
  const bool textLeft = messages.end();
  if (stage) stage->flush();
  result.count = static_cast<int>(starts.size()) + messages.beyond();
  if (result.refused > kListedLines) {
    result.problems.push_back("glimber: " + name + ": " +
                              std::to_string(result.refused - kListedLines) +
                              " more characters refused");
  }
  if (result.splitting > kListedLines) {
    result.problems.push_back("glimber: " + name + ": " +
                              std::to_string(result.splitting - kListedLines) +
                              " more lines that begin with \"@@\" refused");
  }
  if (result.warned > kListedLines) {
    result.warnings.push_back("glimber: warning: " + name + ": " +
                              std::to_string(result.warned - kListedLines) +
                              " more lines warned about");
  }
  if (shape == InputShape::OneMessage && !textLeft && result.problems.empty()) {
    result.problems.push_back("glimber: " + name + " holds no message text");
  }
  return result;
}

// Copies the stream into `fd`.
void spool(ChunkReader& in, int fd) {
  std::string chunk(kChunk, '\0');
  for (;;) {
    const std::size_t n = in.read(chunk.data(), chunk.size());
    if (n == 0) break;
    writeAll(fd, std::string_view(chunk.data(), n));
  }
}

}  // namespace

IncomingText::~IncomingText() {
  if (stage_ >= 0) ::close(stage_);
}

bool IncomingText::read(const TextSource& source, InputShape shape, InputEncoding encoding,
                        std::vector<std::string>& report) {
  name_ = printable(source.shownName);
  OwnedFd text;
  try {
    if (source.path) {
      text.fd = openForReading(*source.path);
      struct stat opened {};
      if (::fstat(text.fd, &opened) == 0 && S_ISDIR(opened.st_mode)) {
        report.push_back("glimber: " + name_ + " is a directory: name the files in it");
        return false;
      }
    } else {
      text.fd = scratchFile();
      ChunkReader in = source.stream ? ChunkReader(*source.stream) : ChunkReader(STDIN_FILENO);
      spool(in, text.fd);
    }
    stage_ = scratchFile();
    ScanResult result;
    TextEncoding textEncoding =
        encoding == InputEncoding::Cp437 ? TextEncoding::Cp437 : TextEncoding::Utf8;
    {
      // Read as UTF-8 while the guess learns from every sequence; a DOS text is read again as
      // such.
      EncodingGuess guess;
      StageWriter stage(stage_);
      result = scanText(text.fd, textEncoding, shape, name_,
                        encoding == InputEncoding::Guess ? &guess : nullptr, &stage, starts_);
      guess.finish();
      if (encoding == InputEncoding::Guess && guess.mixed()) {
        const TextPosition& at = guess.firstInvalid();
        report.push_back("glimber: " + name_ + ":" + std::to_string(at.line) + ":" +
                         std::to_string(at.column) +
                         ": a byte that is not UTF-8 in a text that holds UTF-8: mend it, or "
                         "give --encoding=cp437 if the file is DOS text");
        return false;
      }
      if (encoding == InputEncoding::Guess && guess.encoding() == TextEncoding::Cp437) {
        textEncoding = TextEncoding::Cp437;
        if (!guess.ascii()) {
          if (::ftruncate(stage_, 0) != 0) raiseHostError(errno, {});
          if (::lseek(stage_, 0, SEEK_SET) != 0) raiseHostError(errno, {});
          StageWriter again(stage_);
          result = scanText(text.fd, textEncoding, shape, name_, nullptr, &again, starts_);
        }
      }
    }
    struct stat st {};
    if (::fstat(stage_, &st) != 0) raiseHostError(errno, {});
    size_ = static_cast<std::uint64_t>(st.st_size);
    report.insert(report.end(), result.warnings.begin(), result.warnings.end());
    if (!result.problems.empty()) {
      report.insert(report.end(), result.problems.begin(), result.problems.end());
      if (result.refused > 0 && textEncoding == TextEncoding::Utf8) {
        report.push_back("glimber: " + name_ +
                         " was read as UTF-8; give --encoding=cp437 if it is DOS text");
      }
      starts_.clear();
      return false;
    }
    if (result.count > kMaxMessages) {
      report.push_back("glimber: " + name_ + " holds " + std::to_string(result.count) +
                       " messages, more than " + std::to_string(kMaxMessages) +
                       ": nothing was written");
      starts_.clear();
      return false;
    }
    return true;
  } catch (const RunTimeError& error) {
    report.push_back("glimber: cannot read " + name_ + ": " + describeError(error.code()));
    starts_.clear();
    return false;
  } catch (const ScratchFailure& failure) {
    report.push_back("glimber: cannot keep " + name_ + " in the scratch directory " +
                     printable(scratchDirectory()) + ": " + describeError(failure.code) +
                     "; TMPDIR names another");
    starts_.clear();
    return false;
  }
}

void IncomingText::send(MessageSink& sink) const {
  // The stage holds whole, checked lines: each message's range goes over as it stands.
  for (std::size_t i = 0; i < starts_.size(); ++i) {
    sink.startMessage();
    const std::uint64_t end = i + 1 < starts_.size() ? starts_[i + 1] : size_;
    sink.bodyLinesOf(stage_, starts_[i], end - starts_[i]);
  }
}

}  // namespace glim
