#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "base/cp437.h"
#include "base/environment.h"
#include "config/config_record.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/scripted_backend.h"
#include "editor/glimcfg_run.h"
#include "files/text_file.h"
#include "tests/support/sample_record.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_install.h"

namespace glim::test {

// The run's options with the environment as main() would read it: the test's GLM and drives.
inline EditorRunOptions optionsFromEnvironment() {
  EditorRunOptions options;
  options.environment = readEnvironment();
  return options;
}

// A temporary installation named by GLM, holding GLIMBER.CFG written from sampleRecord(), and
// a scripted console on which runGlimcfg runs.
class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    install.emplace();
    dir = install->path();
    writeConfigFile(sampleRecord());
  }
  void TearDown() override { install.reset(); }

  // installDir as the editor forms it from GLM (a host-style path gets "/").
  std::string installDir() const { return install->installDir(); }

  void writeFile(const std::string& name, const std::string& bytes) { install->write(name, bytes); }
  std::string readFile(const std::string& name) const { return install->read(name); }
  void writeConfigFile(const ConfigRecord& record) {
    writeFile("GLIMBER.CFG", fixtureConfigText(record));
  }

  void press(const std::string& keys) { backend.pressKeys(keys); }
  void pressKey(const std::string& key) { backend.pressKey(key); }

  // Runs the editor on the keys pressed so far. The exit status, or nothing when the editor
  // stopped waiting for a key that the script did not have (the screen can be read then).
  std::optional<int> run(const std::string& commandLine = "") {
    EditorRunOptions options = optionsFromEnvironment();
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

  std::optional<TempInstall> install;
  std::filesystem::path dir;
  ScriptedBackend backend;
  Console console{backend};
  FileOps* files = nullptr;  // the host's
};

}  // namespace glim::test
