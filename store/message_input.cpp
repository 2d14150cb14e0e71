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
#include "bulletin/frame.h"
#include "files/line_splitter.h"
#include "messages/message_database.h"
#include "store/installation_files.h"

namespace glim {
namespace {

constexpr std::size_t kChunk = 1 << 18;
// The bulletin's row holds this many columns of a body line.
constexpr std::size_t kShownColumns = kShownLineBytes;
// Refusals and warnings listed per file; a binary file would otherwise give one line per byte.
constexpr std::size_t kListedLines = 50;

// A scratch file could not be made or written: its directory is named in the report.
struct ScratchFailure {
  int code;
};

// An unnamed file for the scratch copies in `dir`: nothing is left behind, whatever ends the
// program.
Descriptor scratchFile(const std::string& dir) {
  Descriptor fd = Descriptor::tryOpen(dir, O_TMPFILE | O_RDWR, 0600);
  if (fd.valid()) return fd;
  std::string name = dir + "/glimber-XXXXXX";
  fd = Descriptor(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd.valid()) throw ScratchFailure{runTimeCodeOf(errno, name)};
  ::unlink(name.c_str());
  return fd;
}

// Writes into a scratch file.
void writeAll(const Descriptor& fd, std::string_view bytes) {
  if (const int err = fd.writeAll(bytes)) {
    throw ScratchFailure{runTimeCodeOf(err, {})};  // no path: a write never misses one
  }
}

// Reads chunks from standard input or a stream.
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
    const ssize_t n = retryInterrupted([&] { return ::read(fd_, data, size); });
    if (n < 0) raiseHostError(errno, {});
    return static_cast<std::size_t>(n);
  }

 private:
  int fd_ = -1;
  std::istream* in_ = nullptr;
};

bool blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

// Buffered writes into a scratch file, counting the bytes.
class StageWriter {
 public:
  explicit StageWriter(const Descriptor& fd) : fd_(fd) {}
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
    if (::ftruncate(fd_.get(), static_cast<off_t>(at)) != 0 ||
        ::lseek(fd_.get(), static_cast<off_t>(at), SEEK_SET) < 0) {
      throw ScratchFailure{runTimeCodeOf(errno, {})};  // no path: a write never misses one
    }
    written_ = at;
  }
  void flush() {
    writeAll(fd_, buffer_);
    written_ += buffer_.size();
    buffer_.clear();
  }

 private:
  const Descriptor& fd_;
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
ScanResult scanText(const Descriptor& fd, TextEncoding encoding, InputShape shape,
                    const std::string& name, EncodingGuess* guess, StageWriter* stage,
                    std::vector<std::uint64_t>& starts) {
  if (::lseek(fd.get(), 0, SEEK_SET) != 0) raiseHostError(errno, {});
  // A Ctrl-Z at the very end is the end-of-file mark of a DOS editor and is dropped; anywhere
  // else it stays in its line (and is refused).
  LineSplitter lines(fd, {}, kChunk, CtrlZRule::DroppedAtEnd);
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
        result.problems.push_back("" + name + ":" + describeRefusal(refusal));
      }
    }
    if (isSeparatorLine(line)) {
      if (++result.splitting <= kListedLines) {
        result.problems.push_back("" + positionText(name, number) +
                                  ": a line that begins with \"@@\" would split the message");
      }
      continue;
    }
    const bool listed = result.warned < kListedLines;
    const bool tooLong = line.size() > kShownColumns;
    const bool holdsSeparator = line.find("@@") != std::string::npos;
    if (tooLong || holdsSeparator) ++result.warned;
    if (listed && tooLong) {
      result.warnings.push_back("warning: " + positionText(name, number) + ": the line is " +
                                std::to_string(line.size()) +
                                " columns long; the bulletin shows the first " +
                                std::to_string(kShownColumns));
    }
    if (listed && holdsSeparator) {
      result.warnings.push_back("warning: " + positionText(name, number) +
                                ": the line holds \"@@\"; the preview and the bulletin end the "
                                "message there");
    }
    messages.body(line);
  }
  const bool textLeft = messages.end();
  if (stage) stage->flush();
  result.count = static_cast<int>(starts.size()) + messages.beyond();
  if (result.refused > kListedLines) {
    result.problems.push_back("" + name + ": " + std::to_string(result.refused - kListedLines) +
                              " more characters refused");
  }
  if (result.splitting > kListedLines) {
    result.problems.push_back("" + name + ": " + std::to_string(result.splitting - kListedLines) +
                              " more lines that begin with \"@@\" refused");
  }
  if (result.warned > kListedLines) {
    result.warnings.push_back("warning: " + name + ": " +
                              std::to_string(result.warned - kListedLines) +
                              " more lines warned about");
  }
  if (shape == InputShape::OneMessage && !textLeft && result.problems.empty()) {
    result.problems.push_back("" + name + " holds no message text");
  }
  return result;
}

// Copies the stream into `fd`.
void spool(ChunkReader& in, const Descriptor& fd) {
  std::string chunk(kChunk, '\0');
  for (;;) {
    const std::size_t n = in.read(chunk.data(), chunk.size());
    if (n == 0) break;
    writeAll(fd, std::string_view(chunk.data(), n));
  }
}

}  // namespace

std::string scratchDirectory(const Environment& env) {
  return env.tmpDir && !env.tmpDir->empty() ? *env.tmpDir : "/tmp";
}

bool IncomingText::read(const TextSource& source, InputShape shape, InputEncoding encoding,
                        std::vector<std::string>& report) {
  name_ = printable(source.shownName);
  Descriptor text;
  try {
    if (source.path) {
      text = Descriptor::open(*source.path, O_RDONLY);
      struct stat opened {};
      if (::fstat(text.get(), &opened) == 0 && S_ISDIR(opened.st_mode)) {
        report.push_back("" + name_ + " is a directory: name the files in it");
        return false;
      }
    } else {
      text = scratchFile(scratchDirectory_);
      ChunkReader in = source.stream ? ChunkReader(*source.stream) : ChunkReader(STDIN_FILENO);
      spool(in, text);
    }
    stage_ = scratchFile(scratchDirectory_);
    ScanResult result;
    TextEncoding textEncoding =
        encoding == InputEncoding::Cp437 ? TextEncoding::Cp437 : TextEncoding::Utf8;
    {
      // Read as UTF-8 while the guess learns from every sequence; a DOS text is read again as
      // such.
      EncodingGuess guess;
      StageWriter stage(stage_);
      result = scanText(text, textEncoding, shape, name_,
                        encoding == InputEncoding::Guess ? &guess : nullptr, &stage, starts_);
      guess.finish();
      if (encoding == InputEncoding::Guess && guess.mixed()) {
        const TextPosition& at = guess.firstInvalid();
        report.push_back("" + name_ + ":" + std::to_string(at.line) + ":" +
                         std::to_string(at.column) +
                         ": a byte that is not UTF-8 in a text that holds UTF-8: mend it, or "
                         "give --encoding=cp437 if the file is DOS text");
        return false;
      }
      if (encoding == InputEncoding::Guess && guess.encoding() == TextEncoding::Cp437) {
        textEncoding = TextEncoding::Cp437;
        if (!guess.ascii()) {
          if (::ftruncate(stage_.get(), 0) != 0) raiseHostError(errno, {});
          if (::lseek(stage_.get(), 0, SEEK_SET) != 0) raiseHostError(errno, {});
          StageWriter again(stage_);
          result = scanText(text, textEncoding, shape, name_, nullptr, &again, starts_);
        }
      }
    }
    struct stat st {};
    if (::fstat(stage_.get(), &st) != 0) raiseHostError(errno, {});
    size_ = static_cast<std::uint64_t>(st.st_size);
    report.insert(report.end(), result.warnings.begin(), result.warnings.end());
    if (!result.problems.empty()) {
      report.insert(report.end(), result.problems.begin(), result.problems.end());
      if (result.refused > 0 && textEncoding == TextEncoding::Utf8) {
        report.push_back("" + name_ +
                         " was read as UTF-8; give --encoding=cp437 if it is DOS text");
      }
      starts_.clear();
      return false;
    }
    if (result.count > kMaxMessages) {
      report.push_back("" + name_ + " holds " + std::to_string(result.count) +
                       " messages, more than " + std::to_string(kMaxMessages) +
                       ": nothing was written");
      starts_.clear();
      return false;
    }
    return true;
  } catch (const RunTimeError& error) {
    report.push_back("cannot read " + name_ + ": " + describeError(error.code()));
    starts_.clear();
    return false;
  } catch (const ScratchFailure& failure) {
    report.push_back("cannot keep " + name_ + " in the scratch directory " +
                     printable(scratchDirectory_) + ": " + describeError(failure.code) +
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
    sink.bodyLinesOf(stage_.get(), starts_[i], end - starts_[i]);
  }
}

}  // namespace glim
