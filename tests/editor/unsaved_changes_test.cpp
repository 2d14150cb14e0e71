// Pending changes kept when glimcfg ends without saving, and offered at the next start.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/editor_fixture.h"
#include "tests/support/failing_file_ops.h"

namespace glim::test {
namespace {

constexpr int kValueColumn = 38;
const std::regex kQuestion(
    "Unsaved changes of \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d found\\. Restore\\? \\(Y/N\\)");

class UnsavedChanges : public EditorFixture {
 protected:
  // One more run of the editor on a console of its own, as a new start.
  struct Start {
    ScriptedBackend backend;
    Console console{backend};
    std::optional<int> status;
    const Screen& screen() const { return console.screen(); }
    std::string row(int r) const { return cp437ToUtf8(rowBytesTrimmed(screen(), r)); }
    std::string title() const { return bytesAt(screen(), 5, 29, 22); }
    bool atPrompt() const { return bytesAt(screen(), 21, 29, 22) == "Configuration Command:"; }
  };
  std::unique_ptr<Start> start(const std::string& keys, FileOps* ops = nullptr) {
    auto s = std::make_unique<Start>();
    s->backend.pressKeys(keys);
    EditorRunOptions options = optionsFromEnvironment();
    options.randomSeed = 1;
    options.files = ops;
    try {
      s->status = runGlimcfg(s->console, options);
    } catch (const ScriptExhausted&) {
    }
    return s;
  }
  std::vector<std::string> names() const { return install->names(); }
  // A change of [1] pending, then Esc.
  void leaveWithAChange() {
    const auto first = start("1NEWNAME\r\x1b");
    ASSERT_EQ(first->status, 0);
    ASSERT_EQ(names(), (std::vector<std::string>{"GLIMBER.CFG", "GLIMCFG-1"}));
  }
  static std::string trimmed(const std::string& text) {
    return text.substr(text.find_first_not_of(' '));
  }
};

TEST_F(UnsavedChanges, EscKeepsThemAndYRestoresThemPending) {
  leaveWithAChange();
  const auto asked = start("");
  // The question in the prompt box, and behind it what Y restores, highlighted.
  EXPECT_TRUE(std::regex_search(asked->row(21), kQuestion)) << dump(asked->screen());
  EXPECT_EQ(asked->title(), "PROPOSED CONFIGURATION");
  EXPECT_EQ(bytesAt(asked->screen(), 7, kValueColumn, 11), "NEWNAME    ");
  EXPECT_EQ(runColors(asked->screen(), 7, kValueColumn, 7), (Colors{11, 0}));
  EXPECT_EQ(runColors(asked->screen(), 8, kValueColumn, 11), (Colors{3, 0}));

  const auto restored = start("y");
  EXPECT_TRUE(restored->atPrompt()) << dump(restored->screen());
  EXPECT_EQ(restored->title(), "PROPOSED CONFIGURATION");
  EXPECT_EQ(runColors(restored->screen(), 7, kValueColumn, 7), (Colors{11, 0}));
  EXPECT_EQ(names(), std::vector<std::string>{"GLIMBER.CFG"});
  // Nothing reached GLIMBER.CFG before X.
  EXPECT_EQ(readConfig(installDir() + "GLIMBER.CFG"), sampleRecord());

  // Restored, saved with X.
  leaveWithAChange();
  EXPECT_EQ(start("YX\r")->status, 0);
  EXPECT_EQ(readConfig(installDir() + "GLIMBER.CFG").colorOutputFile, "NEWNAME");
  EXPECT_EQ(names(), std::vector<std::string>{"GLIMBER.CFG"});
}

TEST_F(UnsavedChanges, NOrEnterRemovesTheFileAndShowsTheFileAsItStands) {
  for (const std::string answer : {"N", "n", "\r"}) {
    leaveWithAChange();
    // Keys that are no answer are passed over.
    const auto shown = start("x5" + answer);
    EXPECT_EQ(shown->title(), " PRESENT CONFIGURATION")
        << dump(shown->screen());
    EXPECT_EQ(bytesAt(shown->screen(), 7, kValueColumn, 11), "GLIMBER.ANS");
    EXPECT_EQ(runColors(shown->screen(), 7, kValueColumn, 11), (Colors{3, 0}));
    EXPECT_EQ(names(), std::vector<std::string>{"GLIMBER.CFG"});
    // Asked nothing at the next start.
    const auto third = start("");
    EXPECT_TRUE(third->atPrompt()) << dump(third->screen());
  }
}

TEST_F(UnsavedChanges, EscAtTheQuestionEndsAndKeepsTheFile) {
  leaveWithAChange();
  const std::string kept = readFile("GLIMCFG-1");
  EXPECT_EQ(start("\x1b")->status, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"GLIMBER.CFG", "GLIMCFG-1"}));
  EXPECT_EQ(readFile("GLIMCFG-1"), kept);
}

TEST_F(UnsavedChanges, ADamagedFileIsNotedAndLeftAsItIs) {
  writeFile("GLIMCFG-7", "GLIMCFG UNSAVED CHANGES 1\r\n2027-01-04 09:15\r\n");
  const auto noted = start("");
  // The note stood for two seconds, then the main screen came with the file as it stands.
  ASSERT_EQ(noted->backend.pauses(), std::vector<int>{Console::pauseTicks(2)});
  EXPECT_EQ(noted->title(), " PRESENT CONFIGURATION");
  EXPECT_EQ(names(), (std::vector<std::string>{"GLIMBER.CFG", "GLIMCFG-7"}));

  // What the note said, before the main screen came.
  Start watched;
  std::string note;
  watched.backend.onPause = [&](int) { note = trimmed(watched.row(21)); };
  EditorRunOptions options = optionsFromEnvironment();
  EXPECT_THROW(runGlimcfg(watched.console, options), ScriptExhausted);
  EXPECT_EQ(note, "│ Unsaved changes in GLIMCFG-7 could not be read; the file is left as it is.  │");
}

TEST_F(UnsavedChanges, NothingIsKeptWhenNothingIsPendingOrXSettledIt) {
  for (const std::string keys : {"\x1b", "\x03", "X", "1NEWNAME\rXn"}) {
    EXPECT_EQ(start(keys)->status, 0);
    EXPECT_EQ(names(), std::vector<std::string>{"GLIMBER.CFG"}) << keys;
  }
  // Ctrl-C keeps them as Esc does.
  EXPECT_EQ(start("1NEWNAME\r\x03")->status, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"GLIMBER.CFG", "GLIMCFG-1"}));
}

// The file cannot be written: the reason stands for two seconds on the main screen, X still
// saves, and a second Esc leaves without it.
TEST_F(UnsavedChanges, NotWrittenAtEscTheMainScreenStays) {
  FailingFileOps failing(FailingFileOps::kRename, 1);
  const auto saved = start("1NEWNAME\r\x1bX\r", &failing);
  EXPECT_EQ(saved->status, 0);
  EXPECT_EQ(saved->backend.pauses(), (std::vector<int>{Console::pauseTicks(2), 73}));
  EXPECT_EQ(readConfig(installDir() + "GLIMBER.CFG").colorOutputFile, "NEWNAME");
  EXPECT_EQ(names(), std::vector<std::string>{"GLIMBER.CFG"});

  FailingFileOps always(FailingFileOps::kRename, 0);
  Start watched;
  std::string note;
  watched.backend.onPause = [&](int) { note = trimmed(watched.row(21)); };
  watched.backend.pressKeys("1OTHER\r\x1b");
  EditorRunOptions options = optionsFromEnvironment();
  options.files = &always;
  EXPECT_THROW(runGlimcfg(watched.console, options), ScriptExhausted);
  EXPECT_NE(note.find("│ Unsaved changes not kept: permission denied (error 70)  │"), std::string::npos)
      << note;
  // The main screen with the change, waiting for a command.
  EXPECT_EQ(watched.title(), "PROPOSED CONFIGURATION");
  EXPECT_TRUE(watched.atPrompt()) << dump(watched.screen());
  const auto left = start("1OTHER\r\x1b\x1b", &always);
  EXPECT_EQ(left->status, 0);
  EXPECT_EQ(left->backend.pauses(), std::vector<int>{Console::pauseTicks(2)});
  EXPECT_EQ(names(), std::vector<std::string>{"GLIMBER.CFG"});
}

}  // namespace
}  // namespace glim::test
