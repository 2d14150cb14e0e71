#include "store/store_commands.h"

#include <iostream>
#include <memory>

#include "base/run_time_error.h"
#include "config/config_record.h"
#include "files/host_path.h"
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

using Texts = std::vector<std::unique_ptr<IncomingText>>;

// Reads and checks the texts; false (with the report printed) when one was refused.
bool readAll(const std::vector<TextSource>& sources, InputShape shape, InputEncoding encoding,
             Texts& texts, GlimberIo& io) {
  std::vector<std::string> report;
  bool ok = true;
  for (const TextSource& source : sources) {
    texts.push_back(std::make_unique<IncomingText>(scratchDirectory(io.environment)));
    ok = texts.back()->read(source, shape, encoding, report) && ok;
  }
  printReport(io, report);
  return ok;
}

int addTexts(Texts& texts, bool replace, GlimberIo& io) {
  int added = 0;
  for (const auto& text : texts) added += text->count();
  if (added > kMaxMessages) {
    return storeFailure(io, "the texts hold " + std::to_string(added) + " messages, more than " +
                                std::to_string(kMaxMessages) + ": nothing was written");
  }
  const MessageLines lines = [&](MessageSink& sink) {
    for (const auto& text : texts) text->send(sink);
  };
  StoreChange change;
  change.write = [&](const std::filesystem::path& database, FileOps& ops) {
    return replace ? replaceMessages(database, lines, ops) : appendMessages(database, lines, ops);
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
    Texts texts;
    if (!readAll({source}, InputShape::OneMessage, encoding, texts, io)) return 1;
    return addTexts(texts, false, io);
  });
}

int runImport(const std::vector<std::string>& files, bool replace, InputEncoding encoding,
              GlimberIo& io) {
  return reportingFailures(io, [&] {
    readInstallationToChange(io.environment, replace ? std::nullopt : std::optional<int>(1));
    std::vector<TextSource> sources;
    for (const std::string& file : files) {
      sources.push_back({file, std::filesystem::path(file), nullptr});
    }
    Texts texts;
    if (!readAll(sources, InputShape::Messages, encoding, texts, io)) return 1;
    int added = 0;
    for (const auto& text : texts) added += text->count();
    if (added == 0) return storeFailure(io, "the texts hold no message: nothing was written");
    return addTexts(texts, replace, io);
  });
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
