/*
 * Builds a changed message database beside the old one, so that the caller decides when it takes
 * over. A change streams the lines it keeps and the lines it adds through one DatabaseWriter,
 * which numbers messages as they arrive; finish() then flushes the new file to disk and hands it
 * over as a PreparedDatabase. Building leaves the database itself as it was, and commit() puts the
 * new file in its place. The old file's descriptor travels along, so that putBack() can still read
 * the old contents after the switch. Two further functions only read the database, to visit its
 * lines or check its numbering.
 */
#include "messages/message_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/host_errors.h"
#include "base/run_time_error.h"
#include "files/descriptor.h"
#include "files/replace_file.h"
#include "files/temp_file.h"
#include "files/text_file.h"
#include "messages/message_database.h"

namespace glim {

namespace {

constexpr std::size_t kWriteChunk = 1 << 18;

std::string separatorFor(int number) { return "@@" + formatMessageNumber(number); }

// The old database open for reading, or -1 when there is none and `mayBeMissing`.
int openOld(const std::filesystem::path& target, bool mayBeMissing) {
  const int fd = retryInterrupted([&] { return ::open(target.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) {
    // Only a missing file may pass as "no old database"; any other failure to open is raised even
    // with `mayBeMissing`.
    if (errno == ENOENT && mayBeMissing) return -1;
    raiseHostError(errno, target);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : errno != 0 ? errno : EACCES;
    ::close(fd);
    raiseHostError(err, target);
  }
  // No write bit at all is a read-only file, as on DOS; root would write it anyway.
  if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
    ::close(fd);
    throw RunTimeError(kPermissionDenied);
  }
  return fd;
}

// Whether a line of `bytes` begins with "@@". A text rarely holds '@', so a search for it is
// faster than one for every line end.
bool holdsSeparator(std::string_view bytes) {
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  for (const char* p = begin; p < end; ++p) {
    p = static_cast<const char*>(std::memchr(p, '@', static_cast<std::size_t>(end - p)));
    if (p == nullptr) return false;
    // "@@" counts only at the very start or straight after CR LF: "a\r\n@@" holds a separator,
    // "a@@\r\n" does not.
    if (end - p >= 2 && p[1] == '@' &&
        (p == begin || (p - begin >= 2 && p[-1] == '\n' && p[-2] == '\r'))) {
      return true;
    }
  }
  return false;
}

// Resetting to -1 makes a second call harmless, so error paths and destructors can both use it.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

// Writes the new database's lines into its temp file, buffered, and counts its messages.
class DatabaseWriter : public MessageSink {
 public:
  DatabaseWriter(const std::filesystem::path& database, bool mayBeMissing, FileOps& ops)
      : target_(followLinks(database)), ops_(ops) {
    oldFd_ = openOld(target_, mayBeMissing);
    try {
      temp_ = std::make_unique<TempFile>(target_);
    } catch (...) {
      // The destructor does not run when the constructor throws, so the descriptor has to be
      // closed here.
      closeFd(oldFd_);
      throw;
    }
    buffer_.reserve(kWriteChunk + 512);
  }
  ~DatabaseWriter() { closeFd(oldFd_); }

  const std::filesystem::path& target() const { return target_; }
  bool hadOld() const { return oldFd_ >= 0; }
  int count() const { return count_; }

  void line(std::string_view text) {
    buffer_ += text;
    buffer_ += "\r\n";
    // The check follows the append, so the buffer may pass kWriteChunk by the length of one line.
    if (buffer_.size() >= kWriteChunk) flush();
  }
  // Whole lines with their CR LF.
  void lines(std::string_view bytes) {
    if (buffer_.size() + bytes.size() >= kWriteChunk) {
      // What is buffered goes out first to keep the lines in order; the large run is then written
      // directly instead of being copied into the buffer.
      flush();
      temp_->write(bytes);
    } else {
      buffer_ += bytes;
    }
  }
  void separator() {
    // Message 999 is still accepted. The next one is refused with 1000 as its count, before its
    // separator line is written.
    if (count_ == kMaxMessages) {
      throw StoreRefusal(StoreRefusal::Kind::TooManyMessages, count_ + 1,
                         "more than " + std::to_string(kMaxMessages) + " messages");
    }
    line(separatorFor(++count_));
  }

  void startMessage() override { separator(); }
  void bodyLines(std::string_view bytes) override {
    if (bytes.empty()) return;
    // A separator line hidden in a body would put count_ and the later labels out of step with the
    // file, and a missing CR LF would join the next separator line to the body's last line.
    if (bytes.size() < 2 || bytes.substr(bytes.size() - 2) != "\r\n" || holdsSeparator(bytes)) {
      throw std::invalid_argument("body lines that are not whole lines or hold a separator");
    }
    lines(bytes);
  }

  // Copies `length` bytes at `offset` of `fd` as they are. They are not examined, so the caller
  // must pass whole CR LF lines with no separator line among them.
  void bodyLinesOf(int fd, std::uint64_t offset, std::uint64_t length) override {
    // The copy goes straight to the temp file's descriptor, so buffered lines must reach the file
    // before it.
    flush();
    copyRange(fd, offset, length);
  }

  // Ends the writing; call it once, as the temp file and the old descriptor move into the result.
  PreparedDatabase finish() {
    flush();
    if (oldFd_ >= 0) temp_->takeRightsOf(target_);
    temp_->syncAndClose(ops_);
    const int fd = oldFd_;
    // The result now owns the descriptor; without this the destructor would close it a second
    // time.
    oldFd_ = -1;
    return PreparedDatabase(std::move(temp_), target_, fd, count_, ops_);
  }

 private:
  void flush() {
    temp_->write(buffer_);
    buffer_.clear();
  }

  // Copies within the kernel where it can; between file systems that cannot, through a buffer.
  void copyRange(int fd, std::uint64_t offset, std::uint64_t length) {
    auto from = static_cast<off_t>(offset);
    bool inKernel = true;
    while (length > 0) {
      ssize_t n;
      if (inKernel) {
        // The kernel advances `from` itself here, whereas pread leaves it alone and the loop below
        // adds `n`. A switch to the buffer therefore resumes at the first byte not yet copied.
        n = retryInterrupted(
            [&] { return ::copy_file_range(fd, &from, temp_->fd(), nullptr, length, 0); });
        if (n < 0 &&
            (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
          inKernel = false;
          continue;
        }
      } else {
        if (buffer_.capacity() < kWriteChunk) buffer_.reserve(kWriteChunk);
        // The buffer is free for this use because bodyLinesOf has just flushed it.
        buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWriteChunk, length)));
        n = retryInterrupted([&] { return ::pread(fd, buffer_.data(), buffer_.size(), from); });
        if (n > 0) {
          buffer_.resize(static_cast<std::size_t>(n));
          flush();
          from += n;
        } else {
          // Drops the filler from resize, which would otherwise be written as text by the next
          // flush.
          buffer_.clear();
        }
      }
      if (n < 0) raiseHostError(errno, temp_->path());
      // The source ended before `length` bytes were copied, so the message would be cut short.
      if (n == 0) throw RunTimeError(kInputPastEnd);
      length -= static_cast<std::uint64_t>(n);
    }
  }

  std::filesystem::path target_;
  FileOps& ops_;
  int oldFd_ = -1;
  std::unique_ptr<TempFile> temp_;
  std::string buffer_;
  int count_ = 0;
};

namespace {

// Copies the old database into `out`, every line ending in CR LF, leaving out message `skip`
// (0: none, -1: the `asked` number, which no message has) and renumbering the messages after it;
// with `replacement`, its messages take the place of the one left out.
// Raises NotNumbered at the first separator line that does not read "@@" and its label.
void copyOld(const std::filesystem::path& target, DatabaseWriter& out, int asked, int skip,
             const MessageLines* replacement = nullptr) {
  TextReader in(target);
  int seen = 0;
  bool skipping = false;
  std::string line;
  while (!in.atEnd()) {
    std::size_t taken = 0;
    const std::string_view run = in.takeCrLfLines("@@", taken);
    if (taken > 0) {
      // Lines ahead of the first separator line belong to no message and are kept, since
      // `skipping` starts out false.
      if (!skipping) out.lines(run);
      continue;
    }
    in.readTextLine(line);
    if (isSeparatorLine(line)) {
      ++seen;
      // The whole line must match, so "@@002 " or "@@2" as the second separator line is refused
      // too.
      if (line != separatorFor(seen)) {
        throw StoreRefusal(
            StoreRefusal::Kind::NotNumbered, seen,
            "separator " + std::to_string(seen) + " does not read @@" + formatMessageNumber(seen));
      }
      skipping = seen == skip;
      // The writer gives out its own labels, which closes the gap: with `skip` 2, old message 3 is
      // written as @@002.
      if (!skipping) out.separator();
      // No separator line is written for the message left out; the replacement starts its own
      // messages, and later ones are numbered after however many it adds.
      if (skipping && replacement != nullptr) (*replacement)(out);
      continue;
    }
    // Reached by body lines that takeCrLfLines did not take; line() gives them their CR LF.
    if (!skipping) out.line(line);
  }
  // Known only once the whole file is read, so a numbering fault is reported ahead of a missing
  // message.
  if (skip < 0 || skip > seen) {
    throw StoreRefusal(StoreRefusal::Kind::NoSuchMessage, seen,
                       "there is no message " + std::to_string(asked));
  }
}

void copyAdded(const MessageLines& added, DatabaseWriter& out) { added(out); }

}  // namespace

// Takes ownership of `oldFd` (-1 when there was no old database). `ops` is kept by address and
// must outlive the object.
PreparedDatabase::PreparedDatabase(std::unique_ptr<TempFile> temp, std::filesystem::path target,
                                   int oldFd, int count, FileOps& ops)
    : temp_(std::move(temp)),
      target_(std::move(target)),
      oldFd_(oldFd),
      count_(count),
      ops_(&ops) {}

// Makes a PreparedDatabase of a new file written elsewhere, with the same closing steps as
// DatabaseWriter::finish. A missing old database is accepted.
PreparedDatabase PreparedDatabase::adopt(std::unique_ptr<TempFile> temp, int count, FileOps& ops) {
  const std::filesystem::path target = temp->target();
  int oldFd = openOld(target, true);
  try {
    if (oldFd >= 0) temp->takeRightsOf(target);
    temp->syncAndClose(ops);
  } catch (...) {
    closeFd(oldFd);
    throw;
  }
  return PreparedDatabase(std::move(temp), target, oldFd, count, ops);
}

PreparedDatabase::PreparedDatabase(PreparedDatabase&& other) noexcept
    : temp_(std::move(other.temp_)),
      target_(std::move(other.target_)),
      oldFd_(other.oldFd_),
      count_(other.count_),
      ops_(other.ops_) {
  // Leaves a single owner, so the descriptor is closed once.
  other.oldFd_ = -1;
}

PreparedDatabase& PreparedDatabase::operator=(PreparedDatabase&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far would leak if it were overwritten unclosed.
    closeFd(oldFd_);
    temp_ = std::move(other.temp_);
    target_ = std::move(other.target_);
    oldFd_ = other.oldFd_;
    other.oldFd_ = -1;
    count_ = other.count_;
    ops_ = other.ops_;
  }
  return *this;
}

PreparedDatabase::~PreparedDatabase() { closeFd(oldFd_); }

void PreparedDatabase::commit() { temp_->commit(*ops_); }

// After this temp_ is null, so commit() and inPlace() must not be called; putBack() does not need
// it.
std::unique_ptr<TempFile> PreparedDatabase::releaseNewFile() { return std::move(temp_); }

// Tells whether the new file has left its temporary name, as it does when renamed over the
// database. An lstat failure other than ENOENT counts as not in place.
bool PreparedDatabase::inPlace() const {
  struct stat st {};
  return ::lstat(temp_->path().c_str(), &st) != 0 && errno == ENOENT;
}

// Undoes a commit. Without an old database, the new one is simply removed.
void PreparedDatabase::putBack() {
  if (oldFd_ < 0) {
    ops_->remove(target_);
    return;
  }
  TempFile back(target_);
  std::string chunk(kWriteChunk, '\0');
  off_t offset = 0;
  for (;;) {
    // The open descriptor still reads the old contents although the name now leads to another
    // file. Reading by explicit offset starts at byte 0 whatever the descriptor's own position.
    ssize_t n =
        retryInterrupted([&] { return ::pread(oldFd_, chunk.data(), chunk.size(), offset); });
    if (n < 0) raiseHostError(errno, target_);
    if (n == 0) break;
    back.write(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    offset += n;
  }
  // The new database has the old one's rights; the copy takes them from it.
  back.takeRightsOf(target_);
  back.syncAndClose(*ops_);
  back.commit(*ops_);
}

PreparedDatabase appendMessages(const std::filesystem::path& database, const MessageLines& added,
                                FileOps& ops) {
  DatabaseWriter out(database, false, ops);
  copyOld(out.target(), out, 0, 0);
  // The refusal reports the messages already held: with 998 held and two to add, it carries 998
  // instead of 1000. A refusal raised by copyOld passes through unchanged.
  const int held = out.count();
  try {
    copyAdded(added, out);
  } catch (const StoreRefusal& refusal) {
    if (refusal.kind() != StoreRefusal::Kind::TooManyMessages) throw;
    throw StoreRefusal(StoreRefusal::Kind::TooManyMessages, held, refusal.what());
  }
  return out.finish();
}

PreparedDatabase replaceMessages(const std::filesystem::path& database, const MessageLines& added,
                                 FileOps& ops) {
  // The old contents are never read here, so neither a missing database nor a misnumbered one
  // stands in the way.
  DatabaseWriter out(database, true, ops);
  copyAdded(added, out);
  return out.finish();
}

PreparedDatabase removeMessage(const std::filesystem::path& database, int number, FileOps& ops) {
  DatabaseWriter out(database, false, ops);
  // A number below 1 becomes -1, because 0 would tell copyOld to leave nothing out and the call
  // would seem to succeed.
  copyOld(out.target(), out, number, number < 1 ? -1 : number);
  return out.finish();
}

PreparedDatabase replaceMessage(const std::filesystem::path& database, int number,
                                const MessageLines& replacement, FileOps& ops) {
  DatabaseWriter out(database, false, ops);
  copyOld(out.target(), out, number, number < 1 ? -1 : number, &replacement);
  return out.finish();
}

void readMessageLines(const std::filesystem::path& database, const LineVisitor& visit) {
  TextReader in(database);
  int message = 0;
  std::string line;
  while (!in.atEnd()) {
    in.readTextLine(line);
    const bool separator = isSeparatorLine(line);
    // Counted before the visit, so a separator line carries its own message's number; lines ahead
    // of the first one carry 0. Labels are not checked.
    if (separator) ++message;
    visit(message, line, separator);
  }
}

DatabaseSurvey surveyDatabase(const std::filesystem::path& database) {
  DatabaseSurvey survey;
  TextReader in(database);
  std::string line;
  while (!in.atEnd()) {
    std::size_t taken = 0;
    in.takeCrLfLines("@@", taken);
    if (taken > 0) continue;
    in.readTextLine(line);
    if (!isSeparatorLine(line)) continue;
    ++survey.count;
    // Only the first mismatch is recorded, by position and not by label, while counting goes on:
    // @@001, @@003, @@004 gives firstMisnumbered 2 and count 3.
    if (survey.numbered && line != separatorFor(survey.count)) {
      survey.numbered = false;
      survey.firstMisnumbered = survey.count;
    }
  }
  return survey;
}

}  // namespace glim
