/*
 * Runs the message preview on scripted keys and compares the bytes and colours it draws with rows
 * worked out by hand. Most tests set up the fixture's record and database text, then call show(),
 * which stores both files, runs the whole editor and returns once it waits for a key that the
 * script does not hold. Keys, clock ticks, pauses and tones go through the fixture's scripted
 * backend, so keys queued before show() are read in that same run. Tests in which the editor ends
 * call run() themselves, and one drives previewCommand directly on its own console to look at the
 * screen during the pauses.
 */
#include "editor/preview.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/display_options.h"
#include "tests/support/editor_fixture.h"

namespace glim {
namespace {

using test::bytesAt;
using test::Colors;
using test::dump;
using test::runColors;

constexpr int kNextRow = 16;  // the main screen's line [0]
constexpr int kValueColumn = 37;

// The help rows fill the 78 columns of the preview: 8 + 62 + 8 here, and 21 + 36 + 21 for sequence
// mode. The colour checks rely on this split, with the text starting in column 9.
const std::string kBrowseHelp = std::string(8, '\xB0') +
                                "  [Q]uit, N>ext Msg, P>rev Msg, S>eq Msgs, T>oggle Line Nums  " +
                                std::string(8, '\xB0');
const std::string kSequenceHelp =
    std::string(21, '\xB0') + "  [Q]uit, S>top, T>oggle Line Nums  " + std::string(21, '\xB0');

// A database of n messages: message k holds "line k.1", "line k.2", "line k.3".
std::string database(int n) {
  // Message numbers are padded to three digits for n up to 99: 7 gives "@@007" and 10 gives
  // "@@010". Lines end in CR LF, as in the database texts the tests write by hand.
  std::string text;
  for (int k = 1; k <= n; ++k) {
    text += "@@" + std::string(k < 10 ? "00" : "0") + std::to_string(k) + "\r\n";
    for (int line = 1; line <= 3; ++line) {
      text += "line " + std::to_string(k) + "." + std::to_string(line) + "\r\n";
    }
  }
  return text;
}

// Each test starts from this record and three messages and changes what it needs before show(),
// because show() writes both files from these members.
class Preview : public test::EditorFixture {
 protected:
  // Stores the record and the database, then runs the editor on `keys` until it waits.
  void show(const std::string& keys) {
    writeConfigFile(record);
    writeFile("GLIMBER.DAT", db);
    press(keys);
    // No exit code means that the editor still waits for a key, so its screen can be read. A
    // failing ASSERT leaves show() but not the test that called it, so the checks there still run.
    ASSERT_EQ(run(), std::nullopt);
  }
  std::string bytes(int r, int column, int length) const {
    return bytesAt(screen(), r, column, length);
  }
  std::optional<Colors> colors(int r, int column, int length) const {
    return runColors(screen(), r, column, length);
  }
  // The 24-byte title text starts in column 28 after 27 shade bytes; its two blanks and "GLIMBER
  // #" take 11 columns, which puts the number at 28 + 11 = 39.
  std::string title() const { return bytes(1, 39, 3); }

  ConfigRecord record = [] {
    ConfigRecord r = test::sampleRecord();
    // The ten digits are read as 1, 1, 36, 37, 37, 44: style, lines on or off, then the codes for
    // lines, preface, message and background. On the screen 36 shows as colour 3, 37 as 7 and 44
    // as 1.
    r.displayOptions = "1136373744";  // style 1, lines on, cyan lines, blue block
    r.leadingBlankLines = 2;
    r.trailingBlankLines = 0;
    return r;
  }();
  std::string db = database(3);
};

// Pins the full layout from which the row numbers in the other tests can be worked out: title,
// leading blanks, graphic line, half blocks, two preface rows, body, half blocks, graphic line,
// help.
TEST_F(Preview, TitleRowAndFrameWithoutLineNumbers) {
  show("P");
  const Screen& s = screen();
  EXPECT_EQ(bytes(1, 1, 80),
            std::string(27, '\xB0') + "  GLIMBER #001 PREVIEW  " + std::string(27, '\xB0') + "  ")
      << dump(s);
  EXPECT_EQ(colors(1, 1, 27), (Colors{7, 0}));
  EXPECT_EQ(colors(1, 28, 11), (Colors{0, 7}));
  EXPECT_EQ(colors(1, 39, 3), (Colors{1, 7}));
  EXPECT_EQ(colors(1, 42, 10), (Colors{0, 7}));
  EXPECT_EQ(colors(1, 52, 27), (Colors{7, 0}));

  const std::string blank78(78, ' ');
  const std::vector<std::string> rows = {
      blank78,
      blank78,
      std::string(78, '\xC4'),
      std::string(78, '\xDC'),
      " Today's GLIMBER:" + std::string(61, ' '),
      " " + std::string(16, '-') + std::string(61, ' '),
      " line 1.1" + std::string(69, ' '),
      " line 1.2" + std::string(69, ' '),
      " line 1.3" + std::string(69, ' '),
      std::string(78, '\xDF'),
      std::string(78, '\xC4'),
      kBrowseHelp,
  };
  // Entry i belongs to screen row i + 2, since row 1 holds the title: the two leading blanks are
  // rows 2 and 3, and the help text, entry 11, is row 13.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(bytes(static_cast<int>(i) + 2, 1, 78), rows[i]) << "row " << i + 2 << "\n" << dump(s);
  }
  EXPECT_EQ(colors(4, 1, 78), (Colors{3, 0}));   // graphic line
  EXPECT_EQ(colors(5, 1, 78), (Colors{1, 0}));   // lower half blocks in the block colour
  EXPECT_EQ(colors(6, 1, 78), (Colors{7, 1}));   // preface on the block
  EXPECT_EQ(colors(8, 1, 78), (Colors{7, 1}));   // body
  EXPECT_EQ(colors(11, 1, 78), (Colors{1, 0}));  // upper half blocks
  EXPECT_EQ(colors(13, 1, 8), (Colors{7, 0}));
  EXPECT_EQ(colors(13, 9, 62), (Colors{0, 7}));
  EXPECT_EQ(bytes(14, 1, 80), std::string(80, ' '));
  EXPECT_FALSE(s.cursor().visible);
  // The hidden cursor still rests on the help row; the sequence mode test finds that row through
  // it.
  EXPECT_EQ(s.cursor().row, 13);
}

// The numbers start below the title and stop before the help row, so number n stands in screen row
// n + 1. The four-byte prefix is taken from the row's own width: 4 + 74 = 78.
TEST_F(Preview, LineNumbersCountEveryFramedRow) {
  record.displayOptions = "1136373740";
  show("PT");
  const Screen& s = screen();
  for (int n = 1; n <= 11; ++n) {
    std::string prefix = std::string(n < 10 ? "0" : "").append(std::to_string(n)).append(": ");
    EXPECT_EQ(bytes(n + 1, 1, 4), prefix) << dump(s);
    EXPECT_EQ(colors(n + 1, 1, 4), (Colors{7, 0})) << n;
  }
  // Reading 75 columns from column 5 takes in column 79, which must stay blank: the shortened line
  // still ends in column 78.
  EXPECT_EQ(bytes(4, 5, 75), std::string(74, '\xC4') + " ");               // 03 graphic line
  EXPECT_EQ(bytes(5, 5, 74), std::string(74, '\xDC'));                     // 04 half blocks
  EXPECT_EQ(bytes(6, 5, 74), " Today's GLIMBER:" + std::string(57, ' '));  // 05, 06 preface
  EXPECT_EQ(bytes(7, 5, 17), " " + std::string(16, '-'));
  EXPECT_EQ(bytes(8, 5, 10), " line 1.1 ");  // 07 to 09 body
  EXPECT_EQ(bytes(10, 5, 10), " line 1.3 ");
  EXPECT_EQ(bytes(11, 5, 74), std::string(74, '\xDF'));  // 10
  EXPECT_EQ(bytes(12, 5, 74), std::string(74, '\xC4'));  // 11
  EXPECT_EQ(bytes(13, 1, 78), kBrowseHelp);
}

// With lines off and background code 40, both the graphic lines and the half-block rows drop out.
// The preface keeps its second row even without underlining, so row 4 is blank because of it,
// while rows 2 and 8 are the leading and trailing blank lines.
TEST_F(Preview, WithoutLinesOrBlockThereAreNoFrameRows) {
  record.displayOptions = "1036373740";
  record.leadingBlankLines = 1;
  record.trailingBlankLines = 1;
  record.prefaceText = "\x15Plain";
  show("P");
  EXPECT_EQ(bytes(2, 1, 78), std::string(78, ' ')) << dump(screen());
  EXPECT_EQ(bytes(3, 1, 78), " Plain" + std::string(72, ' '));
  EXPECT_EQ(bytes(4, 1, 78), std::string(78, ' '));  // not underlined
  EXPECT_EQ(bytes(5, 1, 9), " line 1.1");
  EXPECT_EQ(bytes(7, 1, 9), " line 1.3");
  EXPECT_EQ(bytes(8, 1, 78), std::string(78, ' '));
  EXPECT_EQ(bytes(9, 1, 78), kBrowseHelp);
}

// Both preface rows go, the underline row included: graphic line in row 2, half blocks in row 3,
// and the body follows at once in row 4.
TEST_F(Preview, EmptyPrefaceGivesNoPrefaceRows) {
  record.prefaceText = "";
  record.leadingBlankLines = 0;
  show("P");
  EXPECT_EQ(bytes(3, 1, 1), "\xDC") << dump(screen());
  EXPECT_EQ(bytes(4, 1, 9), " line 1.1");
}

struct CutCase {
  const char* keys;
  std::string row;
};

// The body text gets 76 bytes after its leading blank, and the four-byte line number lowers that
// to 72. Both expected rows add up to 80: 1 + 76 + 3, and 4 + 1 + 72 + 3.
TEST_F(Preview, LongLinesAreCutToTheWidth) {
  std::string longLine;
  for (int i = 0; i < 10; ++i) longLine += "0123456789";
  db = "@@001\r\n" + longLine + "\r\n";
  record.leadingBlankLines = 0;
  // Title, graphic line, half blocks, two preface rows: the body is row 6.
  const CutCase cases[] = {{"P", " " + longLine.substr(0, 76) + "   "},
                           {"PT", "05:  " + longLine.substr(0, 72) + "   "}};
  for (const CutCase& c : cases) {
    show(c.keys);
    EXPECT_EQ(bytes(6, 1, 80), c.row) << c.keys << "\n" << dump(screen());
  }
}

// The row must be painted as well as counted: columns 1 to 78 carry the block's background
// although there is no text, and columns 79 and 80 stay outside it.
TEST_F(Preview, EmptyBodyLineIsARowOfItsOwn) {
  db = "@@001\r\n\r\nsecond\r\n";
  record.leadingBlankLines = 0;
  show("P");
  EXPECT_EQ(bytes(6, 1, 80), std::string(80, ' ')) << dump(screen());
  EXPECT_EQ(colors(6, 1, 78), (Colors{7, 1}));
  EXPECT_EQ(colors(6, 79, 2), (Colors{7, 0}));
  EXPECT_EQ(bytes(7, 1, 7), " second");
}

// The pair ends the message wherever it stands in the line, and that line is dropped whole. The
// lower half blocks in row 7 prove that neither it nor "nor this" was drawn.
TEST_F(Preview, ALineHoldingTwoAtSignsEndsTheMessage) {
  db = "@@001\r\nshown\r\nnot @@ shown\r\nnor this\r\n@@002\r\nnext\r\n";
  record.leadingBlankLines = 0;
  show("P");
  EXPECT_EQ(bytes(6, 1, 6), " shown") << dump(screen());
  EXPECT_EQ(bytes(7, 1, 1), "\xDF");
}

// Eleven cells are expected: the leading blank, "a", four control bytes, the escape byte and
// "[0mb". The frame row right below shows that none of them moved the output to another row, and
// the tone check that the 07 byte was drawn without sounding.
TEST_F(Preview, ControlBytesShowAsGlyphs) {
  // (A LF is no glyph here: it ends the line.)
  db = std::string("@@001\r\na\x0c\x07\x09\x0b\x1b[0mb\r\n");
  record.leadingBlankLines = 0;
  show("P");
  EXPECT_EQ(bytes(6, 1, 11), std::string(" a\x0c\x07\x09\x0b\x1b[0mb")) << dump(screen());
  EXPECT_EQ(bytes(6, 12, 67), std::string(67, ' '));
  EXPECT_EQ(bytes(7, 1, 1), "\xDF");
  for (const auto& tone : backend.tones()) EXPECT_NE(tone.frequency, 800);
}

// The preview shows bytes: a cut falls inside an escape sequence as anywhere else, and an
// unfinished control string blanks nothing after it.
TEST_F(Preview, EveryByteUpToTheCutShows) {
  // Seventy letters leave six of the 76 bytes, so the cut falls after the escape byte and "[31;4".
  // The second line starts with four bytes of its own, which leaves room for 72 of its 80 "z".
  const std::string as(70, 'a');
  const std::string dcs = "x\x1bPq" + std::string(80, 'z');
  db = "@@001\r\n" + as + "\x1b[31;44mXYZ\r\n" + dcs + "\r\n";
  record.leadingBlankLines = 0;
  show("P");
  EXPECT_EQ(bytes(6, 1, 80), " " + as + "\x1b[31;4" + "   ") << dump(screen());
  EXPECT_EQ(bytes(7, 1, 80), " " + dcs.substr(0, 76) + "   ") << dump(screen());
}

// The database ends at message 3. Number 9 still gets its title and preface, and the frame closes
// in row 6, where the body would have started.
TEST_F(Preview, MessageBeyondTheLastShowsOnlyTheFrame) {
  record.nextMessage = 9;
  record.leadingBlankLines = 0;
  show("P");
  EXPECT_EQ(title(), "009") << dump(screen());
  EXPECT_EQ(bytes(5, 1, 17), " " + std::string(16, '-'));
  EXPECT_EQ(bytes(6, 1, 1), "\xDF");
  EXPECT_EQ(bytes(7, 1, 1), "\xC4");
  EXPECT_EQ(bytes(8, 1, 78), kBrowseHelp);
}

struct StepCase {
  const char* keys;
  const char* title;
};

// The start is message 1 of 3, so "PNNN" goes 1, 2, 3, 1. In "PTPTN" the second T turns the line
// numbers off again, which is why the body row read after the loop has no prefix.
TEST_F(Preview, StepsWrapAroundBothEnds) {
  const StepCase cases[] = {
      {"PP", "003"},     // P at message 1 shows the last message
      {"PPN", "001"},    // and N after the last one the first
      {"PN", "002"},     //
      {"PNNN", "001"},   //
      {"PZ", "001"},     // any other key beeps and shows the same message
      {"PTPTN", "001"},  // T shows the same message again
  };
  for (const StepCase& c : cases) {
    show(c.keys);
    EXPECT_EQ(title(), c.title) << c.keys << "\n" << dump(screen());
  }
  // All cases share one backend, so the count covers the whole loop: only the Z beeped.
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(bytes(8, 1, 9), " line 1.1");
}

struct LeaveCase {
  const char* keys;
  const char* next;
};

// What counts is the message on the screen, not the one the preview started from, and the step
// wraps: "PPQ" leaves while 3 is shown and sets 1, "PPPQ" leaves at 2 and sets 3.
TEST_F(Preview, LeavingSetsTheMessageAfterTheLastShown) {
  const LeaveCase cases[] = {
      {"PQ", " 2 "}, {"P\r", " 2 "}, {"PPQ", " 1 "}, {"PNq", " 3 "}, {"PPPQ", " 3 "}};
  for (const LeaveCase& c : cases) {
    show(c.keys);
    EXPECT_EQ(bytes(kNextRow, kValueColumn, 3), c.next) << c.keys << "\n" << dump(screen());
    EXPECT_EQ(colors(kNextRow, kValueColumn, 3), (Colors{11, 0})) << c.keys;
  }
}

TEST_F(Preview, SequenceModeStepsEveryTwoSecondsUntilS) {
  db = database(10);
  record.messageCount = 10;
  record.nextMessage = 4;
  // These keys have to be queued before show(), which adds none of its own here and runs the
  // editor at once.
  press("PS");                  // 4 shown, then S: 5 at tick 0, 6 at 36, 7 at 72
  backend.pressKeyAt(90, "s");  // typed while 7 is shown, read when its pause ends
  show("");
  // Two seconds are 36 clock ticks. The key typed at tick 90 waits for the third pause to end at
  // 108, so message 7 gets its full time and no fourth pause starts.
  EXPECT_EQ(backend.pauses(), (std::vector<int>{36, 36, 36}));
  EXPECT_EQ(title(), "007") << dump(screen());
  EXPECT_EQ(bytes(13, 1, 78), kBrowseHelp);  // the sequence help row written over
  EXPECT_EQ(bytes(14, 1, 80), std::string(80, ' '));
}

struct SequenceLeaveCase {
  const char* name;
  std::int16_t start;
  std::vector<std::pair<int, std::string>> keysAt;  // clock tick, key
  std::vector<int> pauses;
  const char* next;
};

// In the first case the stop takes effect at tick 108 with 7 on the screen, and the waiting Q then
// sets 8. In the second, S shows 2 at tick 0 and 3 at 36; the Q typed at 40 is read at 72 and sets
// 4.
TEST_F(Preview, LeavingSequenceModeSetsTheMessageAfterTheShownOne) {
  db = database(10);
  record.messageCount = 10;
  const SequenceLeaveCase cases[] = {
      {"S while 7 is shown stops there, Q then leaves",
       4,
       {{90, "s"}, {90, "Q"}},
       {36, 36, 36},
       " 8 "},
      {"Q read after the second pause, while 3 is shown", 1, {{40, "Q"}}, {36, 36}, " 4 "},
  };
  for (const SequenceLeaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh backend for each case, so that the recorded pauses and the key ticks belong to that
    // case alone.
    backend = ScriptedBackend();
    record.nextMessage = c.start;
    press("PS");
    for (const auto& [tick, key] : c.keysAt) backend.pressKeyAt(tick, key);
    show("");
    EXPECT_EQ(backend.pauses(), c.pauses);
    EXPECT_EQ(bytes(kNextRow, kValueColumn, 3), c.next) << dump(screen());
  }
}

// glimber runs made while the editor is open move the file's nextMessage on (and its store
// commands the count): a look starts from them until the operator sets the numbers.
TEST_F(Preview, StartsFromTheFilesNumbersUntilTheOperatorSetsThem) {
  db = database(5);
  struct Case {
    const char* name;
    const char* keys;
    std::function<void(ConfigRecord&)> changeFile;  // at the first key
    const char* title;
  };
  // The second case needs the new count as well: from 3, two steps reach 5 with five messages, but
  // would wrap to 2 with three. In the third, the operator's number wins although the file already
  // says 3 when it is typed.
  const Case cases[] = {
      {"a run moved the next message on", "P", [](ConfigRecord& f) { f.nextMessage = 3; }, "003"},
      {"the count comes with it: 3, 4, 5", "PNN",
       [](ConfigRecord& f) {
         f.messageCount = 5;
         f.nextMessage = 3;
       },
       "005"},
      {"the operator's own next message", "02\rP", [](ConfigRecord& f) { f.nextMessage = 3; },
       "002"},
      {"the numbers of another database", "P",
       [](ConfigRecord& f) {
         f.databaseFile = "OTHER.DAT";
         f.nextMessage = 3;
       },
       "001"},
      {"a file that is not version 5", "P",
       [](ConfigRecord& f) {
         f.displayOptions = "11363737";
         f.nextMessage = 3;
       },
       "001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend = ScriptedBackend();
    backend.onKey = [&](int count) {
      // The file changes when the first key is handed out: after show() has stored the original
      // record and the editor has started, but before the preview opens. Later keys must not write
      // it again.
      if (count != 1) return;
      ConfigRecord onDisk = record;
      c.changeFile(onDisk);
      writeConfigFile(onDisk);
    };
    show(c.keys);
    EXPECT_EQ(title(), c.title) << dump(screen());
  }
}

// The editor ends here, so show() cannot be used: it requires a run that still waits.
TEST_F(Preview, EscInSequenceModeEndsTheEditor) {
  writeConfigFile(record);
  writeFile("GLIMBER.DAT", db);
  press("PS");
  backend.pressKeyAt(10, "\x1b");  // Esc in sequence mode ends the editor
  EXPECT_EQ(run(), 0);
  ASSERT_TRUE(backend.finalScreen());
  EXPECT_EQ(bytesAt(*backend.finalScreen(), 1, 1, 80), std::string(80, ' '));
}

TEST_F(Preview, SequenceModeShowsItsHelpRowWhileStepping) {
  writeFile("GLIMBER.DAT", database(3));
  // The screen has to be read in the middle of a run, so the test owns the console that its pause
  // callback looks at.
  ScriptedBackend pausing;
  Console pausingConsole(pausing);
  // Reads the screen at every pause: the rows that sequence mode shows before it moves on.
  std::vector<std::string> titles;
  std::vector<std::string> helpRows;
  pausing.onPause = [&](int) {
    const Screen& shown = pausingConsole.screen();
    titles.push_back(bytesAt(shown, 1, 39, 3));
    helpRows.push_back(bytesAt(shown, shown.cursorRow(), 1, 78));
  };
  EditorState state(pausingConsole);
  state.record = record;
  // The record is set before this call, which has nothing but the state to work from.
  deriveWorkingValues(state);
  state.databasePath = installDir() + "GLIMBER.DAT";
  pausing.pressKeys("S");
  // From message 1, S shows 2 at tick 0, 3 at 36 and 1 at 72. The Q typed at 100 is read when the
  // third pause ends, so leaving sets message 2.
  pausing.pressKeyAt(100, "Q");
  EXPECT_EQ(previewCommand(state), Next::MainScreen);
  EXPECT_EQ(titles, (std::vector<std::string>{"002", "003", "001"}));
  EXPECT_EQ(helpRows, std::vector<std::string>(3, kSequenceHelp));
  EXPECT_EQ(state.record.nextMessage, 2);
  EXPECT_TRUE(state.settingChanged[kNextMessageSetting]);
  EXPECT_TRUE(pausingConsole.screen().cursor().visible);
  // Leaving ended sequence mode: the next preview waits in browse mode.
  pausing.pressKeys("");
  EXPECT_THROW(previewCommand(state), ScriptExhausted);
  EXPECT_EQ(bytesAt(pausingConsole.screen(), pausingConsole.screen().cursorRow(), 1, 78),
            kBrowseHelp);
}

// T is pressed in the first preview alone. Row 2 is a leading blank line and would start with "01:
// " if the numbers were still on.
TEST_F(Preview, LineNumbersLastOnlyOnePreview) {
  show("PTQP");
  EXPECT_EQ(bytes(2, 1, 4), "    ") << dump(screen());
  EXPECT_EQ(title(), "002");
}

// The database file is not written here. The editor ends with code 1 and names the full path,
// instead of going back to the main screen.
TEST_F(Preview, MissingDatabaseIsNamed) {
  writeConfigFile(record);
  press("P");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(row(1), "GLIMBER is unable to find " + installDir() + "GLIMBER.DAT!");
}

}  // namespace
}  // namespace glim
