/*
 * Formats and recognises the database's separator lines and finds messages by them. Finding a
 * message reads forward through the caller's reader, which stays where the last read ended.
 */
#include "messages/message_format.h"

#include "base/run_time_error.h"
#include "files/host_path.h"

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
  // "@@007" gives 7, while "@@1000" keeps only "000" and gives 0.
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
  // Labels may lag behind the position: when the third separator line is labelled 002, a search
  // for 3 reads on. At the end of the file an empty line comes back and stops the loop.
  while (isSeparatorLine(current) && separatorNumber(current) < number) {
    current = skipPastSeparator(file);
  }
}

std::unique_ptr<TextReader> openDatabaseReader(const std::string& dosPath, const DriveMap& drives) {
  return namingFile(dosPath,
                    [&] { return std::make_unique<TextReader>(toHostPath(dosPath, drives)); });
}

}  // namespace glim
