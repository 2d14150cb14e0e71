#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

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
    io.service = service;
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

  // The note of --check on whom it checked for, when the tests run as root: the owner of the
  // installation directory, root. Empty otherwise.
  std::string rootOwnerNote() const {
    if (::geteuid() != 0) return "";
    return "note: checked for root, the owner of " + dir.text() +
           ", who may write any file: name the user of the nightly run with --user=NAME\n";
  }
  // The last line of --check after a warning or a problem.
  static std::string summary(int warnings, int problems) {
    return std::to_string(warnings) + (warnings == 1 ? " warning, " : " warnings, ") +
           std::to_string(problems) + (problems == 1 ? " problem\n" : " problems\n");
  }

  TempDir dir;
  ConfigRecord record;
  bool terminal = false;  // whether glimber's standard output counts as a terminal
  // Where --check looks for the packaged service: nowhere, unless a test makes it.
  ServicePlaces service{"/nonexistent/etc", {}};

 private:
  ScopedEnv glm_;
};

// What --check found: its lines of problems and warnings, without the notes, "ready for
// tonight's run" and the count of the findings.
inline std::string checkFindings(const std::string& out) {
  std::string findings;
  std::size_t at = 0;
  for (std::size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = out.substr(at, end + 1 - at);
    const bool last = end + 1 == out.size();
    const bool count = last && line.find(" warning") != std::string::npos &&
                       line.find(" problem") != std::string::npos;
    if (line.starts_with("note: ") || line == "ready for tonight's run\n" || count) continue;
    findings += line;
  }
  return findings;
}

// Exactly one line on standard error.
inline bool oneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

}  // namespace glim::test
