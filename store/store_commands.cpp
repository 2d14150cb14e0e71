/*
 * Carries out adding, importing and removing messages, from the incoming text to the line that
 * reports the result. Each command first reads the installation; add and import then read all
 * their texts before the database is touched, and meet in one shared function. The change itself
 * is handed to changeDatabase as a StoreChange of three callbacks: one prepares the new database,
 * one works out the new count or refuses, one picks the new nextMessage. The callbacks refuse by
 * throwing, while refused input returns 1 directly.
 */
#include "store/store_commands.h"

#include <iostream>
#include <memory>

#include "base/printable.h"
#include "base/run_time_error.h"
#include "bulletin/frame.h"
#include "config/config_record.h"
#include "files/host_path.h"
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
  // A dry run leaves io.change alone, since nothing was changed.
  if (io.dryRun) {
    io.out << printable(would) << "\n";
    return;
  }
  // Set before the output is written, so that the record is there even if the write fails.
  io.change = done;
  io.out << printable(done) << "\n";
}

// nextMessage when the messages it counts stay where they are.
std::int16_t keptNext(const ConfigRecord& old, int count) {
  // A nextMessage outside 1 to count falls back to 1: with a count of 5, 5 stays, while 0 and 6
  // become 1.
  return old.nextMessage >= 1 && old.nextMessage <= count ? old.nextMessage : std::int16_t{1};
}

std::string onlyOneText(int number) {
  return "message " + formatMessageNumber(number) +
         " is the only one, and tonight's run needs a message: add another first";
}

using Texts = std::vector<std::unique_ptr<IncomingText>>;

// Reads and checks the texts; false (with the report printed) when one was refused.
bool readAll(const std::vector<TextSource>& sources, InputShape shape, InputEncoding encoding,
             Texts& texts, GlimberIo& io) {
  std::vector<std::string> report;
  bool ok = true;
  for (const TextSource& source : sources) {
    texts.push_back(std::make_unique<IncomingText>(scratchDirectory(io.environment)));
    // read() stands to the left of && so that it runs for every source: after one refusal the
    // others are still read, and their problems land in the same report.
    ok = texts.back()->read(source, shape, encoding, report) && ok;
  }
  printReport(io, report);
  return ok;
}

// Shared end of add and import. The callbacks hold references to locals of this function, so they
// are good only until it returns; changeDatabase is called while those locals still live.
int addTexts(Texts& texts, bool replace, GlimberIo& io) {
  int added = 0;
  for (const auto& text : texts) added += text->count();
  // Checks the new texts by themselves, before the database is looked at; exactly kMaxMessages is
  // allowed. Appending checks the sum with the existing messages again in the count callback.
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
  change.count = [&](const DatabaseSurvey& survey) {
    // Replacing returns before the numbering check, as none of the old messages stay; appending
    // needs the old numbers in order, because the new ones carry on from them.
    if (replace) return added;
    if (!survey.numbered) {
      throw StoreRefusal(StoreRefusal::Kind::NotNumbered, survey.firstMisnumbered, "not numbered");
    }
    if (survey.count + added > kMaxMessages) {
      throw StoreRefusal(StoreRefusal::Kind::TooManyMessages, survey.count + added, "too many");
    }
    return survey.count + added;
  };
  change.nextMessage = [&](const ConfigRecord& old, int count) {
    // After a replacement the old position means nothing, so the new messages start from 1.
    return replace ? std::int16_t{1} : keptNext(old, count);
  };
  const StoreResult result = changeDatabase(change, io);
  const int last = result.after.messageCount;
  // The added messages are the last ones: with 13 messages after adding 3, the first new one is
  // 11. After a replacement, last equals added and first is 1.
  const int first = last - added + 1;
  int number = first;
  for (const auto& text : texts) {
    warnTallMessages(*text, number, result.after, io);
    // Moves on by the size of each text, so that warnings carry database numbers: if the first
    // text holds 2 messages from 11, the second starts at 13.
    number += text->count();
  }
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

int runAdd(const std::optional<std::string>& file, InputEncoding encoding, GlimberIo& io) {
  return reportingFailures(io, [&] {
    // Comes ahead of the input, so that a failure thrown here ends the command before the operator
    // has typed a message.
    readInstallationWithRoom(io.environment);
    TextSource source;
    if (file) {
      source = {*file, std::filesystem::path(*file), nullptr};
    } else {
      source = {"standard input", std::nullopt, io.in};
    }
    // The prompt goes to io.err to keep it out of the report on io.out, and is flushed because the
    // read that follows waits for the operator.
    if (!file && io.inIsTerminal) io.err << "Type the message; end it with Ctrl-D\n" << std::flush;
    Texts texts;
    if (!readAll({source}, InputShape::OneMessage, encoding, texts, io)) return 1;
    return addTexts(texts, false, io);
  });
}

int runImport(const std::vector<std::string>& files, bool replace, InputEncoding encoding,
              GlimberIo& io) {
  return reportingFailures(io, [&] {
    if (replace) {
      // Appending asks for room; replacing does not, as its messages take the place of the old
      // ones. Their number is still held to kMaxMessages in addTexts.
      readInstallationWithoutClashes(io.environment);
    } else {
      readInstallationWithRoom(io.environment);
    }
    std::vector<TextSource> sources;
    for (const std::string& file : files) {
      sources.push_back({file, std::filesystem::path(file), nullptr});
    }
    Texts texts;
    if (!readAll(sources, InputShape::Messages, encoding, texts, io)) return 1;
    int added = 0;
    for (const auto& text : texts) added += text->count();
    // Stops both modes here, so that a replacement never leaves the database empty because the
    // files held no messages.
    if (added == 0) return storeFailure(io, "the texts hold no message: nothing was written");
    return addTexts(texts, replace, io);
  });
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
    // The order of the checks decides which refusal is given: numbering first, since a number
    // picks out a message only when they are in order, then the range, then the last message.
    // Asking for message 2 of 1 is thus told that it does not exist, not that it is the only one.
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
    // Here count is the number left, so count + 1 messages were there before. With 5 messages and
    // number 3 removed, a nextMessage of 4 becomes 3, to follow its message down, and 2 stays 2.
    change.nextMessage = [&](const ConfigRecord& old, int count) -> std::int16_t {
      const int next = old.nextMessage;
      if (next < 1 || next > count + 1) return 1;
      if (next > number) return static_cast<std::int16_t>(next - 1);
      if (next < number) return static_cast<std::int16_t>(next);
      // The removed message was itself next, and its follower now has its number. If it was the
      // last, as with 5 of 5, there is no follower and the round starts again at 1.
      return static_cast<std::int16_t>(number > count ? 1 : number);  // the one after
    };
    const StoreResult result = changeDatabase(change, io);
    // Begins with a space because it is joined to either "removed" or "would remove".
    const std::string what = " message " + formatMessageNumber(number) + ": " +
                             std::to_string(result.after.messageCount) + " left";
    const std::string next = formatMessageNumber(result.after.nextMessage);
    report(io, "removed" + what + "; the next is #" + next + backupNote(result.backupCopied),
           "would remove" + what + "; the next would be #" + next);
    return 0;
  });
}

}  // namespace glim
