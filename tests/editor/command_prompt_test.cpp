/*
 * Runs the whole program from start-up with scripted keys and checks how the command prompt treats
 * them: keys that open a question, keys that are refused with a beep, and keys that end the run. A
 * run that uses up its keys stops at the point where it waits, without an exit status, and its
 * screen can then be examined. Tests that need several runs give each a fresh console on the same
 * installation, so they must not count on a changed configuration file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/editor_fixture.h"

namespace glim::test {
namespace {

class CommandPrompt : public EditorFixture {
 protected:
  // What a run leaves behind, in a form that two runs can be compared by. The status stays empty
  // when the program was still waiting for a key.
  struct Outcome {
    std::optional<int> status;
    std::string screen;
    std::size_t tones;
  };
  // A separate run on a fresh console with the same installation.
  Outcome runOn(const std::vector<std::string>& keys) {
    ScriptedBackend freshBackend;
    Console freshConsole(freshBackend);
    for (const std::string& key : keys) freshBackend.pressKey(key);
    Outcome outcome;
    try {
      // Running out of keys is an expected end here: the exception is swallowed, and screen and
      // beeps are read afterwards in either case.
      outcome.status = runGlimcfg(freshConsole, optionsFromEnvironment());
    } catch (const ScriptExhausted&) {
    }
    outcome.screen = dump(freshConsole.screen());
    outcome.tones = freshBackend.tones().size();
    return outcome;
  }
  void expectPromptStanding() {
    // The prompt's 23 characters start at column 29, which puts the cursor at 29 + 23 = 52.
    EXPECT_EQ(bytesAt(screen(), 21, 29, 23), "Configuration Command: ") << dump(screen());
    EXPECT_EQ(screen().cursor().row, 21);
    EXPECT_EQ(screen().cursor().column, 52);
    EXPECT_TRUE(screen().cursor().visible);
  }
};

TEST_F(CommandPrompt, LowerCaseCommandKeysWorkLikeUpperCase) {
  for (const char* key : {"p", "x"}) {
    std::string upper(1, static_cast<char>(key[0] - 'a' + 'A'));
    Outcome lower = runOn({key});
    Outcome expected = runOn({upper});
    EXPECT_EQ(lower.status, expected.status) << key;
    EXPECT_EQ(lower.screen, expected.screen) << key;
    EXPECT_EQ(lower.tones, expected.tones) << key;
    // A refused key would have left the prompt waiting with one beep.
    Outcome refused = runOn({"q"});
    // Without this the test would also pass if both cases of the letter were refused alike.
    // Joining screen and beep count lets a difference in either one suffice.
    EXPECT_NE(lower.screen + std::to_string(lower.tones),
              refused.screen + std::to_string(refused.tones))
        << key;
  }
}

TEST_F(CommandPrompt, ExitWithoutChangesEndsAfterItsPause) {
  press("x");
  EXPECT_EQ(run(), 0);
  // The pause belongs to the exit command; Escape and Ctrl-C end without one.
  EXPECT_EQ(backend.pauses(), std::vector<int>{73});
  EXPECT_EQ(beeps(), 0);
}

TEST_F(CommandPrompt, OtherKeysBeepOnceEachAndChangeNothing) {
  // The extended key made from '1' must be refused although a plain "1" is a command, and "Q" has
  // no meaning at this prompt.
  const std::vector<std::string> keys = {
      "\r", " ", "\b", "a", "Q", "\t", "\x19", "-", keys::left(), keys::f(1), keys::extended('1')};
  for (const std::string& key : keys) pressKey(key);
  markScreenAtKey(1);
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(beeps(), static_cast<int>(keys.size()));
  EXPECT_TRUE(markStands());
  expectPromptStanding();
}

TEST_F(CommandPrompt, EscapeAndCtrlCQuitWithoutSaving) {
  std::string before = readFile("GLIMBER.CFG");
  for (const char* quit : {"\x1b", "\x03"}) {
    ScriptedBackend freshBackend;
    Console freshConsole(freshBackend);
    // A filename is changed first, so that there is something to lose: 1 opens the question,
    // Ctrl-Y empties the preset, and the new name is entered before the quit key.
    freshBackend.pressKeys(std::string("1\x19") + "NEW.ANS\r" + quit);
    EXPECT_EQ(runGlimcfg(freshConsole, optionsFromEnvironment()), 0);
    EXPECT_TRUE(freshBackend.wasShutDown());
    EXPECT_FALSE(freshBackend.leftVisible());
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(rowBytesTrimmed(freshConsole.screen(), r), "") << r;
    EXPECT_TRUE(freshBackend.pauses().empty());
  }
  EXPECT_EQ(readFile("GLIMBER.CFG"), before);
}

TEST_F(CommandPrompt, CommandKeysOpenTheirQuestions) {
  // The margin is the column of the frame's left edge, and the right edge stands at 80 minus it;
  // the prompt text starts four columns after the left edge.
  struct Case {
    std::string key;
    int margin;
    int column;
    std::string prompt;
    std::string preset;
  };
  const Case cases[] = {
      {"1", 20, 24, "Enter New Filename: ", "GLIMBER.ANS"},
      {"2", 20, 24, "Enter New Filename: ", "GLIMBER.ASC"},
      {"3", 11, 15, "Enter Complete Path: ", "C:\\BBS\\"},
      {"4", 20, 24, "Enter New Filename: ", "GLIMBER.DAT"},
      {"5", 5, 9, "Enter New Preface Text: ", "Today's GLIMBER:"},
  };
  for (const Case& c : cases) {
    ScriptedBackend freshBackend;
    Console freshConsole(freshBackend);
    freshBackend.pressKey(c.key);
    // The question is still waiting when the only key is used up, so the exception proves that the
    // run did not end.
    EXPECT_THROW(runGlimcfg(freshConsole, optionsFromEnvironment()), ScriptExhausted);
    const Screen& s = freshConsole.screen();
    EXPECT_EQ(bytesAt(s, 20, c.margin, 1), "\xDA") << c.key;
    EXPECT_EQ(bytesAt(s, 20, 80 - c.margin, 1), "\xBF") << c.key;
    int length = static_cast<int>(c.prompt.size() + c.preset.size());
    // The command prompt's text is gone; the question and its preset stand on row 21.
    EXPECT_EQ(bytesAt(s, 21, c.margin, c.column - c.margin + length),
              "\xB3" + std::string(c.column - c.margin - 1, ' ') + c.prompt + c.preset)
        << dump(s);
    // The cursor waits behind the preset: for "1" the prompt has 20 characters and the name 11, so
    // it stands at 24 + 31 = 55.
    EXPECT_EQ(s.cursor().column, c.column + length) << c.key;
    EXPECT_EQ(freshBackend.tones().size(), 0u);
  }
}

TEST_F(CommandPrompt, UnchangedCommandComesBackWithoutARedraw) {
  // Enter accepts the preset filename as it is, so nothing on the main screen needs drawing again.
  press("1\r");
  markScreenAtKey(1);
  EXPECT_FALSE(run().has_value());
  EXPECT_TRUE(markStands());
  expectPromptStanding();
  // The command's wider frame is gone, the prompt's own frame is drawn again.
  EXPECT_EQ(bytesAt(screen(), 20, 20, 2), "  ");
  EXPECT_EQ(bytesAt(screen(), 20, 22, 1), "\xDA");
  // The longer filename question reached column 54, with the preset's last three letters in
  // columns 52 to 54. Those must be wiped, or they would look like text typed at the prompt.
  EXPECT_EQ(bytesAt(screen(), 21, 52, 6), std::string(6, ' '));
}

}  // namespace
}  // namespace glim::test
