#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "config/config_record.h"
#include "config/text_file.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "console/scripted_backend.h"
#include "editor/glimcfg_run.h"
#include "tests/support/screen_text.h"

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
// depend on the writer under test.
inline std::string fixtureConfigText(const ConfigRecord& r) {
  std::string text;
  for (const std::string* line : {&r.colorOutputFile, &r.monoOutputFile, &r.destinationPath,
                                  &r.databaseFile, &r.prefaceText, &r.displayOptions}) {
    text += *line + "\r\n";
  }
  for (std::int16_t number : {r.leadingBlankLines, r.trailingBlankLines, r.retrievalMode,
                              r.messageCount, r.nextMessage}) {
    text += numberLineText(number) + "\r\n";
  }
  return text;
}

// A temporary installation directory named by GLM, holding GLIMBER.CFG written from
// sampleRecord(), and a scripted console on which runGlimcfg runs.
class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/glimcfg-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    if (const char* glm = getenv("GLM")) savedGlm = glm;
    setenv("GLM", dir.c_str(), 1);
    writeConfigFile(sampleRecord());
  }
  void TearDown() override {
    if (savedGlm) {
      setenv("GLM", savedGlm->c_str(), 1);
    } else {
      unsetenv("GLM");
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  // installDir as the editor forms it from GLM (a host-style path gets "/").
  std::string installDir() const { return dir.string() + "/"; }

  void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string readFile(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  void writeConfigFile(const ConfigRecord& record) {
    writeFile("GLIMBER.CFG", fixtureConfigText(record));
  }

  void press(const std::string& keys) { backend.pressKeys(keys); }
  void pressKey(const std::string& key) { backend.pressKey(key); }

  // Runs the editor on the keys pressed so far. The exit status, or nothing when the editor
  // stopped waiting for a key that the script did not have (the screen can be read then).
  std::optional<int> run(const std::string& commandLine = "") {
    EditorRunOptions options;
    options.commandLine = commandLine;
    options.randomSeed = 1;
    options.files = files;
    try {
      return runGlimcfg(console, options);
    } catch (const ScriptExhausted&) {
      return std::nullopt;
    }
  }

  // Writes a mark at row 24 when the n-th key is handed out; a full redraw wipes it.
  void markScreenAtKey(int n) {
    backend.onKey = [this, n](int count) {
      if (count != n) return;
      int r = screen().cursorRow(), c = screen().cursorColumn();
      console.locate(24, 1);
      console.write("MARK");
      console.locate(r, c);
    };
  }
  bool markStands() const { return bytesAt(screen(), 24, 1, 4) == "MARK"; }

  const Screen& screen() const { return console.screen(); }
  // A row as UTF-8 without its trailing blanks.
  std::string row(int r) const { return cp437ToUtf8(rowBytesTrimmed(screen(), r)); }
  int beeps() const {
    int count = 0;
    for (const auto& tone : backend.tones()) count += tone.frequency == 880 && tone.ticks == 1;
    return count;
  }

  std::filesystem::path dir;
  std::optional<std::string> savedGlm;
  ScriptedBackend backend;
  Console console{backend};
  FileOps* files = nullptr;  // the host's
};

}  // namespace glim::test
