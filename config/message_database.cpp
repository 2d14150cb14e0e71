#include "config/message_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <system_error>

#include "base/host_errors.h"
#include "base/run_time_error.h"
#include "config/host_path.h"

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

RenumberResult renumberToWorkFile(TextReader& database, TextWriter& workFile,
                                  const std::function<void(const std::string&)>& progress,
                                  bool flushToDisk, int limit) {
  RenumberResult result;
  std::string label;
  std::uint64_t written = 0;  // bytes in the work file so far: each line and its CR LF
  std::string line;
  while (!database.atEnd()) {
    database.readTextLine(line);
    if (isSeparatorLine(line)) {
      if (result.count == limit) {
        result.count = limit + 1;
        result.overLimit = true;
        break;
      }
      ++result.count;
      label = formatMessageNumber(result.count);
      line = "@@" + label;
      written += line.size() + 2;
      result.messageStarts.push_back(written);
    } else {
      written += line.size() + 2;
    }
    workFile.writeTextLine(line);
    if (progress) progress(label);
  }
  result.workFileSize = written;
  database.close();
  workFile.close(flushToDisk && !result.overLimit);
  return result;
}

namespace {

std::filesystem::path hostDirectoryOf(const std::filesystem::path& hostFile) {
  std::filesystem::path dir = hostFile.parent_path();
  return dir.empty() ? std::filesystem::path(".") : dir;
}

// The DOS-style directory part of a path ("C:\GLIMBER\" of "C:\GLIMBER\GLIMBER.DAT").
std::string dosDirectoryOf(const std::string& dosPath) {
  std::size_t cut = dosPath.find_last_of("\\:/");
  return cut == std::string::npos ? std::string() : dosPath.substr(0, cut + 1);
}

// Gives `file` the permission bits of `model`, when there is one; a file that replaces the
// database keeps the database's access rights.
void copyPermissions(const std::filesystem::path& model, const std::filesystem::path& file) {
  std::error_code ec;
  auto perms = std::filesystem::status(model, ec).permissions();
  if (!ec) std::filesystem::permissions(file, perms, ec);
}

void removeQuietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// Copies lines from `from` to `to` until `from` is at its end or a separator line was read;
// that line is not written.
void copyBody(TextReader& from, TextWriter& to) {
  std::string line;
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

}  // namespace

void replaceDatabase(const DatabaseFiles& files) {
  std::filesystem::path work = toHostPath(files.workFilePath);
  std::filesystem::path database = toHostPath(files.databasePath);
  copyPermissions(database, work);
  files.files->rename(work, database);
  files.files->syncDirectory(hostDirectoryOf(database));
}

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

void writeReordered(const DatabaseFiles& files, const RenumberResult& pass,
                    const std::vector<std::int16_t>& order,
                    const std::function<void(const std::string&, const std::string&)>& progress) {
  std::filesystem::path workHost = toHostPath(files.workFilePath);
  std::filesystem::path databaseHost = toHostPath(files.databasePath);
  std::filesystem::path directory = hostDirectoryOf(databaseHost);

  *files.fileBeingOpened = files.workFilePath;
  TextReader work(workHost);

  // Where each message's body starts; the offsets counted while writing are checked against
  // the file's size and read back from the file when they do not match.
  const int count = pass.count;
  std::vector<std::uint64_t> starts = pass.messageStarts;
  std::error_code ec;
  std::uint64_t size = std::filesystem::file_size(workHost, ec);
  if (ec || size != pass.workFileSize || starts.size() != static_cast<std::size_t>(count)) {
    starts = scanMessageStarts(work);
  }
  if (pass.overLimit || starts.size() != static_cast<std::size_t>(count) ||
      order.size() < starts.size() + 1) {
    throw RunTimeError(kPathFileAccessError);
  }

  // The new order goes to a file of its own next to the database, which stays complete under
  // its name until that file replaces it. The name is fixed, so a run cut short (a crash, a kill)
  // leaves at most one such file behind, and the next random order writes over it.
  std::filesystem::path tempHost = directory / ("." + databaseHost.filename().string() + ".new");
  try {
    *files.fileBeingOpened = dosDirectoryOf(files.databasePath) + tempHost.filename().string();
    TextWriter output(tempHost, TextWriter::Mode::Create);
    work.seek(0);
    copyBody(work, output);  // the lines ahead of the first separator line
    for (int i = 1; i <= count; ++i) {
      int old = order[i];
      if (old < 1 || old > count) throw RunTimeError(kIllegalFunctionCall);
      work.seek(starts[old - 1]);
      output.writeTextLine("@@" + formatMessageNumber(i));
      copyBody(work, output);
      if (progress) progress(formatMessageNumber(old), formatMessageNumber(i));
    }
    work.close();
    output.close(true);
    copyPermissions(databaseHost, tempHost);
    files.files->rename(tempHost, databaseHost);
  } catch (...) {
    removeQuietly(tempHost);
    throw;
  }
  files.files->syncDirectory(directory);
  files.files->remove(workHost);
}

}  // namespace glim
