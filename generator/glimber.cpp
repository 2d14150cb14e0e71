#include "generator/glimber.h"

#include <chrono>
#include <fstream>
#include <iterator>

#include "base/run_time_error.h"
#include "bulletin/bulletin_text.h"
#include "bulletin/frame.h"
#include "bulletin/message_scan.h"
#include "config/config_record.h"
#include "config/display_options.h"
#include "config/half_done_pair.h"
#include "config/host_path.h"
#include "config/installation_lock.h"
#include "config/message_database.h"
#include "config/replace_file.h"
#include "base/cp437.h"
#include "generator/check.h"
#include "generator/glimber_files.h"
#include "generator/message_choice.h"

namespace glim {
namespace {

constexpr char kUsage[] =
    "usage: glimber [--message N | --show [N] | --check | --help | --version]\n";
constexpr char kHelp[] =
    "glimber writes tonight's bulletin from GLIMBER.CFG and the message database in the\n"
    "installation directory named by GLM.\n"
    "\n"
    "  glimber              write the next message into the colour and the mono bulletin\n"
    "  glimber --message N  write message N; the next message stays as it is\n"
    "  glimber --show [N]   print the framed message (default: the next) to this terminal\n"
    "  glimber --check      list what would make a nightly run fail or look wrong\n"
    "  glimber --help       this text\n"
    "  glimber --version    the version\n"
    "\n"
    "Exit status: 0 done, 1 a problem with the files (nothing changed), 2 a usage error.\n";
constexpr char kCountFix[] = "count the messages with command 9 of glimcfg";

struct UsageError {};

// A report stays one line and sends no control to the terminal, whatever the names in
// GLIMBER.CFG hold: C0 bytes, DEL and the UTF-8 form of a C1 control (C2 80 to C2 9F, which a
// UTF-8 terminal obeys as CSI, OSC ...) show as "?".
std::string printable(std::string text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      text[i] = '?';
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
      text.replace(i, 2, "?");
    }
  }
  return text;
}

enum class Mode { Tonight, Message, Show, Check, Help, Version };

struct Command {
  Mode mode = Mode::Tonight;
  std::optional<int> message;
};

int parseNumber(const std::string& text) {
  if (text.empty() || text.size() > 4) throw UsageError{};
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw UsageError{};
    value = value * 10 + (c - '0');
  }
  if (value < 1) throw UsageError{};
  return value;
}

Command parseCommand(const std::vector<std::string>& args) {
  Command command;
  if (args.empty()) return command;
  const std::string& first = args[0];
  std::size_t used = 1;
  if (first == "--message") {
    if (args.size() < 2) throw UsageError{};
    command.mode = Mode::Message;
    command.message = parseNumber(args[1]);
    used = 2;
  } else if (first == "--show") {
    command.mode = Mode::Show;
    if (args.size() >= 2) {
      command.message = parseNumber(args[1]);
      used = 2;
    }
  } else if (first == "--check") {
    command.mode = Mode::Check;
  } else if (first == "--help") {
    command.mode = Mode::Help;
  } else if (first == "--version") {
    command.mode = Mode::Version;
  } else {
    throw UsageError{};
  }
  if (args.size() != used) throw UsageError{};
  return command;
}

// The message to write and its framed rows.
struct Bulletin {
  int number = 0;
  std::vector<FrameRow> rows;
};

Bulletin frameMessage(const GlimberFiles& files, const ConfigRecord& record,
                      std::optional<int> requested, std::optional<std::uint32_t> seed) {
  const std::string databaseName = files.databaseHostPath.string();
  if (record.messageCount < 1) {
    throw GlimberFailure("GLIMBER.CFG counts no messages: " + std::string(kCountFix));
  }
  if (requested && *requested > record.messageCount) {
    throw GlimberFailure("there is no message " + std::to_string(*requested) +
                         ": GLIMBER.CFG counts " + std::to_string(record.messageCount));
  }
  Bulletin bulletin;
  bulletin.number = requested ? *requested : chooseMessage(record, seed);
  MessageScan scan;
  try {
    scan = scanMessage(files.databaseHostPath, bulletin.number, true);
  } catch (const RunTimeError& error) {
    throw GlimberFailure("cannot read the database " + databaseName + ": " +
                         describeError(error.code()));
  }
  if (scan.separators < record.messageCount) {
    throw GlimberFailure(databaseName + " holds " + std::to_string(scan.separators) +
                         " messages, GLIMBER.CFG counts " + std::to_string(record.messageCount) +
                         ": " + kCountFix);
  }
  if (!scan.found) {
    throw GlimberFailure("message " + std::to_string(bulletin.number) + " has no separator in " +
                         databaseName + ": " + kCountFix);
  }
  bulletin.rows = buildFrame(record, parseDisplayOptions(record.displayOptions),
                             prefaceUnderlined(record.prefaceText), scan.body, 78);
  return bulletin;
}

// A file's contents before the run, to put back when a later step fails.
struct Saved {
  std::filesystem::path path;
  std::optional<std::string> contents;  // nothing: there was no file
};

// Only a regular file, or none yet, can be a bulletin. Through a link it is the file the link
// ends at, which the replacement writes.
Saved save(const std::filesystem::path& bulletin) {
  Saved saved{followLinks(bulletin), std::nullopt};
  const std::filesystem::path& path = saved.path;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return saved;
  if (ec || status.type() != std::filesystem::file_type::regular) {
    throw GlimberFailure("the bulletin " + path.string() + " is not a file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw GlimberFailure("cannot read the bulletin " + path.string());
  saved.contents = std::string(std::istreambuf_iterator<char>(in), {});
  return saved;
}

void restore(const Saved& saved, FileOps& files) {
  try {
    if (saved.contents) {
      replaceFile(saved.path, *saved.contents, files);
    } else {
      std::error_code ignored;
      std::filesystem::remove(saved.path, ignored);
    }
  } catch (const RunTimeError&) {
    // The new file stays; it is complete.
  }
}

// Writes and flushes the new file beside `path`; nothing is in place yet.
PreparedReplacement prepareOrFail(const std::filesystem::path& path, const std::string& contents,
                                  FileOps& files) {
  try {
    return PreparedReplacement(path, contents, files);
  } catch (const RunTimeError& error) {
    throw GlimberFailure("cannot write " + path.string() + ": " + describeError(error.code()));
  }
}

void commitOrFail(PreparedReplacement& replacement, const std::filesystem::path& path) {
  try {
    replacement.commit();
  } catch (const RunTimeError& error) {
    throw GlimberFailure("cannot write " + path.string() + ": " + describeError(error.code()));
  }
}

int writeBulletin(const Command& command, GlimberIo& io) {
  const std::string installDir = findInstallDir();
  std::optional<InstallationLock> lock;
  try {
    lock.emplace(installDir, std::chrono::seconds(30));
  } catch (const InstallationBusy&) {
    throw GlimberFailure("another run or a glimcfg save holds the installation directory");
  } catch (const RunTimeError& error) {
    throw GlimberFailure("cannot open the installation directory " +
                         (installDir.empty() ? std::string(".") : installDir) + ": " +
                         describeError(error.code()) + "; check GLM");
  }
  try {
    settleHalfDonePair(installDir, io.files);
  } catch (const RunTimeError& error) {
    throw GlimberFailure("cannot settle the files a killed program left: " +
                         describeError(error.code()));
  }
  ConfigRecord record = readGlimberConfig(installDir + "GLIMBER.CFG");
  const GlimberFiles files = glimberFiles(installDir, record);
  const Bulletin bulletin = frameMessage(files, record, command.message, io.seed);
  destinationDirectory(files);
  if (std::filesystem::weakly_canonical(files.colourPath) ==
      std::filesystem::weakly_canonical(files.monoPath)) {
    throw GlimberFailure("the colour and the mono bulletin are the same file " +
                         files.colourPath.string());
  }

  if (record.colorOutputFile.empty() || record.monoOutputFile.empty()) {
    throw GlimberFailure("GLIMBER.CFG names no bulletin file: set both names with glimcfg");
  }
  const Saved oldColour = save(files.colourPath);
  const Saved oldMono = save(files.monoPath);
  const bool advance = command.mode == Mode::Tonight;
  if (advance) {
    record.nextMessage =
        static_cast<std::int16_t>(messageAfter(bulletin.number, record.messageCount));
  }

  // Every new file is written and flushed before any is put in place, so that a full disk or a
  // failed write leaves all the old files as they were.
  const std::filesystem::path configHost = toHostPath(files.configPath);
  PreparedReplacement colour =
      prepareOrFail(files.colourPath, colourFileText(bulletin.rows), io.files);
  PreparedReplacement mono = prepareOrFail(files.monoPath, monoFileText(bulletin.rows), io.files);
  std::optional<PreparedReplacement> config;
  if (advance) config.emplace(prepareOrFail(configHost, configFileText(record), io.files));

  // Only a rename can fail now; the bulletins already renamed are put back then.
  commitOrFail(colour, files.colourPath);
  bool monoInPlace = false;
  try {
    commitOrFail(mono, files.monoPath);
    monoInPlace = true;
    if (config) commitOrFail(*config, configHost);
  } catch (const GlimberFailure&) {
    if (monoInPlace) restore(oldMono, io.files);
    restore(oldColour, io.files);
    throw;
  }
  io.out << printable("GLIMBER #" + formatMessageNumber(bulletin.number) + " written to " +
                      files.colourPath.string() + " and " + files.monoPath.filename().string() +
                      "; next #" + formatMessageNumber(record.nextMessage) +
                      (advance ? "" : " (unchanged)"))
         << "\n";
  return 0;
}

int showBulletin(const Command& command, GlimberIo& io) {
  const std::string installDir = findInstallDir();
  const ConfigRecord record = readGlimberConfig(installDir + "GLIMBER.CFG");
  const Bulletin bulletin =
      frameMessage(glimberFiles(installDir, record), record, command.message, io.seed);
  if (record.retrievalMode != 0 && !command.message) {
    // Standard error, so that a pipe into less still gets only the bulletin.
    io.err << "glimber: random retrieval draws tonight's message at run time; this is #"
           << formatMessageNumber(bulletin.number) << ", one it could draw\n";
  }
  io.out << colourText(
      bulletin.rows, [](std::string_view bytes) { return cp437ToUtf8(bytes); }, "\n");
  return 0;
}

int check(GlimberIo& io) {
  std::vector<std::string> problems = checkInstallation(findInstallDir());
  for (const std::string& problem : problems) io.out << printable(problem) << "\n";
  if (problems.empty()) io.out << "ready for tonight's run\n";
  return problems.empty() ? 0 : 1;
}

}  // namespace

int runGlimber(const std::vector<std::string>& args, GlimberIo& io) {
  Command command;
  try {
    command = parseCommand(args);
  } catch (const UsageError&) {
    io.err << kUsage;
    return 2;
  }
  try {
    switch (command.mode) {
      case Mode::Help:
        io.out << kUsage << "\n" << kHelp;
        return 0;
      case Mode::Version:
        io.out << "glimber 5.02\n";
        return 0;
      case Mode::Check:
        return check(io);
      case Mode::Show:
        return showBulletin(command, io);
      case Mode::Tonight:
      case Mode::Message:
        return writeBulletin(command, io);
    }
  } catch (const GlimberFailure& failure) {
    io.err << "glimber: " << printable(failure.what()) << "\n";
  } catch (const RunTimeError& error) {
    io.err << "glimber: " << describeError(error.code()) << "\n";
  } catch (const std::exception& error) {
    io.err << "glimber: " << printable(error.what()) << "\n";
  }
  return 1;
}

}  // namespace glim
