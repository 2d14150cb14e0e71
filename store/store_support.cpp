/*
 * Shared steps of the commands that work on the message database: reading the config and the paths
 * that follow from it, refusing files that clash, reporting a failure, and warning of messages too
 * tall for a caller's screen. The warning sends the text through a sink that counts body lines per
 * message, then tests each count against the config record.
 */
#include "store/store_support.h"

#include <filesystem>

#include "base/printable.h"
#include "bulletin/frame.h"
#include "files/host_path.h"
#include "files/text_file.h"
#include "messages/message_format.h"
#include "store/message_input.h"
#include "store/run_refusals.h"

namespace glim {
namespace {

// Counts the body lines of each message sent, as the frame takes them: up to the first line that
// holds "@@".
class BodyHeights : public MessageSink {
 public:
  void startMessage() override {
    lines_.push_back(0);
    ended_ = false;
  }
  void bodyLines(std::string_view crLfLines) override {
    // Only text ended by CR LF counts: "a\r\n\r\nb" gives two lines, the second one empty, and "b"
    // is left out.
    for (std::size_t at = 0, end; (end = crLfLines.find("\r\n", at)) != std::string_view::npos;
         at = end + 2) {
      line(crLfLines.substr(at, end - at));
    }
  }
  void bodyLinesOf(int fd, std::uint64_t offset, std::uint64_t length) override {
    std::string chunk;
    readRange(fd, offset, length, [&](std::string_view bytes) {
      chunk += bytes;
      std::size_t at = 0;
      for (std::size_t end; (end = chunk.find("\r\n", at)) != std::string::npos; at = end + 2) {
        line(std::string_view(chunk).substr(at, end - at));
      }
      // Keeps the unfinished tail for the next piece, so that a CR LF split between two reads is
      // still found: "ab\r" and then "\ncd\r\n" give the lines "ab" and "cd".
      chunk.erase(0, at);
    });
  }
  const std::vector<int>& lines() const { return lines_; }

 private:
  void line(std::string_view text) {
    // Without a started message there is no count to raise, and back() on an empty vector is
    // undefined.
    if (lines_.empty() || ended_) return;
    if (text.find("@@") != std::string_view::npos) {
      ended_ = true;
      return;
    }
    ++lines_.back();
  }
  std::vector<int> lines_;
  bool ended_ = false;
};

}  // namespace

void warnTallMessages(const IncomingText& text, int first, const ConfigRecord& record,
                      GlimberIo& io) {
  BodyHeights sink;
  text.send(sink);
  const std::vector<int>& heights = sink.lines();
  // heights[i] belongs to message first + i: with first 12, the third message is reported as 14.
  for (std::size_t i = 0; i < heights.size(); ++i) {
    const auto rows = static_cast<std::size_t>(heights[i]);
    if (tallerThanCallersScreen(record, rows)) {
      // In the words of --check's warning.
      reportLine(io, "warning: message " + std::to_string(first + static_cast<int>(i)) + ": " +
                         tallBulletinText(record, rows) +
                         ", so its top scrolls away: shorten it or split it in two");
    }
  }
}

int storeFailure(GlimberIo& io, const std::string& problem) {
  reportLine(io, printable(problem));
  return 1;
}

Installation readInstallation(const Environment& env) {
  const std::string installDir = findInstallDir(env);
  Installation installation;
  // The name is appended as it is, so installDir has to end in its separator or be empty.
  installation.record = readGlimberConfig(installDir + "GLIMBER.CFG", env.drives);
  installation.files = installationFiles(installDir, installation.record, env.drives);
  return installation;
}

void refuseClashes(const InstallationFiles& files) {
  const std::vector<std::string> clashes = nameClashes(files);
  if (!clashes.empty()) throw GlimberFailure(clashes.front());
}

}  // namespace glim
