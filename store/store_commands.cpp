#include "store/store_commands.h"

#include <iostream>
#include <memory>
#include <random>

#include "base/charset.h"
#include "base/printable.h"
#include "base/run_time_error.h"
#include "bulletin/frame.h"
#include "config/config_record.h"
#include "files/host_path.h"
#include "files/replace_file.h"
#include "files/temp_file.h"
#include "files/text_file.h"
#include "messages/message_database.h"
#include "messages/message_store.h"
#include "store/installation_files.h"
#include "store/message_input.h"
#include "store/run_refusals.h"
#include "store/store_support.h"
#include "store/store_transaction.h"

namespace glim {
namespace {

void printReport(GlimberIo& io, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) reportLine(io, line);
}

// The report line of a change: what it did, or with --dry-run what it would do; a change made
// is also kept in io.change, for when standard output then fails.
void report(GlimberIo& io, const std::string& done, const std::string& would) {
  if (io.dryRun) {
    io.out << printable(would) << "\n";
    return;
  }
  io.change = done;
  io.out << printable(done) << "\n";
}

// nextMessage when the messages it counts stay where they are.
std::int16_t keptNext(const ConfigRecord& old, int count) {
  return old.nextMessage >= 1 && old.nextMessage <= count ? old.nextMessage : std::int16_t{1};
}

std::string onlyOneText(int number) {
  return "message " + formatMessageNumber(number) +
         " is the only one, and tonight's run needs a message: add another first";
}

// Reads and checks the texts; false (with the report printed) when one was refused.
bool readAll(const std::vector<TextSource>& sources, IncomingMessages& incoming, GlimberIo& io) {
  std::vector<std::string> report;
  bool ok = true;
  for (const TextSource& source : sources) ok = incoming.read(source, report) && ok;
  printReport(io, report);
  return ok;
}

std::string allTooManyText(int held, int added) {
  std::string text = "the database holds " + messagesText(held) + " and the texts " +
                     std::to_string(added) + ": that makes " + std::to_string(held + added) +
                     ", more than " + std::to_string(kMaxMessages) + " in all: nothing was written";
  if (held < kMaxMessages) {
    const int room = kMaxMessages - held;
    text += "; --sample=" + std::to_string(room) + " takes " + std::to_string(room) +
            " of them at random";
  }
  return text;
}

// The stage of an import that replaces the database: its final bytes, written once beside it
// while the texts are read. None where it cannot be made there; the messages then wait in
// TMPDIR and are copied under the lock.
std::unique_ptr<TempFile> stageFor(const InstallationFiles& files) {
  try {
    return std::make_unique<TempFile>(followLinks(files.databaseHostPath), TempFile::Stage{});
  } catch (const RunTimeError&) {
    return nullptr;
  }
}

// Whether the stage still is where it was made, for the database as it is found under the lock.
bool stageServes(const TempFile& stage, const std::filesystem::path& database) {
  try {
    return followLinks(database) == stage.target() && stage.stillNamed();
  } catch (const RunTimeError&) {
    return false;
  }
}

int addTexts(const IncomingMessages& incoming, bool replace, GlimberIo& io,
             std::unique_ptr<TempFile> stage = nullptr) {
  const int added = incoming.count();
  if (added > kMaxMessages) {
    return storeFailure(io, tooManyMessagesText("the texts hold", added));
  }
  const MessageLines lines = [&](MessageSink& sink) { incoming.send(sink); };
  StoreChange change;
  change.write = [&](const std::filesystem::path& database, FileOps& ops) {
    if (replace && stage && incoming.holdsFinalDatabase() && stageServes(*stage, database)) {
      return PreparedDatabase::adopt(std::move(stage), added, ops);
    }
    if (replace) return replaceMessages(database, lines, ops);
    try {
      return appendMessages(database, lines, ops);
    } catch (const StoreRefusal& refusal) {
      if (refusal.kind() != StoreRefusal::Kind::TooManyMessages) throw;
      throw GlimberFailure(allTooManyText(refusal.number(), added));
    }
  };
  change.count = [&](const DatabaseSurvey& survey) {
    if (replace) return added;
    if (!survey.numbered) {
      throw StoreRefusal(StoreRefusal::Kind::NotNumbered, survey.firstMisnumbered, "not numbered");
    }
    if (survey.count + added > kMaxMessages) {
      throw GlimberFailure(allTooManyText(survey.count, added));
    }
    return survey.count + added;
  };
  change.nextMessage = [&](const ConfigRecord& old, int count) {
    return replace ? std::int16_t{1} : keptNext(old, count);
  };
  const StoreResult result = changeDatabase(change, io);
  const int last = result.after.messageCount;
  const int first = last - added + 1;
  warnTallMessages(incoming, first, result.after, io);
  const std::string next = formatMessageNumber(result.after.nextMessage);
  const std::string note = backupNote(result.backupCopied);
  if (replace) {
    const std::string counts =
        messagesText(result.before.messageCount) + " with " + std::to_string(last);
    report(io, "replaced " + counts + " (glimber --undo puts them back)" + note,
           "would replace " + counts);
    return 0;
  }
  const std::string numbers =
      added == 1 ? "message " + formatMessageNumber(first)
                 : "messages " + formatMessageNumber(first) + " to " + formatMessageNumber(last);
  report(io,
         "added " + numbers + "; the database holds " + messagesText(last) + ", the next is #" +
             next + note,
         "would add " + numbers + "; the database would hold " + messagesText(last) +
             ", the next would be #" + next);
  return 0;
}

}  // namespace

std::optional<InputEncoding> inputEncodingNamed(const std::string& name) {
  std::string folded;
  for (const char c : name) folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (folded == "utf-8" || folded == "utf8") return InputEncoding(InputEncoding::Utf8);
  if (folded == "cp437" || folded == "ibm437" || folded == "437") {
    return InputEncoding(InputEncoding::Cp437);
  }
  if (!CharsetToUtf8::known(name)) return std::nullopt;
  InputEncoding named(InputEncoding::Named);
  named.charset = name;
  return named;
}

int runAdd(const std::optional<std::string>& file, InputEncoding encoding, GlimberIo& io) {
  return reportingFailures(io, [&] {
    readInstallationWithRoom(io.environment);
    TextSource source;
    if (file) {
      source = {*file, std::filesystem::path(*file), nullptr};
    } else {
      source = {"standard input", std::nullopt, io.in};
    }
    if (!file && io.inIsTerminal) io.err << "Type the message; end it with Ctrl-D\n" << std::flush;
    ReadChoices choices;
    choices.shape = InputShape::OneMessage;
    choices.encoding = encoding;
    choices.scratchDirectory = scratchDirectory(io.environment);
    IncomingMessages incoming(choices);
    if (!readAll({source}, incoming, io)) return 1;
    return addTexts(incoming, false, io);
  });
}

int runImport(const std::vector<std::string>& files, const ImportChoices& choices, GlimberIo& io) {
  return reportingFailures(io, [&] {
    const Installation installation = choices.replace
                                          ? readInstallationWithoutClashes(io.environment)
                                          : readInstallationWithRoom(io.environment);
    std::vector<TextSource> sources;
    for (const std::string& file : files) {
      if (file == "-") {
        sources.push_back({"standard input", std::nullopt, io.in});
      } else {
        sources.push_back({file, std::filesystem::path(file), nullptr});
      }
    }
    ReadChoices reading;
    reading.encoding = choices.encoding;
    reading.scratchDirectory = scratchDirectory(io.environment);
    reading.skipRefused = choices.skipRefused;
    reading.sample = choices.sample;
    reading.seed = choices.seed ? *choices.seed : std::random_device()();
    // Replacing the database, the messages are written once, as its new bytes, beside it; a dry
    // run stages nothing in the installation.
    std::unique_ptr<TempFile> stage;
    if (choices.replace && !choices.sample && !io.dryRun) stage = stageFor(installation.files);
    IncomingMessages incoming(reading, stage.get());
    if (!readAll(sources, incoming, io)) return 1;
    const int added = incoming.count();
    if (added == 0) {
      if (choices.skipRefused) {
        return storeFailure(io, "imported 0 messages, left out " +
                                    std::to_string(incoming.leftOut()) + ": nothing was written");
      }
      return storeFailure(io, "the texts hold no message: nothing was written");
    }
    const int status = addTexts(incoming, choices.replace, io, std::move(stage));
    if (status == 0 && choices.skipRefused) {
      io.out << (io.dryRun ? "would import " : "imported ") << messagesText(added) << ", left out "
             << incoming.leftOut() << "\n";
    }
    return status;
  });
}

int runImport(const std::vector<std::string>& files, bool replace, InputEncoding encoding,
              GlimberIo& io) {
  ImportChoices choices;
  choices.replace = replace;
  choices.encoding = encoding;
  return runImport(files, choices, io);
}

int runRemove(int number, GlimberIo& io) {
  return reportingFailures(io, [&] {
    readNumberedInstallation(io.environment);
    StoreChange change;
    change.write = [&](const std::filesystem::path& database, FileOps& ops) {
      PreparedDatabase removed = removeMessage(database, number, ops);
      // An empty database would stop tonight's run with advice that does not help.
      if (removed.messageCount() == 0) throw GlimberFailure(onlyOneText(number));
      return removed;
    };
    change.count = [&](const DatabaseSurvey& survey) {
      if (!survey.numbered) {
        throw StoreRefusal(StoreRefusal::Kind::NotNumbered, survey.firstMisnumbered,
                           "not numbered");
      }
      if (number > survey.count) {
        throw StoreRefusal(StoreRefusal::Kind::NoSuchMessage, survey.count,
                           "there is no message " + std::to_string(number));
      }
      if (survey.count == 1) throw GlimberFailure(onlyOneText(number));
      return survey.count - 1;
    };
    change.nextMessage = [&](const ConfigRecord& old, int count) -> std::int16_t {
      const int next = old.nextMessage;
      if (next < 1 || next > count + 1) return 1;
      if (next > number) return static_cast<std::int16_t>(next - 1);
      if (next < number) return static_cast<std::int16_t>(next);
      return static_cast<std::int16_t>(number > count ? 1 : number);  // the one after
    };
    const StoreResult result = changeDatabase(change, io);
    const std::string what = " message " + formatMessageNumber(number) + ": " +
                             std::to_string(result.after.messageCount) + " left";
    const std::string next = formatMessageNumber(result.after.nextMessage);
    report(io, "removed" + what + "; the next is #" + next + backupNote(result.backupCopied),
           "would remove" + what + "; the next would be #" + next);
    return 0;
  });
}

}  // namespace glim
