/*
 * Reads and writes the settings as a fixed sequence of lines, texts first and then five numbers.
 * Both directions walk the same two lists of field pointers, so the line order is set in one
 * place. The older layout differs only by its missing database line. To tell the versions apart, a
 * file is read in the old layout too and the values that come out are judged.
 */
#include "config/config_record.h"

#include <array>
#include <vector>

#include "base/run_time_error.h"
#include "config/display_options.h"
#include "files/host_path.h"
#include "files/replace_file.h"
#include "files/text_file.h"

namespace glim {

std::string findInstallDir(const Environment& env) {
  return withDirectorySeparator(env.glm.value_or(""));
}

namespace {

// The text fields in the order of their lines; version 4 has no database line.
std::vector<std::string*> textFields(ConfigRecord& r, bool withDatabaseLine) {
  // The pointers lead into r, so the record must outlive the list.
  std::vector<std::string*> fields = {&r.colorOutputFile, &r.monoOutputFile, &r.destinationPath};
  if (withDatabaseLine) fields.push_back(&r.databaseFile);
  fields.push_back(&r.prefaceText);
  fields.push_back(&r.displayOptions);
  return fields;
}

std::array<std::int16_t*, 5> numberFields(ConfigRecord& r) {
  return {&r.leadingBlankLines, &r.trailingBlankLines, &r.retrievalMode, &r.messageCount,
          &r.nextMessage};
}

ConfigRecord readRecord(const std::filesystem::path& hostPath, bool withDatabaseLine) {
  TextReader reader(hostPath);
  ConfigRecord r;
  // The texts must be read before the numbers, since each read takes the next line of the file.
  for (std::string* field : textFields(r, withDatabaseLine)) *field = reader.readTextLine();
  for (std::int16_t* field : numberFields(r)) *field = reader.readNumber();
  reader.close();
  return r;
}

}  // namespace

ConfigRecord readConfig(const std::string& path, const DriveMap& drives) {
  return readRecord(toHostPath(path, drives), true);
}

ConfigRecord readConfigAt(const std::filesystem::path& hostPath) {
  return readRecord(hostPath, true);
}

bool isVersion4(const ConfigRecord& readAsVersion4) {
  return readAsVersion4.prefaceText.find(".DAT") == std::string::npos &&
         readAsVersion4.leadingBlankLines <= 6;
}

ConfigRecord readVersion4Config(const std::string& path, const DriveMap& drives) {
  return readRecord(toHostPath(path, drives), false);
}

bool readsAsVersion5(const std::string& path, const ConfigRecord& readAsVersion5,
                     const DriveMap& drives) {
  std::filesystem::path hostPath;
  try {
    hostPath = toHostPath(path, drives);
  } catch (const RunTimeError&) {
    return isTenDigits(readAsVersion5.displayOptions);  // the old layout does not even read
  }
  return readsAsVersion5At(hostPath, readAsVersion5);
}

bool readsAsVersion5At(const std::filesystem::path& hostPath, const ConfigRecord& readAsVersion5) {
  if (!isTenDigits(readAsVersion5.displayOptions)) return false;
  // A RunTimeError from this second read counts for version 5, as the ten digits have already
  // passed.
  try {
    return !isVersion4(readRecord(hostPath, false));
  } catch (const RunTimeError&) {
    return true;  // the old layout does not even read
  }
}

std::string configFileText(const ConfigRecord& record) {
  // The field lists hand out non-const pointers, so a copy is walked in place of the const
  // argument.
  ConfigRecord r = record;
  std::string text;
  for (const std::string* field : textFields(r, true)) {
    text += *field;
    text += "\r\n";
  }
  for (const std::int16_t* field : numberFields(r)) {
    text += numberLineText(*field);
    text += "\r\n";
  }
  return text;
}

void writeConfig(const std::string& path, const ConfigRecord& record, FileOps& ops,
                 const DriveMap& drives) {
  // The path and the full text are both ready before replaceFile starts, so an error in making
  // either leaves the file untouched.
  replaceFile(toHostPath(path, drives), configFileText(record), ops);
}

}  // namespace glim
