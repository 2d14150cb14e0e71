#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "base/environment.h"
#include "base/utf8_to_cp437.h"
#include "files/descriptor.h"
#include "files/temp_file.h"
#include "messages/message_store.h"
#include "store/message_sample.h"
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

// How the texts are read.
struct ReadChoices {
  InputShape shape = InputShape::Messages;
  InputEncoding encoding;
  // A refused message is left out (and named in the report) instead of refusing the text.
  bool skipRefused = false;
  // Keep this many of the messages of all texts, chosen at random with `seed`.
  std::optional<int> sample;
  std::uint64_t seed = 0;
  // Where scratch files go (scratchDirectory).
  std::string scratchDirectory = "/tmp";
};

// Where scratch files go: TMPDIR, or /tmp when it is unset or empty.
std::string scratchDirectory(const Environment& env);

// The longest line a text may hold, in bytes as read: far above the 76 columns the bulletin
// shows, and low enough that a text without line ends is read in bounded memory.
inline constexpr std::size_t kLongestLine = 64 << 10;

// "<whatHolds> N messages, more than 999: nothing was written", and how to take 999 of them.
std::string tooManyMessagesText(const std::string& whatHolds, int count);

// The new messages of the texts of one --add or --import. Each text is read whole, converted
// and checked before the installation is locked. The messages wait in one file, never in
// memory however large the texts: each as the database holds it, its separator line numbered
// on from @@001, then its body lines in CP437 ending in CR LF. That file is an unnamed scratch
// file in TMPDIR or, given one, the stage of the new database in its directory, which then
// needs no second write. A text that is not a regular file (standard input, a pipe, a FIFO,
// /dev/fd/N) is first copied raw into a scratch file, for the guess to read it twice; a text in
// another character set is first made into UTF-8 there.
class IncomingMessages {
 public:
  // `stage`: the stage of the new database, empty, to keep the messages in; it stays while this
  // lives (the messages can be read even once it is the database). None: a scratch file.
  explicit IncomingMessages(const ReadChoices& choices, const TempFile* stage = nullptr);
  IncomingMessages(const IncomingMessages&) = delete;
  IncomingMessages& operator=(const IncomingMessages&) = delete;
  ~IncomingMessages();

  // Reads `source` whole, decides its encoding (unless given), mends overstrike, converts and
  // checks every line and keeps its messages (a message of blank lines only is left out).
  // Appends to `report` the lines for standard error ("glimber: ..."): warnings, the mended
  // count and, for a refused text or message, one line per problem. False when the text is
  // refused.
  bool read(const TextSource& source, std::vector<std::string>& report);

  // Messages kept (after the sample), offered (all that were taken), left out as refused.
  int count() const;
  int offered() const { return kept_.offered(); }
  int leftOut() const { return leftOut_; }
  // Whether the file holds exactly the database that --replace writes: every message taken,
  // none sampled away.
  bool holdsFinalDatabase() const;

  // Sends the kept messages to `sink`, in file order. Raises the mapped RunTimeError when the
  // file cannot be read.
  void send(MessageSink& sink) const;

 private:
  ReadChoices choices_;
  Descriptor scratch_;
  const Descriptor* file_;  // where the messages are written: scratch_ or the stage
  Descriptor reader_;       // the stage, for reading
  std::string stageDirectory_;
  std::uint64_t size_ = 0;
  KeptMessages kept_;
  int leftOut_ = 0;
};

}  // namespace glim
