#include "config/message_database.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <system_error>

#include "base/host_errors.h"
#include "base/run_time_error.h"
#include "config/host_path.h"
#include "config/temp_file.h"

namespace glim {

bool isSeparatorLine(std::string_view line) {
  return line.size() >= 2 && line.substr(0, 2) == "@@";
}

std::string formatMessageNumber(int number) {
  std::string label = std::to_string(number < 0 ? -static_cast<long>(number) : number);
  if (label.size() < 3) label.insert(0, 3 - label.size(), '0');
  return label;
}

int separatorNumber(std::string_view line) {
  std::string_view tail = line.size() > 3 ? line.substr(line.size() - 3) : line;
  std::size_t i = 0;
  while (i < tail.size() && tail[i] == ' ') ++i;
  int value = 0;
  for (; i < tail.size() && tail[i] >= '0' && tail[i] <= '9'; ++i)
    value = value * 10 + (tail[i] - '0');
  return value;
}

std::string skipPastSeparator(TextReader& file) {
  std::string last;
  while (!file.atEnd()) {
    last = file.readTextLine();
    if (isSeparatorLine(last)) break;
  }
  return last;
}

void locateMessage(TextReader& file, int number) {
  if (number <= 0) return;
  std::string current;
  for (int i = 0; i < number; ++i) current = skipPastSeparator(file);
  while (isSeparatorLine(current) && separatorNumber(current) < number) {
    current = skipPastSeparator(file);
  }
}

std::unique_ptr<TextReader> openDatabaseReader(const std::string& dosPath,
                                               std::string& fileBeingOpened) {
  fileBeingOpened = dosPath;
  return std::make_unique<TextReader>(toHostPath(dosPath));
}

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
                                  const CountProgress& progress, bool flushToDisk, int limit) {
  RenumberResult result = passOverMessages(
      database, progress, limit, [&](std::string_view run) { workFile.writeLines(run); },
      [&](const std::string& line, bool separator, const std::string& label, std::uint64_t) {
        workFile.writeTextLine(separator ? "@@" + label : line);
      });
  database.close();
  workFile.close(flushToDisk && !result.overLimit);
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

namespace {

// The DOS-style directory part of a path ("C:\GLIMBER\" of "C:\GLIMBER\GLIMBER.DAT").
std::string dosDirectoryOf(const std::string& dosPath) {
  std::size_t cut = dosPath.find_last_of("\\:/");
  return cut == std::string::npos ? std::string() : dosPath.substr(0, cut + 1);
}

// True when the two host paths name one existing file (in any letter case, or through a link).
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Copies lines from `from` to `to` until `from` is at its end or a separator line was read;
// that line is not written.
void copyBody(TextReader& from, TextWriter& to, std::string& line) {
  while (!from.atEnd()) {
    from.readTextLine(line);
    if (isSeparatorLine(line)) return;
    to.writeTextLine(line);
  }
}

// Copies the bytes from `begin` to `end` of `from`, whole CR LF lines, in pieces of a bounded
// size.
void copyBytes(TextReader& from, std::uint64_t begin, std::uint64_t end, TextWriter& to,
               std::string& piece) {
  constexpr std::uint64_t kPiece = 1 << 16;
  while (begin < end) {
    std::size_t length = static_cast<std::size_t>(std::min(end - begin, kPiece));
    from.readBytesAt(begin, length, piece);
    to.writeLines(piece);
    begin += length;
  }
}

// Offsets just after each separator line of a file, read back from the file itself.
std::vector<std::uint64_t> scanMessageStarts(TextReader& file) {
  std::vector<std::uint64_t> starts;
  file.seek(0);
  while (!file.atEnd()) {
    if (isSeparatorLine(file.readTextLine())) starts.push_back(file.position());
  }
  return starts;
}

// Plain order: the flushed work file is renamed over the database, so the database is complete
// under its name at every moment.
void replaceDatabase(TempFile& work, FileOps& ops) {
  work.takeRightsOf(work.target());
  work.commit(ops);
}

}  // namespace

std::vector<std::int16_t> drawRandomOrder(int count, std::optional<std::uint32_t> seed) {
  if (count < 0) count = 0;
  if (count > kMaxMessages) throw RunTimeError(kOverflow);
  std::uint32_t s;
  if (seed) {
    s = *seed;
  } else {
    auto now = std::chrono::system_clock::now().time_since_epoch().count();
    s = static_cast<std::uint32_t>(now ^ (now >> 32));
  }
  std::mt19937 generator(s);
  std::vector<std::int16_t> pool(count + 1), order(count + 1);
  for (int i = 1; i <= count; ++i) pool[i] = static_cast<std::int16_t>(i);
  int remaining = count;
  for (int i = 1; i <= count; ++i) {
    // u in [0, 1) exactly: a 32-bit draw over 2^32.
    double u = static_cast<double>(generator()) / 4294967296.0;
    int r = static_cast<int>(u * remaining) + 1;
    order[i] = pool[r];
    pool[r] = pool[remaining];
    --remaining;
  }
  return order;
}

void writeReordered(const DatabaseFiles& files, TextReader& database, const MessageIndex& index,
                    const std::vector<std::int16_t>& order, const ReorderProgress& progress) {
  const std::filesystem::path databaseHost = toHostPath(files.databasePath);

  // The offsets are checked against the file's size and read again when they do not fit it.
  const int count = index.count;
  std::vector<std::uint64_t> rescanned;
  const std::vector<std::uint64_t>* starts = &index.messageStarts;
  if (database.size() != index.fileSize ||
      index.messageStarts.size() != static_cast<std::size_t>(count)) {
    rescanned = scanMessageStarts(database);
    starts = &rescanned;
  }
  if (index.overLimit || starts->size() != static_cast<std::size_t>(count) ||
      order.size() < starts->size() + 1) {
    throw RunTimeError(kPathFileAccessError);
  }

  // The database stays complete under its name until the new file replaces it.
  *files.fileBeingOpened =
      dosDirectoryOf(files.databasePath) + TempFile::fixedPathFor(databaseHost).filename().string();
  // Bodies whose lines all end in CR LF are copied as they stand, by their offsets.
  const bool asTheyStand = starts == &index.messageStarts &&
                           index.messageEnds.size() == static_cast<std::size_t>(count) &&
                           index.crLfBodies.size() == static_cast<std::size_t>(count);
  TempFile temp(databaseHost);
  TextWriter output(temp.releaseDescriptor(), temp.path());
  std::string line;
  database.seek(0);
  copyBody(database, output, line);  // the lines ahead of the first separator line
  for (int i = 1; i <= count; ++i) {
    int old = order[i];
    if (old < 1 || old > count) throw RunTimeError(kIllegalFunctionCall);
    output.writeTextLine("@@" + formatMessageNumber(i));
    if (asTheyStand && index.crLfBodies[old - 1]) {
      copyBytes(database, (*starts)[old - 1], index.messageEnds[old - 1], output, line);
    } else {
      database.seek((*starts)[old - 1]);
      copyBody(database, output, line);
    }
    if (progress) progress(formatMessageNumber(old), formatMessageNumber(i));
  }
  database.close();
  output.close(true);
  temp.takeRightsOf(databaseHost);
  temp.commit(*files.files);
}

CountReport countMessages(const DatabaseFiles& files, CountDisplay& display,
                          std::optional<std::uint32_t> seed) {
  std::unique_ptr<TextReader> database =
      openDatabaseReader(files.databasePath, *files.fileBeingOpened);
  *files.fileBeingOpened = files.workFilePath;
  const std::filesystem::path databaseHost = toHostPath(files.databasePath);
  const std::filesystem::path workHost = toHostPath(files.workFilePath);
  // A database named TEMP.DAT is the work file itself: opening the work file would empty it.
  if (sameFile(databaseHost, workHost)) return {CountOutcome::DatabaseIsTheWorkFile, 0};
  TempFile work(databaseHost, TempFile::workFile(workHost));

  const bool randomOrder = display.askRandomOrder();
  display.countStarts();
  auto counted = [&](const std::string& label) { display.counted(label); };

  if (!randomOrder) {
    TextWriter workFile(work.releaseDescriptor(), workHost);
    RenumberResult pass = renumberToWorkFile(*database, workFile, counted);
    if (pass.overLimit) return {CountOutcome::TooManyMessages, pass.count};
    replaceDatabase(work, *files.files);
    // A new order that a killed run left half written goes too.
    ::unlink(TempFile::fixedPathFor(databaseHost).c_str());
    return {CountOutcome::Done, pass.count};
  }

  MessageIndex index = indexMessages(*database, counted);
  if (index.overLimit) return {CountOutcome::TooManyMessages, index.count};
  std::vector<std::int16_t> order = drawRandomOrder(index.count, seed);
  display.reorderStarts();
  writeReordered(files, *database, index, order,
                 [&](const std::string& oldLabel, const std::string& newLabel) {
                   display.reordered(oldLabel, newLabel);
                 });
  // The work file was not needed: the new order came straight from the database.
  work.remove(*files.files);
  return {CountOutcome::Done, index.count};
}

}  // namespace glim
