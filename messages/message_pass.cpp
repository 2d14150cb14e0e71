#include "messages/message_pass.h"

namespace glim {

namespace {

// The pass both orders make over the database, counting its separator lines up to `limit`.
// Runs of body lines that end in CR LF go to `onRun` as they stand, many at a time; every other
// line goes to `onLine` with whether it is a separator line and where it began. `progress`
// follows each line with the latest label.
template <class OnRun, class OnLine>
RenumberResult passOverMessages(TextReader& database, const CountProgress& progress, int limit,
                                OnRun onRun, OnLine onLine) {
  RenumberResult result;
  std::string label;
  std::string line;
  while (!database.atEnd()) {
    std::size_t lines = 0;
    std::string_view run = database.takeCrLfLines("@@", lines);
    if (lines == 0) {
      const std::uint64_t lineStart = database.position();
      database.readTextLine(line);
      const bool separator = isSeparatorLine(line);
      if (separator) {
        if (result.count == limit) {
          result.count = limit + 1;
          result.overLimit = true;
          break;
        }
        ++result.count;
        label = formatMessageNumber(result.count);
      }
      onLine(line, separator, label, lineStart);
      lines = 1;
    } else {
      onRun(run);
    }
    if (progress) {
      for (std::size_t i = 0; i < lines; ++i) progress(label);
    }
  }
  return result;
}

}  // namespace

RenumberResult renumberToWorkFile(TextReader& database, TextWriter& workFile,
                                  const CountProgress& progress, bool flushToDisk, int limit,
                                  FileOps& ops) {
  RenumberResult result = passOverMessages(
      database, progress, limit, [&](std::string_view run) { workFile.writeLines(run); },
      [&](const std::string& line, bool separator, const std::string& label, std::uint64_t) {
        workFile.writeTextLine(separator ? "@@" + label : line);
      });
  database.close();
  if (flushToDisk && !result.overLimit) {
    workFile.syncAndClose(ops);
  } else {
    workFile.close();
  }
  return result;
}

MessageIndex indexMessages(TextReader& database, const CountProgress& progress, int limit) {
  MessageIndex index;
  database.seek(0);
  static_cast<RenumberResult&>(index) = passOverMessages(
      database, progress, limit, [](std::string_view) {},
      [&](const std::string& line, bool separator, const std::string&, std::uint64_t lineStart) {
        if (separator) {
          if (!index.messageStarts.empty()) index.messageEnds.push_back(lineStart);
          index.messageStarts.push_back(database.position());
          index.crLfBodies.push_back(true);
        } else if (!index.messageStarts.empty() &&
                   database.position() - lineStart != line.size() + 2) {
          index.crLfBodies.back() = false;  // a line end that the copy changes
        }
      });
  if (!index.messageStarts.empty() && !index.overLimit) {
    index.messageEnds.push_back(database.position());
  }
  index.fileSize = database.size();
  return index;
}

}  // namespace glim
