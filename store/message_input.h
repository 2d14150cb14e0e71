#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/environment.h"
#include "base/utf8_to_cp437.h"
#include "files/descriptor.h"
#include "messages/message_store.h"
#include "store/store_commands.h"

namespace glim {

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

// The new messages of one text for --add or --import. It is read whole, converted and checked
// before the installation is locked; the converted lines wait in an unnamed scratch file (never
// in memory, however large the text) until the store copies them under the lock. Standard input
// is copied into a scratch file of its own first, for when the guess has to read it twice.
// Where scratch files go: TMPDIR, or /tmp when it is unset or empty.
std::string scratchDirectory(const Environment& env);

class IncomingText {
 public:
  // The scratch files go into `scratchDirectory`.
  explicit IncomingText(std::string scratchDirectory)
      : scratchDirectory_(std::move(scratchDirectory)) {}
  IncomingText(const IncomingText&) = delete;
  IncomingText& operator=(const IncomingText&) = delete;

  // Reads `source` whole, decides its encoding (unless given), converts and checks every line
  // and counts the messages (a message of blank lines only is left out). Appends to `report`
  // the lines for standard error, without the program's name (reportLine puts it in front):
  // warnings, and for a refused text one line per problem. False when the text is refused.
  bool read(const TextSource& source, InputShape shape, InputEncoding encoding,
            std::vector<std::string>& report);

  int count() const { return static_cast<int>(starts_.size()); }

  // Sends the converted messages to `sink`. Raises the mapped RunTimeError when the scratch
  // file cannot be read.
  void send(MessageSink& sink) const;

 private:
  std::string scratchDirectory_;
  std::string name_;
  Descriptor stage_;
  // Where each message's body begins in the scratch file, and the file's size.
  std::vector<std::uint64_t> starts_;
  std::uint64_t size_ = 0;
};

}  // namespace glim
