#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "files/text_file.h"
#include "messages/message_database.h"

namespace glim::test {

// The body of message `number` as locateMessage and a line-by-line read find it: the reference
// the one-pass scan of the bulletin frame is held against.
inline std::vector<std::string> referenceBody(const std::filesystem::path& path, int number) {
  TextReader reader(path);
  locateMessage(reader, number);
  std::vector<std::string> body;
  while (!reader.atEnd()) {
    std::string line = reader.readTextLine();
    if (line.find("@@") != std::string::npos) break;
    body.push_back(line);
  }
  return body;
}

// The separator lines of the whole file, counted line by line.
inline int referenceSeparators(const std::filesystem::path& path) {
  TextReader reader(path);
  int count = 0;
  while (!reader.atEnd()) count += isSeparatorLine(reader.readTextLine());
  return count;
}

}  // namespace glim::test
