/*
 * Checks the editor's main screen cell by cell, first as it stands after start-up, then after a
 * command has changed a setting or with an altered configuration record. The common path is to
 * queue keys, run until the editor waits for a key it does not have, and compare bytes and colours
 * at fixed rows and columns. The setting lines normally fill rows 7 to 16. Of the two
 * parameterized suites, one drives commands by keys and the other writes a configuration file
 * before the run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "editor/maker_texts.h"
#include "screens/screen_helpers.h"
#include "tests/support/editor_fixture.h"

namespace glim::test {
namespace {

class MainScreen : public EditorFixture {
 protected:
  // Runs to the first key wait that has no key and returns the screen.
  const Screen& shownAfter(const std::string& keys = "") {
    press(keys);
    // No value means that the editor still waits for a key, so its screen is there to read; a
    // value would mean that it has ended.
    EXPECT_FALSE(run().has_value()) << dump(screen());
    return screen();
  }
  // The setting line on `r` from column 6: label and value.
  std::string line(int r) const {
    // 72 cells from column 6 end at column 77, just short of the frame's right side at 78. The
    // blanks that pad the line are then cut, so expected texts need no padding and an empty row
    // gives "".
    std::string bytes = bytesAt(screen(), r, 6, 72);
    while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
    return bytes;
  }
  // The label with its colon takes 31 cells, columns 6 to 36. Column 37 is a blank or a number's
  // sign, so values start at 38.
  std::optional<Colors> valueColors(int r, int length) const {
    return runColors(screen(), r, 38, length);
  }
};

TEST_F(MainScreen, FirstScreenAfterStartUp) {
  const Screen& s = shownAfter();
  // The frame: double lines in colour 12.
  EXPECT_EQ(bytesAt(s, 2, 2, 1), "\xC9");
  EXPECT_EQ(bytesAt(s, 2, 3, 75), std::string(75, '\xCD'));
  EXPECT_EQ(bytesAt(s, 2, 78, 1), "\xBB");
  EXPECT_EQ(bytesAt(s, 23, 2, 1), "\xC8");
  EXPECT_EQ(bytesAt(s, 23, 78, 1), "\xBC");
  for (int r = 3; r <= 22; ++r) {
    EXPECT_EQ(bytesAt(s, r, 2, 1), "\xBA") << r;
    EXPECT_EQ(bytesAt(s, r, 78, 1), "\xBA") << r;
  }
  EXPECT_EQ(runColors(s, 2, 2, 77), (Colors{12, 0}));

  std::string banner = std::string(kProgramTitle) + " " + kMakerNotice;
  // The column is computed from the banner's length, so a changed title or notice moves the
  // expected place too.
  int bannerColumn = centeredColumn(static_cast<int>(banner.size()));
  EXPECT_EQ(bytesAt(s, 4, bannerColumn, static_cast<int>(banner.size())), banner);
  EXPECT_EQ(runColors(s, 4, bannerColumn, static_cast<int>(banner.size())), (Colors{15, 0}));

  EXPECT_EQ(bytesAt(s, 5, 29, 23), " PRESENT CONFIGURATION ");
  // Leaves out the blank at each end of the title: 21 of its 23 cells, from column 30.
  EXPECT_EQ(runColors(s, 5, 30, 21), (Colors{7, 0}));

  const char* expected[] = {
      "[1]  Color Output Filename    : GLIMBER.ANS",
      "[2]  Mono Output Filename     : GLIMBER.ASC",
      "[3]  File Destination Path    : C:\\BBS\\",
      "[4]  Message Database Filename: GLIMBER.DAT",
      "[5]  Message Preface Text  [U]: Today's GLIMBER:",
      "[6]  Color/Graphics Options   : Graphics ON",
      "[7]  Lead/Trailing Blank Lines: 1/1",
      "[8]  Message Retrieval Mode   : Sequential",
      "[9]  Total/Sort GLIMBER Msgs  : 3",
      "[0]  Next GLIMBER To Retrieve : 1",
  };
  for (int i = 0; i < 10; ++i) {
    int r = 7 + i;
    EXPECT_EQ(line(r), expected[i]) << dump(s);
    EXPECT_EQ(runColors(s, r, 6, 31), (Colors{7, 0})) << r;
    int length = static_cast<int>(std::string(expected[i]).size());
    if (i < 8) {
      EXPECT_EQ(runColors(s, r, 37, 1), (Colors{7, 0})) << r;
      // Taking 32 off the line leaves the value alone: 43 cells for the first setting, so 11 for
      // GLIMBER.ANS.
      EXPECT_EQ(runColors(s, r, 38, length - 32), (Colors{3, 0})) << r;
    } else {
      // A number: sign position, digits and a trailing space, all in the value colour.
      EXPECT_EQ(runColors(s, r, 37, length - 31 + 1), (Colors{3, 0})) << r;
    }
  }
  // The row after the tenth setting stays empty, which shows that no line has wrapped.
  EXPECT_EQ(line(17), "");

  EXPECT_EQ(bytesAt(s, 18, 23, 35), " Enter [P] To Preview GLIMBER Msgs ");
  EXPECT_EQ(bytesAt(s, 19, 29, 29), " [X] To EXIT/Save Parameters ");
  EXPECT_EQ(runColors(s, 18, 24, 33), (Colors{7, 0}));

  // The command prompt.
  EXPECT_EQ(bytesAt(s, 20, 22, 1), "\xDA");
  EXPECT_EQ(bytesAt(s, 22, 58, 1), "\xD9");
  EXPECT_EQ(runColors(s, 20, 22, 37), (Colors{15, 0}));
  EXPECT_EQ(bytesAt(s, 21, 23, 35), "      Configuration Command:       ");
  // Six blanks after column 23 put the text at column 29. The 23 cells are its 22 characters and
  // one blank, up to column 51; the cursor waits at 52.
  EXPECT_EQ(runColors(s, 21, 29, 23), (Colors{7, 0}));
  EXPECT_TRUE(s.cursor().visible);
  EXPECT_EQ(s.cursor().row, 21);
  EXPECT_EQ(s.cursor().column, 52);
  EXPECT_EQ(s.cursor().startLine, 6);
  EXPECT_EQ(s.cursor().stopLine, 7);
}

// One command typed at the main screen and what its line must show afterwards. `valueLength`
// counts the cells from column 38 that must be highlighted, such as 7 for NEW.ANS.
struct ChangeCase {
  const char* name;
  std::string keys;
  int row;
  std::string line;
  int valueLength;
  // Values that keep the colour of an unchanged setting: row and length.
  std::vector<std::pair<int, int>> unchanged;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChangeCase.
void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class MainScreenChanges : public MainScreen, public ::testing::WithParamInterface<ChangeCase> {};

// After a command has changed one setting: the proposed title, the frame double again (the
// command drew its own box), the changed value highlighted and only it.
TEST_P(MainScreenChanges, ChangedSettingIsHighlightedUnderTheProposedTitle) {
  const ChangeCase& c = GetParam();
  const Screen& s = shownAfter(c.keys);
  EXPECT_EQ(bytesAt(s, 5, 28, 24), " PROPOSED CONFIGURATION ");
  EXPECT_EQ(runColors(s, 5, 29, 22), (Colors{14, 0}));
  EXPECT_EQ(bytesAt(s, 2, 2, 1), "\xC9");
  EXPECT_EQ(runColors(s, 2, 2, 77), (Colors{12, 0}));
  EXPECT_EQ(line(c.row), c.line) << dump(s);
  EXPECT_EQ(valueColors(c.row, c.valueLength), (Colors{11, 0}));
  // Guards against highlighting too much: these values must still have colour 3 while the changed
  // one has 11.
  for (auto [row, length] : c.unchanged) EXPECT_EQ(valueColors(row, length), (Colors{3, 0})) << row;
}

// The text after \x19 is a string of its own because a hex escape takes in all hex digits that
// follow: "\x19D" would be read as the single escape 19D. A length of 1 in the unchanged list
// checks just the value's first cell.
const ChangeCase kChangeCases[] = {
    {"ColorFile",
     std::string("1\x19") + "NEW.ANS\r",
     7,
     "[1]  Color Output Filename    : NEW.ANS",
     7,
     {{8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1}}},
    // The destination and the database lines follow their own marks.
    {"Destination",
     std::string("3\x19") + "D\r",
     9,
     "[3]  File Destination Path    : D:\\",
     3,
     {{10, 11}, {16, 1}}},
    {"MonoFile",
     std::string("2\x19") + "B.ASC\r",
     8,
     "[2]  Mono Output Filename     : B.ASC",
     5,
     {{7, 11}}},
};

// The generator makes the case name part of the test name, so names must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(All, MainScreenChanges, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RecordCase {
  const char* name;
  // Applied to a fresh sample record, so a case states just the fields in which it differs.
  std::function<void(ConfigRecord&)> edit;
  int row;
  std::string line;
};

// Shown by name in test listings instead of as bytes.
void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

class MainScreenValues : public MainScreen, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(MainScreenValues, Shown) {
  ConfigRecord record = sampleRecord();
  GetParam().edit(record);
  // Has to come before the run, since the screen shows the configuration that the editor reads at
  // its start.
  writeConfigFile(record);
  shownAfter();
  EXPECT_EQ(line(GetParam().row), GetParam().line) << dump(screen());
}

// Edge values that a configuration file can hold. For the graphics option the second character
// counts: '0' or none at all shows OFF, while '9' shows ON. A negative next message puts its sign
// in column 37, directly after the colon.
const RecordCase kRecordCases[] = {
    {"EmptyPreface", [](ConfigRecord& r) { r.prefaceText = ""; }, 11,
     "[5]  Message Preface Text [NU]: [NONE]"},
    {"MarkedPreface", [](ConfigRecord& r) { r.prefaceText = "\x15Hello"; }, 11,
     "[5]  Message Preface Text [NU]: Hello"},
    {"EmptyDestination", [](ConfigRecord& r) { r.destinationPath = ""; }, 9,
     "[3]  File Destination Path    : [GLIMBER RESIDENT]"},
    {"GraphicsOff", [](ConfigRecord& r) { r.displayOptions = "1036373740"; }, 12,
     "[6]  Color/Graphics Options   : Graphics OFF"},
    {"GraphicsDigitMissing", [](ConfigRecord& r) { r.displayOptions = "1"; }, 12,
     "[6]  Color/Graphics Options   : Graphics OFF"},
    {"GraphicsNine", [](ConfigRecord& r) { r.displayOptions = "19"; }, 12,
     "[6]  Color/Graphics Options   : Graphics ON"},
    {"RetrievalNegative", [](ConfigRecord& r) { r.retrievalMode = -1; }, 14,
     "[8]  Message Retrieval Mode   : Randomized"},
    {"BlankLinesWithoutSign",
     [](ConfigRecord& r) {
       r.leadingBlankLines = 2;
       // The sign is dropped here, so 2 and -3 show as 2/3.
       r.trailingBlankLines = -3;
     },
     13, "[7]  Lead/Trailing Blank Lines: 2/3"},
    {"CountZero", [](ConfigRecord& r) { r.messageCount = 0; }, 15,
     "[9]  Total/Sort GLIMBER Msgs  : 0"},
    {"NegativeNextMessage", [](ConfigRecord& r) { r.nextMessage = -5; }, 16,
     "[0]  Next GLIMBER To Retrieve :-5"},
};

INSTANTIATE_TEST_SUITE_P(All, MainScreenValues, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// From column 38, 50 characters would run to column 87, beyond the 80 of the screen. The value
// therefore moves as a whole to column 1 of the next row.
TEST_F(MainScreen, LongHandEditedValueWrapsAndPushesLinesDown) {
  ConfigRecord record = sampleRecord();
  record.colorOutputFile = std::string(50, 'L');
  writeConfigFile(record);
  const Screen& s = shownAfter();
  EXPECT_EQ(line(7), "[1]  Color Output Filename    :");
  EXPECT_EQ(bytesAt(s, 8, 1, 50), std::string(50, 'L'));
  EXPECT_EQ(runColors(s, 8, 1, 50), (Colors{3, 0}));
  // One row lower than usual: [2] moves from 8 to 9 and [0] from 16 to 17.
  EXPECT_EQ(line(9), "[2]  Mono Output Filename     : GLIMBER.ASC");
  EXPECT_EQ(line(17), "[0]  Next GLIMBER To Retrieve : 1");
  // The preview hint is placed by a fixed row, so it stays on 18 and is not pushed down.
  EXPECT_EQ(bytesAt(s, 18, 24, 5), "Enter");
}

}  // namespace
}  // namespace glim::test
