// Arbitrary bytes as the message database. Checked against a reference model written here from
// the file rules: locateMessage for several numbers, the preview's rows (a blank and the first
// 76 bytes of each line, whatever they hold: an escape sequence is cut like any other bytes),
// and command 9 in both
// orders (random with a fixed seed) run through the editor on a scripted console. After either
// order the database holds exactly the expected bytes: the lines ahead of the first separator
// line as they were, every message's body lines exactly once, fresh separators @@001, @@002, ...
// A database of more than 999 messages is left byte for byte as it was.
//
// Input: byte 0 picks the seed and, when >= 0xF0, a long first line that puts the rest across
// the reader's 64 KiB buffer edge; byte 1 picks a message number for locate and preview; the
// rest is the database.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/display_options.h"
#include "console/console.h"
#include "console/scripted_backend.h"
#include "editor/editor_state.h"
#include "editor/message_count.h"
#include "editor/preview.h"
#include "files/text_file.h"
#include "fuzz/scratch_files.h"
#include "messages/message_database.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fault(const char* what) { fuzzing::fault("fuzz_database", what); }

const std::string& scratchDir() { return fuzzing::scratchDir("glim_fuzz_db"); }

using fuzzing::readFile;
using fuzzing::writeFile;

// The lines of a file: CR LF, a lone CR or a lone LF ends a line, Ctrl-Z ends the file.
std::vector<std::string> referenceLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t end = bytes.find('\x1a');
  if (end != std::string_view::npos) bytes = bytes.substr(0, end);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    lines.emplace_back(bytes.substr(pos, end - pos));
    pos = end + 1;
    if (end < bytes.size() && bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  return lines;
}

bool separator(const std::string& line) {
  return line.size() >= 2 && line[0] == '@' && line[1] == '@';
}

// The last three characters read as a number, leading blanks skipped.
int carried(const std::string& line) {
  std::string tail = line.size() > 3 ? line.substr(line.size() - 3) : line;
  std::size_t i = tail.find_first_not_of(' ');
  int value = 0;
  for (; i < tail.size() && tail[i] >= '0' && tail[i] <= '9'; ++i)
    value = value * 10 + tail[i] - '0';
  return value;
}

// The index of the line read next after locating message k.
std::size_t referenceLocate(const std::vector<std::string>& lines, int k) {
  std::size_t next = 0;
  if (k <= 0) return next;
  auto skip = [&]() {
    std::string last;
    while (next < lines.size()) {
      last = lines[next++];
      if (separator(last)) break;
    }
    return last;
  };
  std::string current;
  for (int i = 0; i < k; ++i) current = skip();
  while (separator(current) && carried(current) < k) current = skip();
  return next;
}

std::vector<std::string> remainingLines(const std::string& path, int k) {
  glim::TextReader reader{fs::path(path)};
  glim::locateMessage(reader, k);
  std::vector<std::string> rest;
  while (!reader.atEnd()) rest.push_back(reader.readTextLine());
  return rest;
}

std::string withLineEnds(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A console on a script and an editor state on the files in the scratch directory.
struct Editor {
  glim::ScriptedBackend backend;
  glim::Console console{backend};
  glim::EditorState state{console};

  explicit Editor(std::int16_t nextMessage, std::int16_t count) {
    state.installDir = scratchDir() + "/";
    state.databasePath = scratchDir() + "/GLIMBER.DAT";
    state.workFilePath = scratchDir() + "/TEMP.DAT";
    state.record.databaseFile = "GLIMBER.DAT";
    state.record.nextMessage = nextMessage;
    state.record.messageCount = count;
    // No graphic lines, black background: the body rows follow the title row directly.
    state.options = glim::parseDisplayOptions("0030373740");
    console.setTextScreen();
  }
};

std::string rowBytes(const glim::Screen& screen, int row, int column, int length) {
  std::string bytes;
  for (int c = column; c < column + length; ++c) bytes += static_cast<char>(screen.cell(row, c).ch);
  return bytes;
}

// The preview of message k: the title names it and the body rows are the lines located, cut at
// the first one that holds "@@" anywhere.
void checkPreview(const std::vector<std::string>& lines, int k) {
  Editor editor(static_cast<std::int16_t>(k), 999);
  try {
    glim::previewCommand(editor.state);
    fault("the preview did not wait for a key");
  } catch (const glim::ScriptExhausted&) {
  }
  const glim::Screen& screen = editor.console.screen();
  std::vector<std::string> body;
  for (std::size_t i = referenceLocate(lines, k); i < lines.size(); ++i) {
    if (lines[i].find("@@") != std::string::npos) break;
    body.push_back(lines[i]);
  }
  if (body.size() + 2 > 25) return;  // the rows scrolled; the last screen holds only the end
  const std::string label = glim::formatMessageNumber(k);
  if (rowBytes(screen, 1, 28, 11 + static_cast<int>(label.size())) != "  GLIMBER #" + label)
    fault("preview title");
  for (std::size_t i = 0; i < body.size(); ++i) {
    // Every byte as its glyph, ESC too, cut at the width wherever the cut falls.
    std::string want = " " + body[i].substr(0, 76);
    want.resize(80, ' ');
    if (rowBytes(screen, static_cast<int>(i) + 2, 1, 80) != want) fault("preview body row");
  }
  if (rowBytes(screen, static_cast<int>(body.size()) + 2, 11, 7) != "[Q]uit,") {
    for (int r = 1; r <= 25; ++r)
      std::fprintf(stderr, "%2d|%s|\n", r, rowBytes(screen, r, 1, 80).c_str());
    fault("preview help row");
  }
}

// Command 9 through the editor; returns the record's count, or -1 when it was refused.
int runCommand9(bool random, std::uint32_t seed) {
  Editor editor(5, 0);
  editor.state.randomSeed = seed;
  editor.backend.pressKeys(random ? "y" : "n");
  editor.backend.pressKeys("x");  // the key the over-limit notice waits for
  if (glim::messageCountCommand(editor.state) != glim::Next::MainScreen) fault("command 9 end");
  if (editor.backend.keysLeft() == 0) return -1;
  if (editor.state.record.nextMessage != 1) fault("nextMessage not 1");
  return editor.state.record.messageCount;
}

void checkNoStrayFiles() {
  for (const auto& entry : fs::directory_iterator(scratchDir())) {
    if (entry.path().filename() != "GLIMBER.DAT") fault("a file was left next to the database");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::string bytes;
  if (data[0] >= 0xF0) bytes = std::string(65536 - (data[0] - 0xF0) * 5, 'L') + "\r\n";
  const std::uint32_t seed = data[0];
  const int pick = data[1] % 16;
  bytes.append(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::string path = scratchDir() + "/GLIMBER.DAT";

  const std::vector<std::string> lines = referenceLines(bytes);
  std::vector<std::string> prefix;
  std::vector<std::vector<std::string>> messages;
  for (const std::string& line : lines) {
    if (separator(line))
      messages.emplace_back();
    else if (messages.empty())
      prefix.push_back(line);
    else
      messages.back().push_back(line);
  }
  const int count = static_cast<int>(messages.size());

  // Locating and previewing the database as it came.
  writeFile(path, bytes);
  for (int k : {-1, 0, 1, 2, 3, count, count + 1, pick}) {
    std::vector<std::string> want(lines.begin() + static_cast<long>(referenceLocate(lines, k)),
                                  lines.end());
    if (remainingLines(path, k) != want) fault("locateMessage");
  }
  checkPreview(lines, pick);

  for (bool random : {false, true}) {
    writeFile(path, bytes);
    int counted = runCommand9(random, seed);
    checkNoStrayFiles();
    std::string result = readFile(path);
    if (count > glim::kMaxMessages) {
      if (counted != -1) fault("over 999 messages not refused");
      if (result != bytes) fault("a refused database changed");
      continue;
    }
    if (counted != count) fault("messageCount");
    std::vector<std::string> want = prefix;
    std::vector<std::int16_t> order(count + 1);
    for (int i = 1; i <= count; ++i) order[i] = static_cast<std::int16_t>(i);
    if (random) order = glim::drawRandomOrder(count, seed);
    std::vector<bool> used(count + 1, false);
    for (int i = 1; i <= count; ++i) {
      int old = order[i];
      if (old < 1 || old > count || used[old]) fault("the order is no permutation");
      used[old] = true;
      want.push_back("@@" + glim::formatMessageNumber(i));
      want.insert(want.end(), messages[old - 1].begin(), messages[old - 1].end());
    }
    if (result != withLineEnds(want)) fault(random ? "random order result" : "plain order result");

    std::vector<std::string> renumbered = referenceLines(result);
    for (int k : {1, count, pick}) checkPreview(renumbered, k);
  }
  return 0;
}
