#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/environment.h"
#include "config/config_record.h"
#include "generator/command_line.h"
#include "generator/glimber.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/temp_install.h"

namespace glim {

// colourWanted with NO_COLOR as the process has it now, as main() would pass it.
inline bool colourWanted(ColourWhen when, bool outIsTerminal) {
  return colourWanted(when, outIsTerminal, readEnvironment());
}

}  // namespace glim

namespace glim::test {

// A database of n messages: message k holds "line k.1", "line k.2", "line k.3".
inline std::string threeLineMessages(int n) {
  std::string text;
  for (int k = 1; k <= n; ++k) {
    std::string label = std::to_string(k);
    text += "@@" + std::string(3 - std::min<std::size_t>(3, label.size()), '0') + label + "\r\n";
    for (int line = 1; line <= 3; ++line) {
      text += "line " + std::to_string(k) + "." + std::to_string(line) + "\r\n";
    }
  }
  return text;
}

// A configuration whose bulletins go into the installation directory itself.
inline ConfigRecord residentRecord() {
  ConfigRecord r = sampleRecord();
  r.colorOutputFile = "BLT.ANS";
  r.monoOutputFile = "BLT.TXT";
  r.destinationPath = "";
  r.messageCount = 3;
  r.nextMessage = 1;
  return r;
}

struct GlimberResult {
  int status = -1;
  std::string out;
  std::string err;
};

// An installation directory named by GLM, and glimber run on it.
class GlimberFixture : public ::testing::Test {
 protected:
  GlimberFixture() : glm_("GLM", dir.text()) {}

  void install(const ConfigRecord& r, const std::string& database) {
    record = r;
    dir.write("GLIMBER.CFG", fixtureConfigText(r));
    dir.write(r.databaseFile, database);
  }

  GlimberResult glimber(const std::vector<std::string>& args, FileOps& files = hostFileOps(),
                        std::optional<std::uint32_t> seed = 7) {
    std::ostringstream out, err;
    GlimberIo io{out, err, files, seed};
    io.outIsTerminal = terminal;
    io.environment = readEnvironment();  // as main() reads it, with the test's variables
    GlimberResult result;
    result.status = runGlimber(args, io);
    result.out = out.str();
    result.err = err.str();
    return result;
  }

  // Every file under the installation directory with its bytes, every link with its target: to
  // see that nothing changed.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      const std::string name = entry.path().lexically_relative(dir.path()).string();
      // A link as where it points, so that a loop of links can be looked at too.
      if (entry.is_symlink()) {
        files[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
      } else if (entry.is_regular_file()) {
        files[name] = TempDir::readFile(entry.path());
      }
    }
    return files;
  }

  std::string read(const std::string& name) const { return dir.read(name); }
  ConfigRecord readBack() const { return readConfig((dir.path() / "GLIMBER.CFG").string()); }

  TempDir dir;
  ConfigRecord record;
  bool terminal = false;  // whether glimber's standard output counts as a terminal

 private:
  ScopedEnv glm_;
};

// Exactly one line on standard error.
inline bool oneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

}  // namespace glim::test
