#include "config/config_record.h"

#include <cstdlib>

#include "config/host_path.h"
#include "config/replace_file.h"
#include "config/text_file.h"

namespace glim {

std::string findInstallDir() {
  const char* glm = std::getenv("GLM");
  std::string dir = glm ? glm : "";
  if (dir.empty() || dir.back() == '\\' || dir.back() == '/') return dir;
  return dir + (isHostStylePath(dir) ? "/" : "\\");
}

ConfigRecord readConfig(const std::string& path) {
  TextReader reader(toHostPath(path));
  ConfigRecord r;
  r.colorOutputFile = reader.readTextLine();
  r.monoOutputFile = reader.readTextLine();
  r.destinationPath = reader.readTextLine();
  r.databaseFile = reader.readTextLine();
  r.prefaceText = reader.readTextLine();
  r.displayOptions = reader.readTextLine();
  r.leadingBlankLines = reader.readNumber();
  r.trailingBlankLines = reader.readNumber();
  r.retrievalMode = reader.readNumber();
  r.messageCount = reader.readNumber();
  r.nextMessage = reader.readNumber();
  reader.close();
  return r;
}

ConfigRecord readVersion4Config(const std::string& path) {
  TextReader reader(toHostPath(path));
  ConfigRecord r;
  r.colorOutputFile = reader.readTextLine();
  r.monoOutputFile = reader.readTextLine();
  r.destinationPath = reader.readTextLine();
  r.prefaceText = reader.readTextLine();
  r.displayOptions = reader.readTextLine();
  r.leadingBlankLines = reader.readNumber();
  r.trailingBlankLines = reader.readNumber();
  r.retrievalMode = reader.readNumber();
  r.messageCount = reader.readNumber();
  r.nextMessage = reader.readNumber();
  reader.close();
  return r;
}

std::string configFileText(const ConfigRecord& r) {
  std::string text;
  for (const std::string* line : {&r.colorOutputFile, &r.monoOutputFile, &r.destinationPath,
                                  &r.databaseFile, &r.prefaceText, &r.displayOptions}) {
    text += *line;
    text += "\r\n";
  }
  for (std::int16_t n : {r.leadingBlankLines, r.trailingBlankLines, r.retrievalMode, r.messageCount,
                         r.nextMessage}) {
    text += numberLineText(n);
    text += "\r\n";
  }
  return text;
}

void writeConfig(const std::string& path, const ConfigRecord& record, FileOps& ops) {
  replaceFile(toHostPath(path), configFileText(record), ops);
}

}  // namespace glim
