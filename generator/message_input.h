#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "config/message_store.h"
#include "generator/store_commands.h"

namespace glim {

// The new messages of --add and --import, read, converted to CP437 and checked before the
// installation is locked, and held in an unnamed scratch file (never in memory, however large
// the input), so that the store copies them under the lock.
class StagedMessages {
 public:
  StagedMessages();
  ~StagedMessages();
  StagedMessages(const StagedMessages&) = delete;
  StagedMessages& operator=(const StagedMessages&) = delete;

  int count() const { return count_; }
  // The staged lines from the beginning, as the store takes them: "@@" before each message.
  MessageLines lines();

 private:
  friend class MessageStager;
  void write(std::string_view bytes);
  void flush();

  int fd_ = -1;
  int count_ = 0;
  std::string buffer_;
  std::string readBuffer_;
  std::size_t readPos_ = 0;
};

// Where the text comes from: a file, or a stream (standard input when null).
struct TextSource {
  std::string shownName;
  std::optional<std::filesystem::path> path;
  std::istream* stream = nullptr;
};

enum class InputShape {
  OneMessage,  // --add: the whole text is one message
  Messages,    // --import: a fortune file ("%" lines) or a text with "@@" separator lines
};

// Reads `source` whole, decides its encoding (unless given), converts it and stages its
// messages. Appends to `report` the lines for standard error ("glimber: ..."): warnings, and
// for a refused text one line per problem. False when the text is refused.
bool stageMessages(const TextSource& source, InputShape shape, InputEncoding encoding,
                   StagedMessages& stage, std::vector<std::string>& report);

}  // namespace glim
