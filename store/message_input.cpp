#include "store/message_input.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/charset.h"
#include "base/host_errors.h"
#include "base/printable.h"
#include "base/run_time_error.h"
#include "base/utf8_to_cp437.h"
#include "bulletin/frame.h"
#include "files/descriptor.h"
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
// Lines refused for their length, listed per text.
constexpr std::size_t kListedProblems = 2 * kListedLines;

// A scratch file could not be made or written: its directory is named in the report.
struct ScratchFailure {
  int code;
  bool stage = false;  // the messages' file is the stage beside the database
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
    const ssize_t n = retryInterrupted([&] { return ::read(fd_, data, size); });
    if (n < 0) raiseHostError(errno, {});
    return static_cast<std::size_t>(n);
  }

 private:
  int fd_ = -1;
  std::istream* in_ = nullptr;
};

bool blank(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

// Buffered writes at the end of the messages' file, counting the bytes.
class StageWriter {
 public:
  // `stage`: the file is the stage beside the database, not a scratch file.
  StageWriter(const Descriptor& fd, std::uint64_t at, bool stage)
      : fd_(fd), written_(at), stage_(stage) {}
  void line(std::string_view text) {
    buffer_ += text;
    buffer_ += "\r\n";
    if (buffer_.size() >= kChunk) flush();
  }
  // A line converted straight into the buffer: appended to lineBuffer(), then ended.
  std::string& lineBuffer() { return buffer_; }
  void endLine() {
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
      throw ScratchFailure{runTimeCodeOf(errno, {}), stage_};
    }
    written_ = at;
  }
  void flush() {
    try {
      writeAll(fd_, buffer_);
    } catch (ScratchFailure& failure) {
      failure.stage = stage_;
      throw;
    }
    written_ += buffer_.size();
    buffer_.clear();
  }

 private:
  const Descriptor& fd_;
  std::string buffer_;
  std::uint64_t written_ = 0;
  bool stage_;
};

// Takes converted lines and writes whole messages, each after its separator line; a message
// of blank lines only, or a refused one, is taken out again, so that it never waits in memory.
class MessageCollector {
 public:
  MessageCollector(StageWriter& stage, KeptMessages& kept) : stage_(stage), kept_(kept) {}

  // Opens the message (when it is not), before a line of it goes into the stage.
  void begin() {
    if (open_) return;
    open_ = true;
    start_ = stage_.offset();
    stage_.line("@@" + formatMessageNumber(kept_.offered() + 1));
    body_ = stage_.offset();
  }
  // Ends the body line that was converted into the stage's line buffer.
  void endLine(std::string_view line) {
    text_ = text_ || !blank(line);
    stage_.endLine();
  }
  // The message being read is refused.
  void refuse() {
    begin();
    refused_ = true;
  }
  // Ends the message.
  void end() {
    if (!open_) return;
    if (text_ && !refused_) {
      kept_.offer({start_, body_, stage_.offset()});
    } else {
      stage_.truncate(start_);
      if (refused_) ++leftOut_;
    }
    open_ = text_ = refused_ = false;
  }
  int leftOut() const { return leftOut_; }

 private:
  StageWriter& stage_;
  KeptMessages& kept_;
  bool open_ = false;
  bool text_ = false;
  bool refused_ = false;
  std::uint64_t start_ = 0;
  std::uint64_t body_ = 0;
  int leftOut_ = 0;
};

struct ScanResult {
  std::size_t refused = 0;    // characters refused
  std::size_t splitting = 0;  // lines refused for beginning with "@@"
  std::size_t warned = 0;     // lines warned about
  int leftOut = 0;            // messages refused
  int mended = 0;             // overstruck characters
  std::vector<std::string> problems;
  std::vector<std::string> warnings;
};

std::string positionText(const std::string& name, int line) {
  return name + ":" + std::to_string(line);
}

// What one pass reads: the text, how it is read, and its name in reports. With `guess`, read as
// UTF-8 the pass tells it every sequence; read as CP437, the signs of Latin-1 text.
struct ScanInput {
  const Descriptor& text;
  TextEncoding encoding;
  InputShape shape;
  const std::string& name;
  EncodingGuess* guess = nullptr;
};

// One pass over a text from its beginning: every line mended, converted and checked, and the
// messages written into the stage and kept.
class TextScan {
 public:
  TextScan(const ScanInput& input, StageWriter& stage, KeptMessages& kept)
      : in_(input), stage_(stage), messages_(stage, kept) {}

  ScanResult run() {
    if (::lseek(in_.text.get(), 0, SEEK_SET) != 0) raiseHostError(errno, {});
    // A Ctrl-Z at the very end is the end-of-file mark of a DOS editor and is dropped; anywhere
    // else it stays in its line (and is refused). No line is held longer than the longest taken.
    LineSplitter lines(in_.text, {}, kChunk, CtrlZRule::DroppedAtEnd);
    lines.limitLines(kLongestLine);
    std::string_view text;
    while (lines.next(text)) {
      ++number_;
      if (number_ == 1) firstLine(text);
      if (in_.guess && !utf8()) in_.guess->noteLatin1Signs(text, number_);
      if (endsMessage(text)) continue;
      if (lines.lineCut()) {
        problem(positionText(in_.name, number_) + ": the line is longer than " +
                std::to_string(kLongestLine) + " bytes, the most one line may hold");
        messages_.refuse();
        continue;
      }
      bodyLine(text);
    }
    messages_.end();
    stage_.flush();
    result_.leftOut = messages_.leftOut();
    countTheUnlisted();
    return std::move(result_);
  }

 private:
  bool utf8() const { return in_.encoding == TextEncoding::Utf8; }

  void problem(std::string text) {
    if (result_.problems.size() < kListedProblems) result_.problems.push_back(std::move(text));
  }

  // A byte-order mark goes; the first line tells a fortune file from one of "@@" separators.
  void firstLine(std::string_view& text) {
    if (utf8() && text.substr(0, 3) == "\xEF\xBB\xBF") {
      text.remove_prefix(3);
      // A byte-order mark speaks for UTF-8 text as a typed letter does.
      if (in_.guess) in_.guess->validSequence(U'\u00A0');
    }
    fortune_ = in_.shape == InputShape::OneMessage || !isSeparatorLine(text);
  }

  // A "%" line of a fortune file or a separator line ends the message being read.
  bool endsMessage(std::string_view text) {
    if (in_.shape != InputShape::Messages) return false;
    if (!(fortune_ ? text == "%" : isSeparatorLine(text))) return false;
    if (in_.guess && utf8()) in_.guess->noteLine(text, number_);
    messages_.end();
    return true;
  }

  void bodyLine(std::string_view text) {
    messages_.begin();
    std::string& out = stage_.lineBuffer();
    const std::size_t at = out.size();
    convertMended(text, out, at);
    const std::string_view line(out.data() + at, out.size() - at);
    for (const Refusal& refusal : refusals_) {
      if (++result_.refused <= kListedLines) {
        result_.problems.push_back(in_.name + ":" + describeRefusal(refusal));
      }
    }
    if (!refusals_.empty()) messages_.refuse();
    if (isSeparatorLine(line)) {
      out.resize(at);
      if (++result_.splitting <= kListedLines) {
        result_.problems.push_back(positionText(in_.name, number_) +
                                   ": a line that begins with \"@@\" would split the message");
      }
      messages_.refuse();
      return;
    }
    warnAbout(line);
    messages_.endLine(line);
  }

  // Converted straight into the stage from `at` on; a line with a backspace again, once mended.
  void convertMended(std::string_view text, std::string& out, std::size_t at) {
    refusals_.clear();
    if (!convertLine(text, in_.encoding, number_, out, refusals_, in_.guess)) return;
    if (const int strikes = mendOverstrike(text, in_.encoding, mended_); strikes > 0) {
      result_.mended += strikes;
      out.resize(at);
      refusals_.clear();
      convertLine(mended_, in_.encoding, number_, out, refusals_, in_.guess);
    }
  }

  void warnAbout(std::string_view line) {
    const bool listed = result_.warned < kListedLines;
    const bool tooLong = line.size() > kShownColumns;
    const bool holdsSeparator = line.find("@@") != std::string_view::npos;
    if (tooLong || holdsSeparator) ++result_.warned;
    if (listed && tooLong) {
      result_.warnings.push_back("warning: " + positionText(in_.name, number_) + ": the line is " +
                                 std::to_string(line.size()) +
                                 " columns long; the bulletin shows the first " +
                                 std::to_string(kShownColumns));
    }
    if (listed && holdsSeparator) {
      result_.warnings.push_back("warning: " + positionText(in_.name, number_) +
                                 ": the line holds \"@@\"; the preview and the bulletin end the "
                                 "message there");
    }
  }

  // One line each for the refusals and warnings past the listed ones.
  void countTheUnlisted() {
    const std::string& name = in_.name;
    if (result_.refused > kListedLines) {
      result_.problems.push_back(name + ": " + std::to_string(result_.refused - kListedLines) +
                                 " more characters refused");
    }
    if (result_.splitting > kListedLines) {
      result_.problems.push_back(name + ": " + std::to_string(result_.splitting - kListedLines) +
                                 " more lines that begin with \"@@\" refused");
    }
    if (result_.warned > kListedLines) {
      result_.warnings.push_back("warning: " + name + ": " +
                                 std::to_string(result_.warned - kListedLines) +
                                 " more lines warned about");
    }
  }

  const ScanInput& in_;
  StageWriter& stage_;
  MessageCollector messages_;
  ScanResult result_;
  std::vector<Refusal> refusals_;
  std::string mended_;
  bool fortune_ = true;
  int number_ = 0;
};

ScanResult scanText(const ScanInput& input, StageWriter& stage, KeptMessages& kept) {
  return TextScan(input, stage, kept).run();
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

// Follows the lines and columns (in characters) of UTF-8 text as it is written.
struct Utf8Position {
  TextPosition at;
  bool afterCr = false;
  void pass(std::string_view bytes) {
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte == '\n' || byte == '\r') {
        if (!(byte == '\n' && afterCr)) {
          ++at.line;
          at.column = 1;
        }
        afterCr = byte == '\r';
        continue;
      }
      afterCr = false;
      if ((byte & 0xC0) != 0x80) ++at.column;
    }
  }
};

// Makes the text at `from` (read from its start) into UTF-8 in a new scratch file, through
// iconv. On a byte that is no character of the set, appends the refusal to `report` and
// gives no descriptor.
Descriptor convertedToUtf8(const Descriptor& from, const std::string& charset,
                           const std::string& name, const std::string& scratchDirectory,
                           std::vector<std::string>& report) {
  if (::lseek(from.get(), 0, SEEK_SET) != 0) raiseHostError(errno, {});
  Descriptor to = scratchFile(scratchDirectory);
  CharsetToUtf8 converter(charset);
  ChunkReader in(from.get());
  std::string chunk(kChunk, '\0');
  std::size_t pending = 0;  // bytes of a character cut off by the chunk's end, kept at its front
  std::string out;
  Utf8Position position;
  for (;;) {
    const std::size_t n = in.read(chunk.data() + pending, chunk.size() - pending);
    const std::size_t size = pending + n;
    out.clear();
    const CharsetToUtf8::Step step = converter.convert(std::string_view(chunk.data(), size), out);
    writeAll(to, out);
    position.pass(out);
    if (step.invalid || (n == 0 && step.used < size)) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X",
                    static_cast<unsigned>(static_cast<unsigned char>(chunk[step.used])));
      report.push_back(name + ":" + std::to_string(position.at.line) + ":" +
                       std::to_string(position.at.column) + ": byte " + byte +
                       " is no character of " + printable(charset));
      return {};
    }
    if (n == 0) break;
    pending = size - step.used;
    std::memmove(chunk.data(), chunk.data() + step.used, pending);
  }
  return to;
}

std::string moreThanMost(int count) {
  return std::to_string(count) + " messages, more than " + std::to_string(kMaxMessages) +
         ": nothing was written; --sample=" + std::to_string(kMaxMessages) + " takes " +
         std::to_string(kMaxMessages) + " of them at random";
}

}  // namespace

std::string scratchDirectory(const Environment& env) {
  return env.tmpDir && !env.tmpDir->empty() ? *env.tmpDir : "/tmp";
}

std::string tooManyMessagesText(const std::string& whatHolds, int count) {
  return whatHolds + " " + moreThanMost(count);
}

IncomingMessages::IncomingMessages(const ReadChoices& choices, const TempFile* stage)
    : choices_(choices),
      file_(stage ? &stage->descriptor() : nullptr),
      reader_(stage ? Descriptor::open(stage->path(), O_RDONLY) : Descriptor()),
      stageDirectory_(stage ? stage->target().parent_path().string() : std::string()),
      kept_(choices.sample, choices.seed, kMaxMessages) {}

IncomingMessages::~IncomingMessages() = default;

int IncomingMessages::count() const {
  return choices_.sample ? std::min(*choices_.sample, kept_.offered()) : kept_.offered();
}

namespace {

// The text of `source` in a file that can be read again from its start: a regular file as it
// stands; a pipe, a FIFO, a terminal or standard input read once, raw, into a scratch file.
// Invalid, with the reason in `report`, for a directory.
Descriptor openText(const TextSource& source, const std::string& name,
                    const std::string& scratchDirectory, std::vector<std::string>& report) {
  if (!source.path) {
    Descriptor text = scratchFile(scratchDirectory);
    ChunkReader in = source.stream ? ChunkReader(*source.stream) : ChunkReader(STDIN_FILENO);
    spool(in, text);
    return text;
  }
  Descriptor text = Descriptor::open(*source.path, O_RDONLY);
  struct stat st {};
  if (::fstat(text.get(), &st) != 0) raiseHostError(errno, *source.path);
  if (S_ISDIR(st.st_mode)) {
    report.push_back(name + " is a directory: name the files in it");
    return {};
  }
  if (S_ISREG(st.st_mode)) return text;
  Descriptor raw = scratchFile(scratchDirectory);
  ChunkReader in(text.get());
  spool(in, raw);
  return raw;
}

}  // namespace

bool IncomingMessages::holdsFinalDatabase() const {
  return !choices_.sample && kept_.offered() <= kMaxMessages;
}

bool IncomingMessages::read(const TextSource& source, std::vector<std::string>& report) {
  const std::string name = printable(source.shownName);
  const InputEncoding& encoding = choices_.encoding;
  const KeptMessages keptBefore = kept_;
  std::uint64_t textStart = size_;
  try {
    if (file_ == nullptr) {
      scratch_ = scratchFile(choices_.scratchDirectory);
      file_ = &scratch_;
    }
    Descriptor text = openText(source, name, choices_.scratchDirectory, report);
    if (!text.valid()) return false;
    if (encoding == InputEncoding::Named) {
      Descriptor utf8 =
          convertedToUtf8(text, encoding.charset, name, choices_.scratchDirectory, report);
      if (!utf8.valid()) return false;
      text = std::move(utf8);
    }
    TextEncoding textEncoding =
        encoding == InputEncoding::Cp437 ? TextEncoding::Cp437 : TextEncoding::Utf8;
    StageWriter stage(*file_, textStart, file_ != &scratch_);
    const auto rewind = [&] {
      stage.truncate(textStart);
      kept_ = keptBefore;
    };
    // Read as UTF-8 while the guess learns from every sequence; a DOS text is read again as
    // such, and the guess looks for the signs of Latin-1 meanwhile.
    EncodingGuess guess;
    const bool guessing = encoding == InputEncoding::Guess;
    ScanResult result = scanText(
        {text, textEncoding, choices_.shape, name, guessing ? &guess : nullptr}, stage, kept_);
    guess.finish();
    if (guessing && guess.mixed() && !choices_.skipRefused) {
      const TextPosition& at = guess.firstInvalid();
      report.push_back(name + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                       ": a byte that is not UTF-8 in a text that holds UTF-8: mend it, or "
                       "give --encoding=cp437 if the file is DOS text");
      rewind();
      return false;
    }
    if (guessing && !guess.mixed() && guess.encoding() == TextEncoding::Cp437 && !guess.ascii()) {
      textEncoding = TextEncoding::Cp437;
      rewind();
      result = scanText({text, textEncoding, choices_.shape, name, &guess}, stage, kept_);
      if (guess.latin1()) {
        const TextPosition& at = guess.firstLatin1();
        report.push_back(name + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                         ": a letter byte between two letters reads as Latin-1 text: give "
                         "--encoding=latin1 if it is, or --encoding=cp437 if it is DOS text");
        rewind();
        return false;
      }
    }
    size_ = stage.offset();
    report.insert(report.end(), result.warnings.begin(), result.warnings.end());
    if (result.mended > 0) {
      report.push_back(name + ": mended " + std::to_string(result.mended) +
                       (result.mended == 1 ? " overstruck character" : " overstruck characters") +
                       " as a printer shows them");
    }
    const int taken = kept_.offered() - keptBefore.offered();
    if (!result.problems.empty()) {
      report.insert(report.end(), result.problems.begin(), result.problems.end());
      if (!choices_.skipRefused) {
        if (result.refused > 0 && textEncoding == TextEncoding::Utf8 && guessing) {
          report.push_back(name + " was read as UTF-8; give --encoding=cp437 if it is DOS text");
        }
        rewind();
        size_ = textStart;
        return false;
      }
      leftOut_ += result.leftOut;
    }
    if (choices_.shape == InputShape::OneMessage && taken == 0 && result.leftOut == 0) {
      report.push_back(name + " holds no message text");
      return false;
    }
    if (!choices_.sample && taken > kMaxMessages) {
      report.push_back(tooManyMessagesText(name + " holds", taken));
      return false;
    }
    return true;
  } catch (const RunTimeError& error) {
    report.push_back("cannot read " + name + ": " + describeError(error.code()));
    return false;
  } catch (const ScratchFailure& failure) {
    if (failure.stage) {
      report.push_back("cannot write the new database in " + printable(stageDirectory_) + ": " +
                       describeError(failure.code));
      return false;
    }
    report.push_back("cannot keep " + name + " in the scratch directory " +
                     printable(choices_.scratchDirectory) + ": " + describeError(failure.code) +
                     "; TMPDIR names another");
    return false;
  }
}

void IncomingMessages::send(MessageSink& sink) const {
  // The file holds whole, checked lines: each message's body goes over as it stands.
  for (const MessageRange& message : kept_.inFileOrder()) {
    sink.startMessage();
    sink.bodyLinesOf(reader_.valid() ? reader_.get() : file_->get(), message.body,
                     message.end - message.body);
  }
}

}  // namespace glim
