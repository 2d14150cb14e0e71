/*
 * Checks how lineInput and askYesNo turn scripted keys into a result, a screen and beeps, and how
 * a prompt box is drawn and cleared. A test queues its keys or pastes in the scripted backend of a
 * Bench, calls the function, then reads the screen, the tones and the unread keys, so the script
 * has to be queued before the call. When it runs out while input still waits, ScriptExhausted
 * leaves the call, and several tests use that to look at the screen in mid-input.
 */
#include "editor/line_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "console/scripted_backend.h"
#include "tests/support/command_bench.h"
#include "tests/support/screen_text.h"

namespace glim {
namespace {

using test::bytesAt;
using test::rowBytesTrimmed;

constexpr int kRow = 21;
constexpr int kColumn = 10;

struct Bench : test::CommandBench {
  // Input starts where the cursor stands, so this fixes the column from which shown() reads.
  Bench() { console.locate(kRow, kColumn); }
  // The keys as bytes; "~" stands for the Right arrow (an extended key).
  void press(const std::string& script) {
    // Each byte becomes a key of its own, so a script can't type a literal tilde.
    for (char c : script) backend.pressKey(c == '~' ? keys::right() : std::string(1, c));
  }
  const Screen& screen() const { return console.screen(); }
  // What the input row shows from the input column on.
  std::string shown() const {
    std::string row = rowBytesTrimmed(screen(), kRow);
    // Columns count from 1, so column 10 is index 9. A trimmed row may end before that, and substr
    // would throw if it started past the end.
    return row.size() < kColumn ? "" : row.substr(kColumn - 1);
  }
  int beeps() const { return static_cast<int>(backend.tones().size()); }
};

// A maxLength of 0 sets no limit of zero characters: cases with plain() type several letters
// without a beep.
LineInputOptions plain(int maxLength = 0) {
  LineInputOptions o;
  o.maxLength = maxLength;
  return o;
}
// The 12 characters are eight for the name, the dot and three for the extension.
LineInputOptions fileName() {
  LineInputOptions o = plain(12);
  o.upperCase = o.fileNameRules = true;
  return o;
}
LineInputOptions path() {
  LineInputOptions o = plain(30);
  o.upperCase = o.pathRules = true;
  return o;
}
LineInputOptions digits() {
  LineInputOptions o = plain(3);
  o.digitsOnly = true;
  return o;
}
// Takes the options by value, so the preset goes into a copy.
LineInputOptions withPreset(LineInputOptions o, const std::string& preset) {
  o.preset = preset;
  return o;
}

struct Case {
  const char* name;
  LineInputOptions options;
  std::string keys;
  std::string result;
  std::string shown;
  int beeps;
  // Keys that the input must leave unread; the default lets nearly all rows omit it.
  std::size_t keysLeft = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failure prints the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class LineInputCases : public ::testing::TestWithParam<Case> {};

TEST_P(LineInputCases, ResultScreenAndBeeps) {
  const Case& c = GetParam();
  Bench bench;
  bench.press(c.keys);
  std::string result = lineInput(bench.state, c.options);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(bench.shown(), c.shown) << test::dump(bench.screen());
  EXPECT_EQ(bench.beeps(), c.beeps);
  EXPECT_EQ(bench.backend.keysLeft(), c.keysLeft);
  // Enter leaves the cursor at column 1 of the next row.
  EXPECT_EQ(bench.screen().cursorRow(), kRow + 1);
  EXPECT_EQ(bench.screen().cursorColumn(), 1);
}

// Some rows traced: in LongestFileName the ninth letter X brings its own dot, XYZ fills the
// extension and Q beeps. In MaxLengthRefusesEvenArrows ABC fills the field, D and the arrow beep,
// Backspace makes room and Z gives ABZ. In DigitsOnly the beeps are for a, the arrow, 4 and 5,
// while a plain field with room ignores an arrow silently. In SingleKeyEndsAtFirstKey the arrow is
// skipped, y ends the input and Z stays unread. The split literal keeps B out of the hex escape
// before it.
const Case kCases[] = {
    {"EightLettersContinueAsExtension", fileName(), "ABCDEFGHX\r", "ABCDEFGH.X", "ABCDEFGH.X", 0},
    {"LongestFileName", fileName(), "ABCDEFGHXYZQ\r", "ABCDEFGH.XYZ", "ABCDEFGH.XYZ", 1},
    {"DotFirstBeeps", fileName(), ".A\r", "A", "A", 1},
    {"SecondDotBeeps", fileName(), "AB.C.D\r", "AB.CD", "AB.CD", 1},
    {"ThreeExtensionCharsRefuseAll", fileName(), "A.BCDEF\r", "A.BCD", "A.BCD", 2},
    {"FileNameRefusesSpace", fileName(), "A B\r", "AB", "AB", 1},
    {"FileNameUpperCases", fileName(), "ab.c\r", "AB.C", "AB.C", 0},
    {"FileNameAllowsColonAndBackslash", fileName(), "C:\\X\r", "C:\\X", "C:\\X", 0},
    {"PathDigitFirstBeeps", path(), "1C\r", "C", "C", 1},
    {"PathBackslashFirstBeeps", path(), "\\C\r", "C", "C", 1},
    {"PathLetterThenLetter", path(), "CD\r", "C:\\D", "C:\\D", 0},
    {"PathLetterColonLetter", path(), "C:D\r", "C:\\D", "C:\\D", 0},
    {"PathLetterColonBackslash", path(), "C:\\\r", "C:\\", "C:\\", 0},
    {"PathLowerCaseDrive", path(), "d:glim\r", "D:\\GLIM", "D:\\GLIM", 0},
    {"PathRefusesSpace", path(), "C D\r", "C:\\D", "C:\\D", 1},
    {"HostPathKeptAsTyped", path(), "/srv/Www\r", "/srv/Www", "/srv/Www", 0},
    {"HostPathRefusesSpace", path(), "/a b\r", "/ab", "/ab", 1},
    {"HostPathAtMaxLength", path(), "/" + std::string(30, 'x') + "\r", "/" + std::string(29, 'x'),
     "/" + std::string(29, 'x'), 1},
    {"ArrowWipesPresetAndAddsNothing", withPreset(fileName(), "OLD.TXT"), "~\r", "", "", 0},
    {"KeyReplacesPreset", withPreset(fileName(), "OLD.TXT"), "n\r", "N", "N", 0},
    {"EnterKeepsPresetUnchanged", withPreset(fileName(), "old name"), "\r", "old name", "old name",
     0},
    {"SpaceOnPresetAppends", withPreset(plain(39), "AB"), " C\r", "AB C", "AB C", 0},
    {"SpaceOnPresetRefusedForFileNames", withPreset(fileName(), "AB"), " C\r", "ABC", "ABC", 1},
    {"BackspaceOnPreset", withPreset(fileName(), "ABC"), "\bD\r", "ABD", "ABD", 0},
    {"DeleteCodeOnPreset", withPreset(plain(), "ABC"), "\x7f\r", "AB", "AB", 0},
    {"BackspaceOnEmptyText", plain(), "\b\bA\r", "A", "A", 0},
    {"CtrlYEmptiesLine", withPreset(plain(), "ABC"), "X\x19Y\r", "Y", "Y", 0},
    {"CtrlYOnPreset", withPreset(plain(), "ABC"), "\x19\r", "", "", 0},
    {"MaxLengthRefusesEvenArrows", plain(3), "ABCD~\bZ\r", "ABZ", "ABZ", 2},
    {"CtrlYAtMaxLength", plain(3), "ABC\x19X\r", "X", "X", 0},
    {"ControlAndExtendedKeysIgnored", plain(),
     "A\t~\x01\x82"
     "B\r",
     "AB", "AB", 0},
    {"DigitsOnly", digits(), "1a~2345\r", "123", "123", 4},
    {"DigitsOnlyWipesPreset", withPreset(digits(), "12"), "x7\r", "7", "7", 1},
    {"SingleKeyEnterIsEmpty", singleKeyOptions(false), "\b\x19\r", "", "", 0},
    {"SingleKeyEnterKeepsPreset", withPreset(singleKeyOptions(false), "2"), "\r", "2", "2", 0},
    {"SingleKeyEndsAtFirstKey", singleKeyOptions(false), "~yZ", "Y", "Y", 0, 1},
    {"SingleKeyReplacesPreset", withPreset(singleKeyOptions(false), "2"), "5", "5", "5", 0},
    {"NoEchoShowsNothing", singleKeyOptions(true), "q", "Q", "", 0},
};

// The case name becomes part of the test name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(All, LineInputCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineInput, PresetIsWipedFromTheScreen) {
  Bench bench;
  bench.press("X");
  LineInputOptions options = withPreset(plain(), "HELLO WORLD");
  // The script ends after X without Enter, so the exception freezes the screen as it is while the
  // second key is awaited. Leftovers of the preset would show as XELLO WORLD.
  EXPECT_THROW(lineInput(bench.state, options), ScriptExhausted);
  EXPECT_EQ(bench.shown(), "X");
  EXPECT_EQ(bench.screen().cursor().column, kColumn + 1);
}

TEST(LineInput, CursorShapeWhileWaiting) {
  Bench bench;
  // Values set apart from each other, so that swapped start and stop lines would fail the checks
  // below.
  bench.state.cursorStartLine = 11;
  bench.state.cursorStopLine = 12;
  bench.press("A");
  EXPECT_THROW(lineInput(bench.state, plain()), ScriptExhausted);
  const CursorState& cursor = bench.screen().cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.startLine, 11);
  EXPECT_EQ(cursor.stopLine, 12);
  EXPECT_EQ(cursor.column, kColumn + 1);

  // Without echo the cursor stays hidden during the wait.
  Bench hidden;
  EXPECT_THROW(lineInput(hidden.state, singleKeyOptions(true)), ScriptExhausted);
  EXPECT_FALSE(hidden.screen().cursor().visible);
}

TEST(LineInput, EscapeAndCtrlCQuit) {
  for (const char* key : {"\x1b", "\x03"}) {
    Bench bench;
    // Joined at run time because C is a hex digit: written in one literal after the escape, it
    // would become part of the escape's number.
    bench.press(std::string("AB") + key + "C\r");
    EXPECT_THROW(lineInput(bench.state, withPreset(plain(), "OLD")), QuitEditor);
  }
}

TEST(LineInput, TypedCharactersAreShownInTheCurrentColour) {
  Bench bench;
  bench.console.setColor(7);
  bench.press("ab\r");
  lineInput(bench.state, plain());
  // The run covers just the two typed characters: foreground 7 on background 0.
  EXPECT_EQ(test::runColors(bench.screen(), kRow, kColumn, 2), (test::Colors{7, 0}));
}

struct YesNoCase {
  bool defaultYes;
  std::string keys;
  YesNoAnswer answer;
  std::string word;
};

TEST(AskYesNo, Answers) {
  const YesNoCase cases[] = {
      {false, "\r", YesNoAnswer::No, "No"},     {true, "\r", YesNoAnswer::Yes, "Yes"},
      {false, "xq y", YesNoAnswer::Yes, "Yes"}, {true, "n", YesNoAnswer::No, "No"},
      {true, "a", YesNoAnswer::Abort, "Abort"}, {false, "A", YesNoAnswer::Abort, "Abort"},
      {false, "Y", YesNoAnswer::Yes, "Yes"},
  };
  // Other keys are skipped without a beep: in the script "xq y" the x, the q and the space do
  // nothing and y answers. Enter gives the default, and the whole word is shown although one key
  // was pressed.
  for (const YesNoCase& c : cases) {
    Bench bench;
    // Queued ahead of the case's own keys. In the first case, Enter with default No, a Y taken
    // from it would turn the answer into Yes.
    bench.backend.pressKey(keys::extended('Y'));  // an extended key is never an answer
    bench.press(c.keys);
    EXPECT_EQ(askYesNo(bench.state, c.defaultYes), c.answer) << c.keys;
    EXPECT_EQ(bench.shown(), c.word) << c.keys;
    EXPECT_EQ(bench.beeps(), 0) << c.keys;
    EXPECT_EQ(bench.screen().cursorRow(), kRow + 1);
    EXPECT_EQ(bench.screen().cursorColumn(), 1);
  }
}

TEST(AskYesNo, EscapeQuits) {
  Bench bench;
  bench.press("\x1b");
  EXPECT_THROW(askYesNo(bench.state, true), QuitEditor);
}

// Text pasted into the terminal: line input types its printable characters and nothing else
// (its Enter does not end the input, its Esc does not quit); a one-key answer never comes from
// it.
TEST(LineInput, PastedTextIsTypedWithoutItsControlKeys) {
  Bench bench;
  bench.backend.pasteText("\r\x7f\t");  // no printable character: the preset stays
  // Here a replaces the preset, b and c follow, and the control bytes drop out. If they counted,
  // Enter would end the input at ab, Esc would quit and Ctrl-Y would empty the line.
  bench.backend.pasteText("ab\rc\x1b\x03\x08\x19\x1a");
  bench.backend.pasteText("d\r");
  bench.press("\r");
  EXPECT_EQ(lineInput(bench.state, withPreset(plain(39), "OLD")), "abcd");
  EXPECT_EQ(bench.shown(), "abcd");
  EXPECT_EQ(bench.beeps(), 0);
  // The pasted Ctrl-Z is dropped too, so it does not suspend the program.
  EXPECT_EQ(bench.backend.suspendCount(), 0);

  // A pasted Backspace must not shorten the preset, which the typed Enter then returns whole.
  Bench kept;
  kept.backend.pasteText("\r\x08");
  kept.press("\r");
  EXPECT_EQ(lineInput(kept.state, withPreset(plain(39), "OLD")), "OLD");
}

TEST(LineInput, PastedTextGoesThroughTheRules) {
  Bench bench;
  bench.backend.pasteText("c d");
  bench.press("\r");
  EXPECT_EQ(lineInput(bench.state, path()), "C:\\D");
  EXPECT_EQ(bench.beeps(), 1);  // the space
}

// A paste that the rules refuse in part, or that overflows the field, beeps once; a typed key
// after it beeps again.
TEST(LineInput, APasteBeepsAtMostOnce) {
  Bench bench;
  // ABCDEFGH fills the name, ij and k become .IJK, and the field is full at 12 characters. The six
  // spaces and l, m and n are all refused, yet they share one beep.
  bench.backend.pasteText("ab cd ef gh ij kl mn");
  bench.press("zz\r");
  EXPECT_EQ(lineInput(bench.state, fileName()), "ABCDEFGH.IJK");
  EXPECT_EQ(bench.beeps(), 3);  // the paste once, each typed z once
}

TEST(LineInput, OneKeyAnswersAreNeverPasted) {
  Bench single;
  single.backend.pasteText("Y\r5");
  single.press("n");
  EXPECT_EQ(lineInput(single.state, singleKeyOptions(false)), "N");
  // The paste is read and thrown away, not left queued for a later question.
  EXPECT_EQ(single.backend.keysLeft(), 0u);

  // The paste holds Enter, y and Esc. Taken as keys, they would give the default, give Yes or
  // quit; instead the question still waits when the script ends. Both defaults are tried because
  // Enter depends on them.
  for (bool defaultYes : {false, true}) {
    Bench bench;
    bench.backend.pasteText("fix\ry\x1b");
    EXPECT_THROW(askYesNo(bench.state, defaultYes), ScriptExhausted);
    EXPECT_EQ(bench.shown(), "");
    EXPECT_EQ(bench.beeps(), 0);
  }
}

// Ctrl-Z suspends the program at the key wait and is no key: the preset stays, no beep.
TEST(LineInput, CtrlZSuspendsAndIsNoKey) {
  Bench bench;
  bench.press("\x1a\r");
  EXPECT_EQ(lineInput(bench.state, withPreset(plain(39), "OLD")), "OLD");
  EXPECT_EQ(bench.backend.suspendCount(), 1);
  EXPECT_EQ(bench.beeps(), 0);

  Bench single;
  // Split because 2 is a hex digit and would join the escape; the y further down is none and needs
  // no split.
  single.press(
      "\x1a"
      "2");
  EXPECT_EQ(lineInput(single.state, withPreset(singleKeyOptions(false), "1")), "2");
  EXPECT_EQ(single.backend.suspendCount(), 1);

  Bench question;
  question.press("\x1ay");
  EXPECT_EQ(askYesNo(question.state, false), YesNoAnswer::Yes);
  EXPECT_EQ(question.backend.suspendCount(), 1);
}

TEST(PromptArea, OpenThenClearBlanksExactlyTheFrame) {
  Bench bench;
  // Fills the rows around the box, so that any cell cleared outside the frame shows up as a
  // missing mark.
  for (int row = 18; row <= 24; ++row) {
    bench.console.locate(row, 1);
    bench.console.write(std::string(79, '#'));
  }
  // The frame runs from column margin to column 80 - margin: 22 to 58 here, 37 columns wide.
  const PromptBox box = openPromptBox(bench.console, 22);
  const Screen& screen = bench.screen();
  EXPECT_EQ(box.margin(), 22);
  EXPECT_EQ(bytesAt(screen, 20, 22, 1), "\xDA");
  EXPECT_EQ(bytesAt(screen, 20, 58, 1), "\xBF");
  EXPECT_EQ(bytesAt(screen, 22, 22, 1), "\xC0");
  EXPECT_EQ(bytesAt(screen, 21, 58, 1), "\xB3");
  EXPECT_EQ(test::runColors(screen, 20, 22, 37), (test::Colors{15, 0}));
  // The frame is drawn in 15, but the current colour must be 7 again for the text that follows.
  EXPECT_EQ(screen.foreground(), 7);

  // Switched on first, so that the check after clear() proves that clear() hides it.
  bench.console.showCursor(true);
  box.clear();
  EXPECT_FALSE(screen.cursor().visible);
  for (int row = 20; row <= 22; ++row) {
    EXPECT_EQ(bytesAt(screen, row, 21, 1), "#");
    EXPECT_EQ(bytesAt(screen, row, 22, 37), std::string(37, ' '));
    EXPECT_EQ(bytesAt(screen, row, 59, 1), "#");
  }
  EXPECT_EQ(bytesAt(screen, 19, 22, 37), std::string(37, '#'));
  EXPECT_EQ(bytesAt(screen, 23, 22, 37), std::string(37, '#'));
}

}  // namespace
}  // namespace glim

namespace glim {
namespace {

// The preface prompt: a 39-character preset ends in column 71, so wiping it moves the cursor
// further left than the rest of the row is wide. The wipe must stay on its row.
TEST(LineInput, LongPresetNearTheRightEdgeIsWipedInPlace) {
  Bench bench;
  openPromptBox(bench.console, 5);
  // The prompt takes 24 columns from column 9, so input starts in column 33 and the 39 characters
  // reach column 71, inside the right border at 75.
  bench.console.locate(21, 9);
  bench.console.write("Enter New Preface Text: ");
  LineInputOptions options = plain(39);
  options.preset = std::string(39, 'p');
  bench.press("x\r");
  EXPECT_EQ(lineInput(bench.state, options), "x");
  EXPECT_EQ(
      rowBytesTrimmed(bench.screen(), 21),
      std::string(4, ' ') + "\xB3   Enter New Preface Text: x" + std::string(41, ' ') + "\xB3");
  // The bottom border would be damaged if the wipe ran over into the next row.
  EXPECT_EQ(bytesAt(bench.screen(), 22, 5, 71), "\xC0" + std::string(69, '\xC4') + "\xD9");
}

}  // namespace
}  // namespace glim
