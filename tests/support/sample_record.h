#pragma once

#include <cstdint>
#include <string>

#include "config/config_record.h"

namespace glim::test {

// A configuration as a fresh installation might hold it.
inline ConfigRecord sampleRecord() {
  ConfigRecord record;
  record.colorOutputFile = "GLIMBER.ANS";
  record.monoOutputFile = "GLIMBER.ASC";
  record.destinationPath = "C:\\BBS\\";
  record.databaseFile = "GLIMBER.DAT";
  record.prefaceText = "Today's GLIMBER:";
  record.displayOptions = "1136373740";
  record.leadingBlankLines = 1;
  record.trailingBlankLines = 1;
  record.retrievalMode = 0;
  record.messageCount = 3;
  record.nextMessage = 1;
  return record;
}

// The eleven CR LF lines of GLIMBER.CFG for a record, written here so that the tests do not
// depend on the writer under test. A number line is a sign position (a blank, or "-"), the
// digits and one blank: 3 is " 3 ", -1 is "-1 ".
inline std::string fixtureConfigText(const ConfigRecord& r) {
  std::string text;
  for (const std::string* line : {&r.colorOutputFile, &r.monoOutputFile, &r.destinationPath,
                                  &r.databaseFile, &r.prefaceText, &r.displayOptions}) {
    text += *line + "\r\n";
  }
  for (int number : {r.leadingBlankLines, r.trailingBlankLines, r.retrievalMode, r.messageCount,
                     r.nextMessage}) {
    text += number < 0 ? '-' : ' ';
    text += std::to_string(number < 0 ? -number : number);
    text += " \r\n";
  }
  return text;
}

}  // namespace glim::test
