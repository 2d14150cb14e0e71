// --list and --export: the database read out, for a person or for an editor.
#include <unistd.h>

#include <iostream>

#include "base/cp437.h"
#include "messages/message_database.h"
#include "messages/message_store.h"
#include "store/run_refusals.h"
#include "store/store_commands.h"
#include "store/store_support.h"

namespace glim {
namespace {

// The number label and the first body line of --list fit this.
constexpr std::size_t kListWidth = 80;

// A database byte for --export: 0x80-0xFF as its glyph, control bytes as they stand, unless
// they would reach a terminal.
void appendExported(std::string& out, std::string_view line, bool glyphsForControls) {
  // The byte must be unsigned: as a signed char, 0x82 would be negative and miss the 0x80 test.
  for (unsigned char byte : line) {
    if (byte >= 0x80 || (glyphsForControls && (byte < 0x20 || byte == 0x7F))) {
      out += cp437GlyphUtf8(byte);
    } else {
      out += static_cast<char>(byte);
    }
  }
}

void readDatabase(const Installation& installation, const LineVisitor& visit) {
  try {
    readMessageLines(installation.files.databaseHostPath, visit);
  } catch (const RunTimeError& error) {
    // The try covers the visitor too, so a RunTimeError raised inside it becomes the same failure.
    throw GlimberFailure(unreadableDatabase(installation.files, error.code()));
  }
}

// Both tests are needed: io.out may be another stream while the process's standard output is a
// terminal.
bool toTerminal(const GlimberIo& io) { return &io.out == &std::cout && ::isatty(STDOUT_FILENO); }

}  // namespace

std::string exportedLine(std::string_view line) {
  std::string text;
  appendExported(text, line, false);
  return text;
}

std::string exportedMessage(const std::string& body) {
  std::string text;
  // Each turn takes the bytes up to the next CR LF and steps over both, so "A\r\n\r\n" gives
  // "A\n\n". Bytes after the last CR LF are not taken.
  for (std::size_t at = 0, end; (end = body.find("\r\n", at)) != std::string::npos; at = end + 2) {
    text += exportedLine(std::string_view(body).substr(at, end - at));
    text += '\n';
  }
  return text;
}

int runList(GlimberIo& io, bool colour) {
  return reportingFailures(io, [&] {
    const Installation installation = readInstallation(io.environment);
    int pending = 0;  // a message whose first body line has not come yet
    auto print = [&](int number, std::string_view firstLine) {
      const std::string label = formatMessageNumber(number);
      std::string line = colour ? "\x1b[1;36m" + label + "\x1b[0m" : label;
      // Counts screen columns, not bytes: the colour codes take none and a glyph of several UTF-8
      // bytes takes one. A three-character label leaves 80 - 5 = 75 for the text.
      std::size_t columns = label.size() + 2;
      line += "  ";
      for (unsigned char byte : firstLine) {
        if (columns == kListWidth) break;
        line += cp437GlyphUtf8(byte);
        ++columns;
      }
      io.out << line << "\n";
    };
    readDatabase(installation, [&](int message, std::string_view line, bool separator) {
      if (separator) {
        // Two separators in a row mean that the earlier message has no body, so its label is
        // printed alone.
        if (pending) print(pending, {});
        pending = message;
      } else if (pending) {
        print(pending, line);
        pending = 0;
      }
    });
    // No separator follows the last message, so one without a body is still pending here.
    if (pending) print(pending, {});
    return 0;
  });
}

int runExport(GlimberIo& io) {
  return reportingFailures(io, [&] {
    const Installation installation = readInstallation(io.environment);
    const bool glyphs = toTerminal(io);
    int linesAhead = 0;
    std::string text;
    readDatabase(installation, [&](int message, std::string_view line, bool separator) {
      if (message == 0) {
        ++linesAhead;
        return;
      }
      if (separator) {
        // The separator is built again from the message's number rather than copied from the line.
        text = "@@" + formatMessageNumber(message);
      } else {
        text.clear();
        appendExported(text, line, glyphs);
      }
      text += '\n';
      io.out << text;
    });
    // The flush must precede the test, or a write that fails only when the buffer is emptied would
    // pass unnoticed. The remarks below come only after the whole text is out.
    io.out.flush();
    if (!io.out) return storeFailure(io, "cannot write the messages to standard output");
    if (linesAhead > 0) {
      reportLine(io, std::to_string(linesAhead) + (linesAhead == 1 ? " line" : " lines") +
                         " ahead of the first separator belong to no message and were left out");
    }
    if (glyphs) {
      reportLine(
          io,
          "standard output is a terminal, so control bytes show as their glyphs; redirect it "
          "to a file for the exact text");
    }
    return 0;
  });
}

}  // namespace glim
