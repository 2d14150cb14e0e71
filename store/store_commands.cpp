#include "store/store_commands.h"

#include <iostream>
#include <memory>
#include <random>

#include "base/charset.h"
#include "base/run_time_error.h"
#include "config/config_record.h"
#include "files/host_path.h"
#include "files/replace_file.h"
#include "files/temp_file.h"
#include "messages/message_database.h"
#include "messages/message_store.h"
#include "store/glimber_files.h"
#include "store/message_input.h"
#include "store/store_support.h"
#include "store/store_transaction.h"

namespace glim {
namespace {

void printReport(GlimberIo& io, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) io.err << line << "\n";
}

// nextMessage when the messages it counts stay where they are.
std::int16_t keptNext(const ConfigRecord& old, int count) {
  return old.nextMessage >= 1 && old.nextMessage <= count ? old.nextMessage : std::int16_t{1};
}

std::string messagesText(int count) {
  return std::to_string(count) + (count == 1 ? " message" : " messages");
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
std::unique_ptr<TempFile> stageFor(const GlimberFiles& files) {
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
  change.nextMessage = [&](const ConfigRecord& old, int count) {
    return replace ? std::int16_t{1} : keptNext(old, count);
  };
  const StoreResult result = changeDatabase(change, io);
  const int last = result.after.messageCount;
  const int first = last - added + 1;
  io.out << (added == 1 ? "added message " + formatMessageNumber(first)
                        : "added messages " + formatMessageNumber(first) + " to " +
                              formatMessageNumber(last))
         << "; the database holds " << messagesText(last) << ", the next is #"
         << formatMessageNumber(result.after.nextMessage) << "\n";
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
    readInstallationToChange(io.environment, 1);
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
    const Installation installation = readInstallationToChange(
        io.environment, choices.replace ? std::nullopt : std::optional<int>(1));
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
    // Replacing the database, the messages are written once, as its new bytes, beside it.
    std::unique_ptr<TempFile> stage;
    if (choices.replace && !choices.sample) stage = stageFor(installation.files);
    IncomingMessages incoming(reading, stage ? &stage->descriptor() : nullptr,
                              stage ? stage->target().parent_path().string() : std::string());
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
      io.out << "imported " << messagesText(added) << ", left out " << incoming.leftOut() << "\n";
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
    readInstallationToChange(io.environment, 0);
    StoreChange change;
    change.write = [&](const std::filesystem::path& database, FileOps& ops) {
      PreparedDatabase removed = removeMessage(database, number, ops);
      // An empty database would stop tonight's run with advice that does not help.
      if (removed.messageCount() == 0) {
        throw GlimberFailure("message " + formatMessageNumber(number) +
                             " is the only one, and tonight's run needs a message: add another "
                             "first");
      }
      return removed;
    };
    change.nextMessage = [&](const ConfigRecord& old, int count) -> std::int16_t {
      const int next = old.nextMessage;
      if (next < 1 || next > count + 1) return 1;
      if (next > number) return static_cast<std::int16_t>(next - 1);
      if (next < number) return static_cast<std::int16_t>(next);
      return static_cast<std::int16_t>(number > count ? 1 : number);  // the one after
    };
    const StoreResult result = changeDatabase(change, io);
    io.out << "removed message " << formatMessageNumber(number) << "; the database holds "
           << messagesText(result.after.messageCount) << ", the next is #"
           << formatMessageNumber(result.after.nextMessage) << "\n";
    return 0;
  });
}

}  // namespace glim
