/*
 * Checks the commands that edit the text settings: the two output file names, the destination
 * path, the database file and the preface text. Each is run on a bench with scripted keys, then
 * judged by the record, the change flags, the returned Next value and the screen. A command that
 * changed something asks for the main screen, and one that changed nothing goes back to the
 * command prompt. The preface command has more steps: after the text comes the underline question,
 * then a warning if an "@" in the text conflicts with other settings. The last tests run the whole
 * editor to see what stays on the screen afterwards.
 */
#include "editor/text_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/at_variable_warning.h"
#include "editor/line_input.h"
#include "screens/screen_helpers.h"
#include "tests/support/command_bench.h"
#include "tests/support/editor_fixture.h"

namespace glim::test {
namespace {

// Keys [1] and [2] as the command table binds them.
Next colorFileCommand(EditorState& state) { return fileNameCommand(state, kColorFileSetting); }
// Bench::run takes a function of the state alone, so these wrappers fix the setting argument.
Next monoFileCommand(EditorState& state) { return fileNameCommand(state, kMonoFileSetting); }

// One command run directly on an editor state, as the command prompt starts it.
struct Bench : CommandBench {
  // The install directory is fixed because the database command builds its path from it, and a
  // test compares that path in full.
  explicit Bench(const ConfigRecord& record = sampleRecord()) : CommandBench(record) {
    state.installDir = "/srv/glimber/";
  }
  // For commands that return. Tests expecting an exception queue the keys on the backend and call
  // the command themselves.
  Next run(Next (*command)(EditorState&), const std::string& keys) { return runTo(command, keys); }
};

// The default options end in background code 40, which does not conflict with an "@" in the
// preface, so underlining alone decides about the warning unless a test passes other options.
ConfigRecord withPreface(const std::string& preface, const std::string& options = "1136373740") {
  ConfigRecord record = sampleRecord();
  record.prefaceText = preface;
  record.displayOptions = options;
  return record;
}

// Empties the input field, so that the keys after it replace the preset text instead of adding to
// it.
const std::string kCtrlY = "\x19";

// Typed letters are stored in upper case, so "glimber.ans" becomes the name already set and counts
// as no change.
TEST(FileNameCommand, EnterOnThePresetOrTheSameNameChangesNothing) {
  for (const std::string& keys : {std::string("\r"), kCtrlY + "glimber.ans\r"}) {
    Bench bench;
    EXPECT_EQ(bench.run(colorFileCommand, keys), Next::CommandPrompt) << keys;
    EXPECT_EQ(bench.state.record, sampleRecord());
    EXPECT_EQ(bench.flagsSet(), 0);
    // The prompt area is blank again.
    EXPECT_EQ(bytesAt(bench.screen(), 21, 20, 41), std::string(41, ' '));
  }
}

// The flag count of 1 matters as much as the flag itself: it shows that no other setting was
// marked along with this one.
TEST(FileNameCommand, StoresTheNewNameInTheFieldOfItsKey) {
  Bench color;
  EXPECT_EQ(color.run(colorFileCommand, kCtrlY + "new.ans\r"), Next::MainScreen);
  EXPECT_EQ(color.state.record.colorOutputFile, "NEW.ANS");
  EXPECT_TRUE(color.state.settingChanged[kColorFileSetting]);
  EXPECT_EQ(color.flagsSet(), 1);

  Bench mono;
  EXPECT_EQ(mono.run(monoFileCommand, kCtrlY + "b.asc\r"), Next::MainScreen);
  EXPECT_EQ(mono.state.record.monoOutputFile, "B.ASC");
  EXPECT_EQ(mono.state.record.colorOutputFile, "GLIMBER.ANS");
  EXPECT_TRUE(mono.state.settingChanged[kMonoFileSetting]);
  EXPECT_EQ(mono.flagsSet(), 1);
}

// Upper case applies to what is typed, not to the preset. Retyping a lower-case name therefore
// changes it, while a backspace and "x" replace just the last letter: "glimber.ans" becomes
// "glimber.anX".
TEST(FileNameCommand, LetterCaseCountsAndKeptCharactersKeepTheirCase) {
  ConfigRecord record = sampleRecord();
  record.colorOutputFile = "glimber.ans";
  Bench retyped(record);
  EXPECT_EQ(retyped.run(colorFileCommand, kCtrlY + "glimber.ans\r"), Next::MainScreen);
  EXPECT_EQ(retyped.state.record.colorOutputFile, "GLIMBER.ANS");

  Bench edited(record);
  EXPECT_EQ(edited.run(colorFileCommand, "\bx\r"), Next::MainScreen);
  EXPECT_EQ(edited.state.record.colorOutputFile, "glimber.anX");
}

// An empty name is refused by asking again. The first bench runs out of keys at that second
// prompt, which shows the old name as its preset; the second accepts the preset with Enter and
// leaves the record as it was.
TEST(FileNameCommand, EmptyNameAsksAgainWithTheCurrentValue) {
  Bench bench;
  bench.backend.pressKeys(kCtrlY + "\r");
  EXPECT_THROW(colorFileCommand(bench.state), ScriptExhausted);
  EXPECT_EQ(bytesAt(bench.screen(), 21, 24, 31), "Enter New Filename: GLIMBER.ANS");
  EXPECT_EQ(bench.flagsSet(), 0);

  Bench accepted;
  EXPECT_EQ(accepted.run(colorFileCommand, kCtrlY + "\r" + "\r"), Next::CommandPrompt);
  EXPECT_EQ(accepted.state.record, sampleRecord());
}

// A bare drive letter gets its colon and backslash, and a DOS path is put in upper case. A path
// with forward slashes keeps its case and gets "/" at the end unless it has one. An empty path is
// accepted here, unlike an empty file name, and stored as a change.
TEST(DestinationPathCommand, CompletesThePath) {
  struct Case {
    std::string typed;
    std::string stored;
  };
  for (const Case& c : {Case{"D", "D:\\"}, Case{"d:\\glim", "D:\\GLIM\\"}, Case{"D:", "D:\\"},
                        Case{"", ""}, Case{"C:\\BBS", "C:\\BBS\\"}, Case{"/srv/www", "/srv/www/"},
                        Case{"/srv/Www/", "/srv/Www/"}, Case{"/", "/"}}) {
    Bench bench;
    EXPECT_EQ(bench.run(destinationPathCommand, kCtrlY + c.typed + "\r"), Next::MainScreen)
        << c.typed;
    EXPECT_EQ(bench.state.record.destinationPath, c.stored) << c.typed;
    EXPECT_TRUE(bench.state.settingChanged[kDestinationSetting]) << c.typed;
    EXPECT_EQ(bench.flagsSet(), 1);
  }
  Bench unchanged;
  EXPECT_EQ(unchanged.run(destinationPathCommand, "\r"), Next::CommandPrompt);
  EXPECT_EQ(unchanged.flagsSet(), 0);
  EXPECT_EQ(bytesAt(unchanged.screen(), 21, 11, 59), std::string(59, ' '));
}

// A message number means nothing in another database, so a new name sets the next message from 7
// back to 1. That marks two settings as changed, hence the count of 2. Enter on the preset keeps
// the 7.
TEST(DatabaseFileCommand, NewNameRestartsRetrievalAndMovesTheDatabasePath) {
  ConfigRecord record = sampleRecord();
  record.nextMessage = 7;
  Bench bench(record);
  EXPECT_EQ(bench.run(databaseFileCommand, kCtrlY + "news.dat\r"), Next::MainScreen);
  EXPECT_EQ(bench.state.record.databaseFile, "NEWS.DAT");
  EXPECT_EQ(bench.state.databasePath, "/srv/glimber/NEWS.DAT");
  EXPECT_EQ(bench.state.record.nextMessage, 1);
  EXPECT_TRUE(bench.state.settingChanged[kDatabaseSetting]);
  EXPECT_TRUE(bench.state.settingChanged[kNextMessageSetting]);
  EXPECT_EQ(bench.flagsSet(), 2);

  Bench unchanged(record);
  EXPECT_EQ(unchanged.run(databaseFileCommand, "\r"), Next::CommandPrompt);
  EXPECT_EQ(unchanged.state.record.nextMessage, 7);
  EXPECT_EQ(unchanged.flagsSet(), 0);
}

// One run of the preface command: the stored text before and after, where a leading \x15 means not
// underlined, and the keys for both the text and the question.
struct PrefaceCase {
  const char* name;
  std::string before;
  std::string keys;
  Next next;
  std::string after;
  bool flagged;
  std::string question;  // the word of the underline question, empty when not asked
};

// GoogleTest finds this overload through the type's namespace and prints the name on a failure, in
// place of the raw bytes of the struct.
void PrintTo(const PrefaceCase& c, std::ostream* out) { *out << c.name; }

class PrefaceCommand : public ::testing::TestWithParam<PrefaceCase> {};

TEST_P(PrefaceCommand, StoresTextAndMarker) {
  const PrefaceCase& c = GetParam();
  // "K" must stay unread: none of these cases shows the warning.
  Bench fresh(withPreface(c.before));
  // The extra key works as a probe: a warning screen would consume it, and so would a question
  // that the case does not expect.
  fresh.backend.pressKeys(c.keys + "K");
  EXPECT_EQ(prefaceTextCommand(fresh.state), c.next);
  EXPECT_EQ(fresh.state.record.prefaceText, c.after);
  EXPECT_EQ(fresh.state.settingChanged[kPrefaceSetting], c.flagged);
  // The emptiness test is needed for the right answer: an empty text has no marker in front, yet
  // it counts as not underlined.
  EXPECT_EQ(fresh.state.prefaceUnderline, !c.after.empty() && c.after[0] != kNoUnderlineMarker);
  EXPECT_EQ(fresh.backend.keysLeft(), 1u);
  // A command that ends at the prompt has cleared the question again; the answer was read.
  std::string row21 = rowBytesTrimmed(fresh.screen(), 21);
  if (c.question.empty()) {
    // Returning to the main screen leaves the question standing, as that screen is drawn afresh,
    // so here its wording can still be read.
    EXPECT_EQ(row21.find("Toggle"), std::string::npos) << dump(fresh.screen());
  } else if (c.next == Next::MainScreen) {
    std::string question = "Toggle Underline " + c.question + " (y/N)? ";
    EXPECT_EQ(bytesAt(fresh.screen(), 21, 26, static_cast<int>(question.size())), question)
        << dump(fresh.screen());
  }
}

// The question's word names the state that a yes would switch to, so OFF goes with underlined
// text. Any answer other than y or Y keeps the state. For "\x15News" edited to "NewZ", n stores
// "\x15NewZ" and y stores "NewZ" without the marker.
const PrefaceCase kPrefaceCases[] = {
    {"TidiesSpaces", "Today's GLIMBER:", kCtrlY + "  Hello   big  world  \r" + "n",
     Next::MainScreen, "Hello big world", true, "OFF"},
    {"EnterOnTextAnsweredNo", "Today's GLIMBER:", "\rn", Next::CommandPrompt,
     "Today's GLIMBER:", false, "OFF"},
    {"EnterOnTextAnsweredEnter", "Today's GLIMBER:", "\r\r", Next::CommandPrompt,
     "Today's GLIMBER:", false, "OFF"},
    {"EnterOnTextAnsweredAbort", "Today's GLIMBER:", "\ra", Next::CommandPrompt,
     "Today's GLIMBER:", false, "OFF"},
    {"EnterOnTextAnsweredYes", "Today's GLIMBER:", "\ry", Next::MainScreen,
     "\x15Today's GLIMBER:", true, "OFF"},
    {"EditNotUnderlinedKeepsMarker", "\x15News", "\bZ\rn", Next::MainScreen, "\x15NewZ", true,
     "ON"},
    {"EditNotUnderlinedThenUnderline", "\x15News", "\bZ\ry", Next::MainScreen, "NewZ", true, "ON"},
    {"EnterNotUnderlinedThenUnderline", "\x15News", "\rY", Next::MainScreen, "News", true, "ON"},
    {"EmptyTextHasNoMarkerAndNoQuestion", "\x15News", kCtrlY + "   \r", Next::MainScreen, "", true,
     ""},
    {"EmptyStaysEmpty", "", "\r", Next::CommandPrompt, "", false, ""},
    // An empty preface counts as not underlined: the new text keeps the marker on No.
    {"TypedIntoEmpty", "", "Hi\rn", Next::MainScreen, "\x15Hi", true, "ON"},
    {"TypedIntoEmptyThenUnderline", "", "Hi\ry", Next::MainScreen, "Hi", true, "ON"},
};

// The case names become part of the test names, so they must be unique and consist of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(All, PrefaceCommand, ::testing::ValuesIn(kPrefaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The prompt takes 24 columns from column 9 and "News" four more, so the cursor stands in column
// 37, right after the text. A marker shown in the field would move both.
TEST(PrefaceCommandFlow, PresetHidesTheMarker) {
  Bench bench(withPreface("\x15News"));
  EXPECT_THROW(prefaceTextCommand(bench.state), ScriptExhausted);
  EXPECT_EQ(bytesAt(bench.screen(), 21, 9, 28), "Enter New Preface Text: News");
  EXPECT_EQ(bench.screen().cursor().column, 37);
}

// The same keys return to the prompt when the flag is clear. The choice follows the setting's
// flag, which an earlier visit may have set, and not just this visit's edit.
TEST(PrefaceCommandFlow, AlreadyChangedTextAnsweredNoStillRedraws) {
  Bench bench;
  bench.state.settingChanged[kPrefaceSetting] = true;
  EXPECT_EQ(bench.run(prefaceTextCommand, "\rn"), Next::MainScreen);
}

// The text in before is replaced by each run; what matters is its marker, since the n at the
// question keeps the underlining as it was.
struct WarningCase {
  const char* name;
  std::string before;
  std::string options;
  std::string settingLine;  // empty: no warning
};

void PrintTo(const WarningCase& c, std::ostream* out) { *out << c.name; }

class AtVariableWarning : public ::testing::TestWithParam<WarningCase> {};

TEST_P(AtVariableWarning, AfterThePrefaceCommand) {
  const WarningCase& c = GetParam();
  Bench bench(withPreface(c.before, c.options));
  // The last key closes the warning. Without a warning it stays unread, and that is how the two
  // outcomes are told apart, because both return to the main screen.
  EXPECT_EQ(bench.run(prefaceTextCommand, kCtrlY + "Hi @NAME\r" + "n" + "K"), Next::MainScreen);
  const Screen& s = bench.screen();
  if (c.settingLine.empty()) {
    EXPECT_EQ(bench.backend.keysLeft(), 1u);
    EXPECT_FALSE(atVariableConflict(bench.state));
    return;
  }
  EXPECT_TRUE(atVariableConflict(bench.state));
  EXPECT_EQ(bench.backend.keysLeft(), 0u);
  struct Line {
    int row;
    int color;
    std::string text;
  };
  for (const Line& line : {Line{8, 12, "WARNING! WARNING! WARNING!"},
                           Line{10, 14, "Your GLIMBER Preface Text contains an @-Variable and"},
                           Line{11, 14, "the following incompatible configuration setting:"},
                           Line{13, 15, c.settingLine},
                           Line{15, 14, "Be sure to correct this condition before saving!"}}) {
    int length = static_cast<int>(line.text.size());
    int column = centeredColumn(length);
    // The row is compared from column 1, so the padding is checked too. The 26-byte heading is
    // centred at column 27, which leaves 26 blanks before it.
    EXPECT_EQ(rowBytesTrimmed(s, line.row), std::string(column - 1, ' ') + line.text) << dump(s);
    EXPECT_EQ(runColors(s, line.row, column, length), (Colors{line.color, 0})) << line.row;
  }
  EXPECT_EQ(rowBytesTrimmed(s, 20), "Press any key to continue....");
  EXPECT_EQ(runColors(s, 20, 1, 29), (Colors{7, 0}));
  // The other rows must be empty, row 21 among them, where the underline question stood just
  // before.
  for (int r : {1, 2, 7, 9, 12, 14, 16, 21, 25}) EXPECT_EQ(rowBytesTrimmed(s, r), "") << r;
}

// Underlining and a background code other than 40 each conflict with an "@" in the text. When both
// apply, they are named together on the one setting line.
const WarningCase kWarningCases[] = {
    {"Underlined", "Today", "1136373740", "Preface Text Underlining"},
    {"Background", "\x15Today", "1136373744", "Color Background"},
    {"Both", "Today", "1136373744", "Preface Text Underlining and Color Background"},
    {"Neither", "\x15Today", "1136373740", ""},
};

INSTANTIATE_TEST_SUITE_P(All, AtVariableWarning, ::testing::ValuesIn(kWarningCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The text is underlined and holds an "@", so the warning is up when Esc is read. Esc leaves the
// whole editor by an exception rather than closing the warning like other keys.
TEST(AtVariableWarningKey, EscapeQuits) {
  Bench bench(withPreface("Today"));
  bench.backend.pressKeys(kCtrlY + "@\rn\x1b");
  EXPECT_THROW(prefaceTextCommand(bench.state), QuitEditor);
}

class TextSettingsRun : public EditorFixture {};

TEST_F(TextSettingsRun, UnchangedPrefaceAnsweredNoLeavesTheScreenStanding) {
  press("5\rn");
  // The mark is lost if the main screen is drawn again, so finding it after the run proves that
  // the command went back to the prompt without a redraw.
  markScreenAtKey(1);
  EXPECT_FALSE(run().has_value());
  EXPECT_TRUE(markStands()) << dump(screen());
  EXPECT_EQ(bytesAt(screen(), 5, 30, 21), "PRESENT CONFIGURATION");
  EXPECT_EQ(bytesAt(screen(), 21, 29, 23), "Configuration Command: ");
  // The question's frame and the [5] frame are gone.
  EXPECT_EQ(bytesAt(screen(), 20, 5, 17), std::string(17, ' '));
}

TEST_F(TextSettingsRun, WarningThenMainScreen) {
  // The literal is split after \x19 on purpose: a hex escape takes in all hex digits that follow,
  // so the "Ca" of "Call" would become part of it.
  press(std::string("5\x19") + "Call @NAME\r" + "n" + "k");
  EXPECT_FALSE(run().has_value());
  // The label takes 32 columns from column 6, so the new text starts in column 38, where its
  // colour is checked.
  EXPECT_EQ(bytesAt(screen(), 11, 6, 42), "[5]  Message Preface Text  [U]: Call @NAME");
  EXPECT_EQ(runColors(screen(), 11, 38, 10), (Colors{11, 0}));
}

}  // namespace
}  // namespace glim::test
