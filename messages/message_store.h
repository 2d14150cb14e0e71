#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "files/file_ops.h"

namespace glim {

// The message database kept from the shell: messages appended, the whole set replaced, one
// removed, every line read out. The operations that change the file write the new database
// beside the old one through the temp-file guard and hand it back flushed but not yet in place,
// with its message count, so that the caller writes GLIMBER.CFG in the same locked transaction
// and renames both. The database keeps every body line byte for byte; lines end in CR LF.

// Why the store would not change the database.
class StoreRefusal : public std::runtime_error {
 public:
  enum class Kind {
    // A separator line that is not "@@" and the next label: the numbers would clash.
    NotNumbered,
    // The messages would be more than kMaxMessages.
    TooManyMessages,
    // --remove of a number that the database does not hold.
    NoSuchMessage,
  };
  StoreRefusal(Kind kind, int number, const std::string& what)
      : std::runtime_error(what), kind_(kind), number_(number) {}
  Kind kind() const { return kind_; }
  // NotNumbered: the message whose separator is wrong; TooManyMessages: the count it would
  // reach (from appendMessages: the count the database held); NoSuchMessage: the count the
  // database holds.
  int number() const { return number_; }

 private:
  Kind kind_;
  int number_;
};

// Where new messages go, in order: each begins with startMessage(), then its body lines come as
// CP437 bytes, whole lines each ending in CR LF, none beginning with "@@" (a block that breaks
// this is refused with std::invalid_argument).
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void startMessage() = 0;
  virtual void bodyLines(std::string_view crLfLines) = 0;
  // Body lines kept in a file, `length` bytes from `offset`, that whoever wrote them has checked
  // as bodyLines() would: copied as they stand, without being read into memory.
  virtual void bodyLinesOf(int fd, std::uint64_t offset, std::uint64_t length) = 0;
};
using MessageLines = std::function<void(MessageSink& sink)>;

class TempFile;

// A new database written and flushed beside the old one, not yet in place. Dropped without a
// commit, it is removed.
class PreparedDatabase {
 public:
  // The new database already written whole in `temp` (an import's stage beside the database,
  // messages numbered from @@001 and nothing else), `count` messages: given the old one's
  // rights and flushed, ready for the commit. The old database is kept open to put back.
  static PreparedDatabase adopt(std::unique_ptr<TempFile> temp, int count,
                                FileOps& ops = hostFileOps());

  PreparedDatabase(PreparedDatabase&&) noexcept;
  PreparedDatabase& operator=(PreparedDatabase&&) noexcept;
  ~PreparedDatabase();

  int messageCount() const { return count_; }
  // Renames the new file over the database and flushes the directory. When it raises, inPlace()
  // tells whether the rename was done.
  void commit();
  bool inPlace() const;
  // After a commit: puts the old database back (its bytes are kept open until then), or removes
  // the new one when there was none. Raises the mapped RunTimeError when that fails.
  void putBack();
  // Hands the new file, flushed and closed, to a transaction that renames it over the database
  // (see FileTransaction); commit() and putBack() are no longer to be called then.
  std::unique_ptr<TempFile> releaseNewFile();

 private:
  friend class DatabaseWriter;
  PreparedDatabase(std::unique_ptr<TempFile> temp, std::filesystem::path target, int oldFd,
                   int count, FileOps& ops);

  std::unique_ptr<TempFile> temp_;
  std::filesystem::path target_;
  int oldFd_ = -1;  // the old database, open for reading; -1 when there was none
  int count_ = 0;
  FileOps* ops_;
};

// The old messages (and the lines ahead of the first separator) followed by the new ones,
// numbered on. The database must exist and be numbered @@001 upwards.
PreparedDatabase appendMessages(const std::filesystem::path& database, const MessageLines& added,
                                FileOps& ops = hostFileOps());

// The new messages only, numbered from 1; the old database need not exist nor be numbered.
PreparedDatabase replaceMessages(const std::filesystem::path& database, const MessageLines& added,
                                 FileOps& ops = hostFileOps());

// Every message but `number`, renumbered from 1; the lines ahead are kept. The database must be
// numbered @@001 upwards.
PreparedDatabase removeMessage(const std::filesystem::path& database, int number,
                               FileOps& ops = hostFileOps());

// Every message as it stands but `number`, whose place `replacement` takes (its messages, in
// order); the numbering follows. The database must be numbered @@001 upwards.
PreparedDatabase replaceMessage(const std::filesystem::path& database, int number,
                                const MessageLines& replacement, FileOps& ops = hostFileOps());

// Each line of the database in file order, with the number of the message it belongs to (0
// ahead of the first separator line) and whether it is that message's separator line.
using LineVisitor = std::function<void(int message, std::string_view line, bool separator)>;
void readMessageLines(const std::filesystem::path& database, const LineVisitor& visit);

// The database's separator lines: how many, and whether they read @@001, @@002 ... in order.
struct DatabaseSurvey {
  int count = 0;
  bool numbered = true;
  // The first message whose separator line is out of order (when not numbered).
  int firstMisnumbered = 0;
};
DatabaseSurvey surveyDatabase(const std::filesystem::path& database);

}  // namespace glim
