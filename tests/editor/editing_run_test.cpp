// Whole editing runs: start-up on a GLIMBER.CFG in a temporary installation, the commands as an
// operator types them, and the file the exit command leaves behind.
#include "tests/support/editor_fixture.h"

namespace glim::test {
namespace {

class EditingRun : public EditorFixture {
 protected:
  // Changes every kind of setting once: [1], [3], [5] with its underline, [6], [7], [8], [0].
  void typeChanges() {
    press("1news.ans\r");
    press("3d:\\glim\r");
    press("5\x19  Hot   news  \ry");  // emptied, typed, tidied to "Hot news"; underline off
    press("6235Q");                   // graphics 36->37, preface 37->40, background 40->41
    press("730");                     // 3 leading, 0 trailing blank lines
    press("8\r");                     // Randomized
    press("02\r");                    // next message 2 of 3
  }

  static constexpr const char* kExpected =
      "NEWS.ANS\r\nGLIMBER.ASC\r\nD:\\GLIM\\\r\nGLIMBER.DAT\r\n\x15Hot news\r\n1137403741\r\n"
      " 3 \r\n 0 \r\n 1 \r\n 3 \r\n 2 \r\n";
};

TEST_F(EditingRun, ChangesShowOnTheMainScreen) {
  typeChanges();
  ASSERT_EQ(run(), std::nullopt);  // waiting at the command prompt
  const Screen& s = screen();
  SCOPED_TRACE(dump(s));
  EXPECT_EQ(bytesAt(s, 5, 29, 22), "PROPOSED CONFIGURATION");
  EXPECT_EQ(bytesAt(s, 7, 6, 40), "[1]  Color Output Filename    : NEWS.ANS");
  EXPECT_EQ(runColors(s, 7, 38, 8), (Colors{11, 0}));
  EXPECT_EQ(runColors(s, 8, 38, 11), (Colors{3, 0}));  // [2] untouched
  EXPECT_EQ(bytesAt(s, 9, 38, 8), "D:\\GLIM\\");
  EXPECT_EQ(bytesAt(s, 11, 6, 42), "[5]  Message Preface Text [NU]: Hot news  ");
  EXPECT_EQ(bytesAt(s, 12, 38, 12), "Graphics ON ");
  EXPECT_EQ(bytesAt(s, 13, 38, 4), "3/0 ");
  EXPECT_EQ(bytesAt(s, 14, 38, 10), "Randomized");
  EXPECT_EQ(bytesAt(s, 16, 37, 4), " 2  ");
  for (int r : {7, 9, 11, 12, 13, 14, 16}) EXPECT_EQ(runColors(s, r, 38, 1), (Colors{11, 0})) << r;
  EXPECT_EQ(runColors(s, 15, 38, 1), (Colors{3, 0}));
  EXPECT_EQ(readFile("GLIMBER.CFG"), fixtureConfigText(sampleRecord()));
  EXPECT_EQ(beeps(), 0);
}

TEST_F(EditingRun, ChangesAreSavedByXAndEnter) {
  typeChanges();
  press("X\r");
  EXPECT_EQ(run(), std::optional<int>(0));
  EXPECT_EQ(readFile("GLIMBER.CFG"), kExpected);
  EXPECT_EQ(backend.pauses(), std::vector<int>{73});
  EXPECT_TRUE(backend.wasShutDown());
  EXPECT_EQ(beeps(), 0);
}

TEST_F(EditingRun, AbortKeepsEditing) {
  typeChanges();
  press("Xa");
  ASSERT_EQ(run(), std::nullopt);
  const Screen& s = screen();
  SCOPED_TRACE(dump(s));
  EXPECT_EQ(bytesAt(s, 5, 29, 22), "PROPOSED CONFIGURATION");
  EXPECT_EQ(bytesAt(s, 7, 38, 8), "NEWS.ANS");
  EXPECT_EQ(runColors(s, 7, 38, 8), (Colors{11, 0}));
  EXPECT_EQ(bytesAt(s, 21, 29, 23), "Configuration Command: ");
  EXPECT_EQ(readFile("GLIMBER.CFG"), fixtureConfigText(sampleRecord()));
}

TEST_F(EditingRun, AbortThenNoWritesNothing) {
  typeChanges();
  press("Xaxn");  // asked again; No ends without writing
  EXPECT_EQ(run(), std::optional<int>(0));
  EXPECT_EQ(readFile("GLIMBER.CFG"), fixtureConfigText(sampleRecord()));
  EXPECT_EQ(backend.pauses(), std::vector<int>{73});
}

TEST_F(EditingRun, AbortThenSave) {
  typeChanges();
  press("XaX\r");
  EXPECT_EQ(run(), std::optional<int>(0));
  EXPECT_EQ(readFile("GLIMBER.CFG"), kExpected);
}

TEST_F(EditingRun, AtVariableConflictBlocksTheSave) {
  ConfigRecord record = sampleRecord();
  record.prefaceText = "\x15Hello @USER";  // not underlined: fine while the background is 40
  writeConfigFile(record);
  const std::string toWarning = "65Q";  // background 40 -> 41: warned on leaving the screen
  press(toWarning);
  ASSERT_EQ(run(), std::nullopt);
  EXPECT_EQ(row(8), std::string(26, ' ') + "WARNING! WARNING! WARNING!") << dump(screen());
  EXPECT_EQ(row(13), std::string(31, ' ') + "Color Background");

  press(toWarning + " X\r");  // the save is refused with the warning again
  ASSERT_EQ(run(), std::nullopt);
  EXPECT_EQ(row(8), std::string(26, ' ') + "WARNING! WARNING! WARNING!") << dump(screen());

  press(toWarning + " X\r ");  // then the main screen, still PROPOSED
  ASSERT_EQ(run(), std::nullopt);
  EXPECT_EQ(bytesAt(screen(), 5, 29, 22), "PROPOSED CONFIGURATION") << dump(screen());

  press(toWarning + " X\r ");
  pressKey(std::string(1, keys::kEscape));
  EXPECT_EQ(run(), std::optional<int>(0));
  EXPECT_EQ(readFile("GLIMBER.CFG"), fixtureConfigText(record));
  EXPECT_TRUE(backend.pauses().empty());
}

TEST_F(EditingRun, NothingStoredEndsAtOnceWithoutWriting) {
  const std::string before = readFile("GLIMBER.CFG");
  const auto modified = std::filesystem::last_write_time(dir / "GLIMBER.CFG");
  press("6Q7\r\r8n0\rX");  // commands that store nothing, then exit: no question
  EXPECT_EQ(run(), std::optional<int>(0));
  EXPECT_EQ(readFile("GLIMBER.CFG"), before);
  EXPECT_EQ(std::filesystem::last_write_time(dir / "GLIMBER.CFG"), modified);
  EXPECT_EQ(backend.pauses(), std::vector<int>{73});
}

}  // namespace
}  // namespace glim::test
