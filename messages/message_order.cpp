#include "messages/message_order.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>

#include "base/run_time_error.h"
#include "files/host_path.h"
#include "files/temp_file.h"
#include "messages/undo_state.h"

namespace glim {
namespace {

// The DOS-style directory part of a path ("C:\GLIMBER\" of "C:\GLIMBER\GLIMBER.DAT").
std::string dosDirectoryOf(const std::string& dosPath) {
  std::size_t cut = dosPath.find_last_of("\\:/");
  return cut == std::string::npos ? std::string() : dosPath.substr(0, cut + 1);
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

// Offsets just after each separator line of a file, read back from the file itself.
std::vector<std::uint64_t> scanMessageStarts(TextReader& file) {
  std::vector<std::uint64_t> starts;
  file.seek(0);
  while (!file.atEnd()) {
    if (isSeparatorLine(file.readTextLine())) starts.push_back(file.position());
  }
  return starts;
}

void writeInOrder(const std::filesystem::path& databaseHost, FileOps& ops, TextReader& database,
                  const MessageIndex& index, const std::vector<std::int16_t>& order,
                  const ReorderProgress& progress, UndoKeeping* undo) {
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

  // Bodies whose lines all end in CR LF are copied as they stand, by their offsets. The database
  // stays complete under its name until the new file replaces it.
  const bool asTheyStand = starts == &index.messageStarts &&
                           index.messageEnds.size() == static_cast<std::size_t>(count) &&
                           index.crLfBodies.size() == static_cast<std::size_t>(count);
  auto temp = std::make_unique<TempFile>(databaseHost);
  TextWriter output(temp->releaseDescriptor(), temp->path());
  std::string line;
  database.seek(0);
  copyBody(database, output, line);  // the lines ahead of the first separator line
  for (int i = 1; i <= count; ++i) {
    int old = order[i];
    if (old < 1 || old > count) throw RunTimeError(kIllegalFunctionCall);
    output.writeTextLine("@@" + formatMessageNumber(i));
    if (asTheyStand && index.crLfBodies[old - 1]) {
      const std::uint64_t begin = (*starts)[old - 1];
      database.copyBytesTo(begin, index.messageEnds[old - 1] - begin, output);
    } else {
      database.seek((*starts)[old - 1]);
      copyBody(database, output, line);
    }
    if (progress) progress(formatMessageNumber(old), formatMessageNumber(i));
  }
  database.close();
  output.syncAndClose(ops);
  temp->takeRightsOf(databaseHost);
  commitNewDatabase(std::move(temp), ops, undo);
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

void writeReordered(const std::string& databasePath, const DriveMap& drives, FileOps& ops,
                    TextReader& database, const MessageIndex& index,
                    const std::vector<std::int16_t>& order, const ReorderProgress& progress,
                    UndoKeeping* undo) {
  const std::filesystem::path databaseHost = toHostPath(databasePath, drives);
  // A failure names the database when it came from reading it, else the new file.
  const std::string newPath =
      dosDirectoryOf(databasePath) + TempFile::fixedPathFor(databaseHost).filename().string();
  try {
    writeInOrder(databaseHost, ops, database, index, order, progress, undo);
  } catch (RunTimeError& error) {
    error.nameFile(error.hostPath() == databaseHost ? databasePath : newPath);
    throw;
  }
}

}  // namespace glim
