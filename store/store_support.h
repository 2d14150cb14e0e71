#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "base/run_time_error.h"
#include "config/config_record.h"
#include "messages/message_store.h"
#include "store/glimber_io.h"
#include "store/installation_files.h"

namespace glim {

// What the options that keep the database share.

// One line "glimber: ..." on io.err; returns 1.
int storeFailure(GlimberIo& io, const std::string& problem);

// The record and paths of the installation as it stands, read without the lock: for the options
// that only read, and to fail early, before a person types a message. A missing GLIMBER.CFG is
// reported with the way to make one.
struct Installation {
  ConfigRecord record;
  InstallationFiles files;
};
Installation readInstallation(const Environment& env);

// Refuses, as the run does, an installation where two files are one or one is another's
// temporary file: writing the database would overwrite the other file.
void refuseClashes(const InstallationFiles& files);

// A database line as --export writes it: UTF-8, bytes 0x80-0xFF as their PC glyphs, control
// bytes as they stand.
std::string exportedLine(std::string_view line);
// A message's body lines (CP437, each ending in CR LF) as --export and --edit write them: those
// lines with LF ends.
std::string exportedMessage(const std::string& body);

class IncomingText;
// A warning on io.err for each message of `text` whose framed bulletin is taller than a caller's
// screen (the rule of bulletin/); `first` is the number its first message gets.
void warnTallMessages(const IncomingText& text, int first, const ConfigRecord& record,
                      GlimberIo& io);

// Runs `work`, turning whatever it raises into its one line and status 1.
template <class Work>
int reportingFailures(GlimberIo& io, Work work) {
  try {
    return work();
  } catch (...) {
    return reportFailure(io);
  }
}

}  // namespace glim
