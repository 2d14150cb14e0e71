// The round trip of --edit: a message's body lines, as the database can hold them, written out
// as the editor gets them (UTF-8, LF ends) and read back by --add's rules, unchanged, come back
// as the same bytes. The database's lines hold no CR, LF, NUL or Ctrl-Z (which ends the file),
// no TAB (which the import turns into spaces) nor backspace (fortune overstrike, which it mends),
// and none begins with "@@"; a message of blank lines only is left out. Input: the body's bytes,
// lines split at CR and LF.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/scratch_files.h"
#include "messages/message_store.h"
#include "store/message_input.h"
#include "store/store_support.h"

namespace {

[[noreturn]] void fault(const char* what) { fuzzing::fault("fuzz_edit", what); }

class Collect : public glim::MessageSink {
 public:
  void startMessage() override { ++messages; }
  void bodyLines(std::string_view lines) override { bytes += lines; }
  void bodyLinesOf(int fd, std::uint64_t offset, std::uint64_t length) override {
    std::string chunk(length, '\0');
    if (::pread(fd, chunk.data(), length, static_cast<off_t>(offset)) !=
        static_cast<ssize_t>(length)) {
      fault("the stage could not be read back");
    }
    bytes += chunk;
  }
  int messages = 0;
  std::string bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string body;
  std::string line;
  bool text = false;
  auto endLine = [&] {
    if (line.rfind("@@", 0) != 0) {
      text = text || line.find_first_not_of(' ') != std::string::npos;
      body += line + "\r\n";
    }
    line.clear();
  };
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\r' || c == '\n') {
      endLine();
    } else if (c != '\0' && c != '\x1a' && c != '\t' && c != '\b') {
      line += c;
    }
  }
  if (!line.empty()) endLine();
  if (!text) return 0;

  std::istringstream in(glim::exportedMessage(body));
  glim::ReadChoices choices;
  choices.shape = glim::InputShape::OneMessage;
  choices.scratchDirectory = fuzzing::scratchDir("glim_fuzz_edit");
  glim::IncomingMessages incoming(choices);
  std::vector<std::string> report;
  if (!incoming.read({"edit", std::nullopt, &in}, report)) {
    fault("an unchanged message was refused");
  }
  Collect back;
  incoming.send(back);
  if (back.messages != 1) fault("not one message");
  if (back.bytes != body) fault("the bytes came back changed");
  return 0;
}
