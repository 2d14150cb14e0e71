/*
 * Carries out the commands that list, add, import, export and remove messages of an installation's
 * database. Each command runs inside guarded, which turns failures into one line on the error
 * stream and exit status 1, and starts with readInstallation, so a bad installation stops it
 * before other work. The reading commands go through the database with readMessageLines. The
 * writing ones pack their work into a StoreChange, one callback that writes the database and one
 * that picks the next message, and hand it to changeDatabase. Its result supplies the numbers they
 * report.
 */
#include "generator/store_commands.h"

#include <unistd.h>

#include <iostream>
#include <memory>

#include "base/cp437.h"
#include "base/run_time_error.h"
#include "config/config_record.h"
#include "config/host_path.h"
#include "config/message_database.h"
#include "config/message_store.h"
#include "generator/glimber_files.h"
#include "generator/message_input.h"
#include "generator/report_line.h"
#include "generator/store_transaction.h"

namespace glim {
namespace {

// The number label and the first body line of --list fit this.
constexpr std::size_t kListWidth = 80;

// Returns 1 so that a caller can print the problem and give the exit status in one return
// statement.
int fail(GlimberIo& io, const std::string& problem) {
  io.err << "glimber: " << printableReport(problem) << "\n";
  return 1;
}

void printReport(GlimberIo& io, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) io.err << line << "\n";
}

// The record and paths of the installation as it stands, read without the lock: for the
// commands that only read, and to fail early before a person types a message.
struct Installation {
  ConfigRecord record;
  GlimberFiles files;
};

Installation readInstallation() {
  const std::string installDir = findInstallDir();
  Installation installation;
  try {
    installation.record = readGlimberConfig(installDir + "GLIMBER.CFG");
  } catch (const GlimberFailure& failure) {
    std::error_code ec;
    // The hint to use --init is added only when the file is surely absent. If it exists, or the
    // look itself fails (ec is set), the first exception goes on unchanged.
    const bool missing = !std::filesystem::exists(toHostPath(installDir + "GLIMBER.CFG"), ec);
    if (!missing || ec) throw;
    throw GlimberFailure(std::string(failure.what()) +
                         ", or make a new installation with glimber --init");
  }
  installation.files = glimberFiles(installDir, installation.record);
  return installation;
}

// nextMessage when the messages it counts stay where they are.
std::int16_t keptNext(const ConfigRecord& old, int count) {
  // With a count of 5, a next message of 5 stays, while 0 or 6 falls back to 1.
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
    texts.push_back(std::make_unique<IncomingText>());
    // read stands left of && so that it runs even after an earlier text was refused: one report
    // then covers all the sources.
    ok = texts.back()->read(source, shape, encoding, report) && ok;
  }
  printReport(io, report);
  return ok;
}

// Expects texts that readAll accepted. The limit is checked before changeDatabase is called, so
// too large an input leaves the database alone.
int addTexts(Texts& texts, bool replace, GlimberIo& io) {
  int added = 0;
  for (const auto& text : texts) added += text->count();
  if (added > kMaxMessages) {
    return fail(io, "the texts hold " + std::to_string(added) + " messages, more than " +
                        std::to_string(kMaxMessages) + ": nothing was written");
  }
  // Holds the texts by reference and sends them in source order when the write callback passes it
  // on, so they must outlive changeDatabase.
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
  // The new messages are the last ones in the database: with 3 added and 12 held afterwards, they
  // are 10 to 12. After a replacement the count equals added, so first is 1.
  const int first = last - added + 1;
  io.out << (added == 1 ? "added message " + formatMessageNumber(first)
                        : "added messages " + formatMessageNumber(first) + " to " +
                              formatMessageNumber(last))
         << "; the database holds " << messagesText(last) << ", the next is #"
         << formatMessageNumber(result.after.nextMessage) << "\n";
  return 0;
}

// Runs a command's body and passes on its status. std::exception is caught last, so that it cannot
// take a more specific type before that type's own handler.
template <class Work>
int guarded(GlimberIo& io, Work work) {
  try {
    return work();
  } catch (const GlimberFailure& failure) {
    return fail(io, failure.what());
  } catch (const StoreRefusal& refusal) {
    return fail(io, refusal.what());
  } catch (const RunTimeError& error) {
    return fail(io, describeError(error.code()));
  } catch (const std::exception& error) {
    return fail(io, error.what());
  }
}

// A database byte for --export: 0x80-0xFF as its glyph, control bytes as they stand, unless
// they would reach a terminal.
void appendExported(std::string& out, std::string_view line, bool glyphsForControls) {
  for (unsigned char byte : line) {
    if (byte >= 0x80 || (glyphsForControls && (byte < 0x20 || byte == 0x7F))) {
      out += cp437GlyphUtf8(byte);
    } else {
      out += static_cast<char>(byte);
    }
  }
}

// The descriptor says something about io.out only when that is std::cout itself; a caller may have
// put another stream there.
bool toTerminal(const GlimberIo& io) { return &io.out == &std::cout && ::isatty(STDOUT_FILENO); }

}  // namespace

int runList(GlimberIo& io, bool colour) {
  return guarded(io, [&] {
    const Installation installation = readInstallation();
    std::string shown;
    // Zero means none is waiting, so lines ahead of the first separator are passed over.
    int pending = 0;  // a message whose first body line has not come yet
    auto print = [&](int number, std::string_view firstLine) {
      const std::string label = formatMessageNumber(number);
      std::string line = colour ? "\x1b[1;36m" + label + "\x1b[0m" : label;
      // Columns are counted apart from the string's size, because colour codes and UTF-8 glyphs
      // take more bytes than places on the screen. A label of 4 characters leaves 80 - 4 - 2 = 74
      // for the text.
      std::size_t columns = label.size() + 2;
      line += "  ";
      for (unsigned char byte : firstLine) {
        if (columns == kListWidth) break;
        line += cp437GlyphUtf8(byte);
        ++columns;
      }
      io.out << line << "\n";
    };
    readMessageLines(installation.files.databaseHostPath,
                     [&](int message, std::string_view line, bool separator) {
                       if (separator) {
                         // Two separators in a row: the earlier message has no body, so its label
                         // is printed alone.
                         if (pending) print(pending, {});
                         pending = message;
                       } else if (pending) {
                         print(pending, line);
                         pending = 0;
                       }
                     });
    // The last message has no separator after it to print it when its body is empty.
    if (pending) print(pending, {});
    return 0;
  });
}

int runAdd(const std::optional<std::string>& file, InputEncoding encoding, GlimberIo& io) {
  return guarded(io, [&] {
    readInstallation();
    TextSource source;
    if (file) {
      source = {*file, std::filesystem::path(*file), nullptr};
    } else {
      source = {"standard input", std::nullopt, io.in};
    }
    Texts texts;
    if (!readAll({source}, InputShape::OneMessage, encoding, texts, io)) return 1;
    return addTexts(texts, false, io);
  });
}

int runImport(const std::vector<std::string>& files, bool replace, InputEncoding encoding,
              GlimberIo& io) {
  return guarded(io, [&] {
    readInstallation();
    std::vector<TextSource> sources;
    for (const std::string& file : files) {
      sources.push_back({file, std::filesystem::path(file), nullptr});
    }
    Texts texts;
    if (!readAll(sources, InputShape::Messages, encoding, texts, io)) return 1;
    int added = 0;
    for (const auto& text : texts) added += text->count();
    // Checked before addTexts, since replacing with no messages would empty the database.
    if (added == 0) return fail(io, "the texts hold no message: nothing was written");
    return addTexts(texts, replace, io);
  });
}

int runExport(GlimberIo& io) {
  return guarded(io, [&] {
    const Installation installation = readInstallation();
    const bool glyphs = toTerminal(io);
    int linesAhead = 0;
    std::string text;
    readMessageLines(installation.files.databaseHostPath,
                     [&](int message, std::string_view line, bool separator) {
                       if (message == 0) {
                         ++linesAhead;
                         return;
                       }
                       if (separator) {
                         // The separator is written anew from the message's number, not copied
                         // from the line.
                         text = "@@" + formatMessageNumber(message);
                       } else {
                         text.clear();
                         appendExported(text, line, glyphs);
                       }
                       text += '\n';
                       io.out << text;
                     });
    // Flushing first brings out a failure of buffered output, such as a full disk, in time for the
    // check below.
    io.out.flush();
    if (!io.out) return fail(io, "cannot write the messages to standard output");
    if (linesAhead > 0) {
      io.err << "glimber: " << linesAhead << (linesAhead == 1 ? " line" : " lines")
             << " ahead of the first separator belong to no message and were left out\n";
    }
    if (glyphs) {
      io.err << "glimber: standard output is a terminal, so control bytes show as their glyphs; "
                "redirect it to a file for the exact text\n";
    }
    return 0;
  });
}

int runRemove(int number, GlimberIo& io) {
  return guarded(io, [&] {
    readInstallation();
    StoreChange change;
    change.write = [&](const std::filesystem::path& database, FileOps& ops) {
      return removeMessage(database, number, ops);
    };
    // Keeps the next message the same one although later numbers move down; count is taken after
    // the removal. Removing 3 of 5 leaves 4: a next of 5 becomes 4, 2 stays, and 3 stays as the
    // number of the message that followed. Removing 5 when it was next gives 1, as does a next
    // outside 1 to 5.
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
