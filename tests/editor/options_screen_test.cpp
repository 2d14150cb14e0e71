#include "editor/options_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/keys.h"
#include "console/scripted_backend.h"
#include "tests/support/command_bench.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/screen_text.h"

namespace glim {
namespace {

using test::bytesAt;
using test::Colors;
using test::dump;
using test::runColors;

ConfigRecord withOptions(const std::string& displayOptions, const std::string& preface) {
  ConfigRecord record;
  record.displayOptions = displayOptions;
  record.prefaceText = preface;
  return record;
}

struct OptionsBench : test::CommandBench {
  explicit OptionsBench(const std::string& displayOptions, const std::string& preface = "NEWS")
      : CommandBench(withOptions(displayOptions, preface)) {}
  // Runs the screen on the keys; true when it returned (to the main screen), false when it
  // stopped waiting for a further key.
  bool run(const std::string& keys) { return CommandBench::run(optionsScreen, keys); }
};

TEST(OptionsScreen, FrameTitleAndMenu) {
  OptionsBench bench("1136373744");
  ASSERT_FALSE(bench.run(""));
  const Screen& s = bench.screen();
  EXPECT_EQ(bytesAt(s, 3, 22, 36), "\xDA" + std::string(34, '\xC4') + "\xBF");
  EXPECT_EQ(bytesAt(s, 22, 22, 36), "\xC0" + std::string(34, '\xC4') + "\xD9");
  EXPECT_EQ(bytesAt(s, 14, 22, 36), "\xB3" + std::string(34, ' ') + "\xB3");
  EXPECT_EQ(runColors(s, 3, 22, 36), (Colors{15, 0}));
  EXPECT_EQ(bytesAt(s, 5, 29, 22), "COLOR/GRAPHICS OPTIONS");
  EXPECT_EQ(runColors(s, 5, 29, 22), (Colors{3, 0}));

  const char* labels[] = {"Toggle Graphix Style", "Toggle Graphix Color", "Toggle Preface Color",
                          "Toggle GLIMBER Color", "Toggle Backgrd Color", "Quit To MAIN MENU"};
  for (int i = 0; i < 6; ++i) {
    const int row = 15 + i;
    const std::string key = i < 5 ? std::string(1, static_cast<char>('1' + i)) : "Q";
    EXPECT_EQ(bytesAt(s, row, 27, 3), i < 5 ? "<" + key + ">" : "[Q]") << row;
    EXPECT_EQ(runColors(s, row, 27, 1), (Colors{15, 0})) << row;
    EXPECT_EQ(runColors(s, row, 29, 1), (Colors{15, 0})) << row;
    EXPECT_EQ(runColors(s, row, 28, 1), (Colors{i < 5 ? 12 : 7, 0})) << row;
    EXPECT_EQ(bytesAt(s, row, 32, 21),
              std::string(labels[i]) + std::string(21 - std::string(labels[i]).size(), ' '))
        << row;
    EXPECT_EQ(runColors(s, row, 32, 20), (Colors{7, 0})) << row;
  }
  EXPECT_FALSE(s.cursor().visible);
  EXPECT_EQ(s.foreground(), 7);
  EXPECT_EQ(s.background(), 0);
}

struct SampleCase {
  const char* options;
  const char* preface;
  std::string line7, line13;  // 14 bytes each
  Colors graphics;            // colour of rows 7 and 13 (when drawn)
  Colors preface9, message11;
  int blocks;  // foreground of the half-block rows 8 and 12
  bool underlined;
};

TEST(OptionsScreen, SampleFollowsTheSettings) {
  const std::string blank(14, ' ');
  const SampleCase cases[] = {
      {"1136373744",
       "NEWS",
       std::string(14, '\xC4'),
       std::string(14, '\xC4'),
       {3, 0},
       {7, 1},
       {7, 1},
       1,
       true},
      // style 5: lower half blocks above, upper half blocks below
      {"5131414240",
       "NEWS",
       std::string(14, '\xDC'),
       std::string(14, '\xDF'),
       {4, 0},
       {12, 0},
       {10, 0},
       0,
       true},
      {"0036373747", "\x15NEWS", blank, blank, {7, 0}, {7, 7}, {7, 7}, 7, false},
      // graphics code 30 shows as 15; a background code outside 40-47 shows as 7
      {"2130474749",
       "NEWS",
       std::string(14, '='),
       std::string(14, '='),
       {15, 0},
       {15, 7},
       {15, 7},
       7,
       true},
      {"4133303700",
       "",
       std::string(14, '\xB1'),
       std::string(14, '\xB1'),
       {6, 0},
       {0, 7},
       {7, 7},
       7,
       false},
  };
  for (const SampleCase& c : cases) {
    OptionsBench bench(c.options, c.preface);
    ASSERT_FALSE(bench.run(""));
    const Screen& s = bench.screen();
    SCOPED_TRACE(std::string(c.options) + "\n" + dump(s));
    EXPECT_EQ(bytesAt(s, 7, 33, 14), c.line7);
    EXPECT_EQ(bytesAt(s, 13, 33, 14), c.line13);
    if (c.line7 != blank) {
      EXPECT_EQ(runColors(s, 7, 33, 14), c.graphics);
      EXPECT_EQ(runColors(s, 13, 33, 14), c.graphics);
    }
    EXPECT_EQ(bytesAt(s, 7, 23, 10) + bytesAt(s, 7, 47, 10), std::string(20, ' '));
    EXPECT_EQ(bytesAt(s, 8, 32, 16), std::string(" ") + std::string(14, '\xDC') + " ");
    EXPECT_EQ(bytesAt(s, 12, 32, 16), std::string(" ") + std::string(14, '\xDF') + " ");
    EXPECT_EQ(runColors(s, 8, 33, 14), (Colors{c.blocks, 0}));
    EXPECT_EQ(runColors(s, 12, 33, 14), (Colors{c.blocks, 0}));
    EXPECT_EQ(bytesAt(s, 9, 33, 14), " Preface Text ");
    EXPECT_EQ(runColors(s, 9, 33, 14), c.preface9);
    EXPECT_EQ(bytesAt(s, 10, 33, 14), c.underlined ? " ------------ " : blank);
    EXPECT_EQ(runColors(s, 10, 33, 14), c.preface9);
    EXPECT_EQ(bytesAt(s, 11, 33, 14), " GLIMBER Text ");
    EXPECT_EQ(runColors(s, 11, 33, 14), c.message11);
  }
}

struct StepCase {
  const char* start;
  const char* keys;
  const char* result;  // displayOptions after leaving
};

TEST(OptionsScreen, StepOrders) {
  const StepCase cases[] = {
      // graphics lines and style: off with style 3 -> 3 on, 4, 5, off with 0, on with 0
      {"3036373740", "1", "3136373740"},
      {"3036373740", "11", "4136373740"},
      {"3036373740", "111", "5136373740"},
      {"3036373740", "1111", "0036373740"},
      {"3036373740", "11111", "0136373740"},
      // graphics colour skips 30 and 40
      {"1137373740", "2", "1141373740"},
      {"1147373740", "2", "1131373740"},
      {"1130373740", "2", "1131373740"},
      // preface and message colours: 37 -> 40, 47 -> 30
      {"1136373740", "3", "1136403740"},
      {"1136473740", "3", "1136303740"},
      {"1136373740", "4", "1136374040"},
      {"1136374740", "4", "1136373040"},
      // background 47 -> 40
      {"1136373747", "5", "1136373740"},
      {"1136373744", "5", "1136373745"},
      // keys after an unknown one still count; Enter leaves like Q
      {"1136373744", "X3\r", "1136403744"},
      // a hand-edited code below 10 keeps its two digits, stepped or not
      {"1105373740", "3", "1105403740"},
      {"1105373740", "2", "1131373740"},  // stepped, it starts its cycle
      {"1136053740", "4", "1136054040"},
      {"1136373705", "4", "1136374005"},
  };
  for (const StepCase& c : cases) {
    OptionsBench bench(c.start);
    EXPECT_TRUE(bench.run(std::string(c.keys) + "Q")) << c.start << " " << c.keys;
    EXPECT_EQ(bench.state.record.displayOptions, c.result) << c.start << " " << c.keys;
    EXPECT_TRUE(bench.state.settingChanged[kOptionsSetting]);
  }
}

TEST(OptionsScreen, LowerCaseQAndEnterLeave) {
  for (const char* key : {"q", "Q", "\r"}) {
    OptionsBench bench("1136373744");
    EXPECT_TRUE(bench.run(key)) << key;
    EXPECT_EQ(bench.backend.tones().size(), 0u);
  }
}

TEST(OptionsScreen, APrintableKeyBeepsAndRedrawsAnArrowKeyDoesNothing) {
  struct Case {
    const char* name;
    std::string key;
    std::size_t beeps;
    bool redrawn;
  };
  const Case cases[] = {
      {"printable", "X", 1, true},
      {"arrow", keys::up(), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptionsBench bench("1136373744");
    // Marks the screen when the key is handed out: a redraw wipes the mark.
    bench.backend.onKey = [&](int) {
      bench.console.locate(1, 1);
      bench.console.write("#");
    };
    bench.backend.pressKey(c.key);
    ASSERT_FALSE(bench.run(""));
    EXPECT_EQ(bench.backend.tones().size(), c.beeps);
    EXPECT_EQ(bench.screen().cell(1, 1).ch, c.redrawn ? ' ' : '#');
    EXPECT_EQ(bytesAt(bench.screen(), 9, 33, 14), " Preface Text ");
    EXPECT_FALSE(bench.state.settingChanged[kOptionsSetting]);
  }
}

TEST(OptionsScreen, LeavingWithoutAChangeKeepsTheField) {
  OptionsBench bench("113637374");  // a hand-edited field, not in the written layout
  bench.state.cursorStartLine = 11;
  bench.state.cursorStopLine = 12;
  EXPECT_TRUE(bench.run("Q"));
  EXPECT_EQ(bench.state.record.displayOptions, "113637374");
  EXPECT_FALSE(bench.state.settingChanged[kOptionsSetting]);
  EXPECT_TRUE(bench.screen().cursor().visible);
  EXPECT_EQ(bench.screen().cursor().startLine, 11);
  EXPECT_EQ(bench.screen().cursor().stopLine, 12);
}

TEST(OptionsScreen, EightBackgroundStepsComeBackButCountAsAChange) {
  OptionsBench bench("1136373744 ");  // the stray blank goes when the field is written again
  EXPECT_TRUE(bench.run("55555555Q"));
  EXPECT_EQ(bench.state.options.backgroundColor, 44);
  EXPECT_TRUE(bench.state.settingChanged[kOptionsSetting]);
  EXPECT_EQ(bench.state.record.displayOptions, "1136373744");
}

TEST(OptionsScreen, AnEarlierChangeIsWrittenBackOnALaterVisit) {
  OptionsBench bench("1136373744 ");
  bench.state.settingChanged[kOptionsSetting] = true;
  EXPECT_TRUE(bench.run("Q"));
  EXPECT_EQ(bench.state.record.displayOptions, "1136373744");
}

TEST(OptionsScreen, HandEditedCodesStepIntoTheirCycle) {
  // Stepping a code outside its range starts the cycle, so the written field keeps 10 digits.
  OptionsBench bench("1199999999");
  EXPECT_TRUE(bench.run("2345Q"));
  EXPECT_EQ(bench.state.record.displayOptions, "1131303040");
}

TEST(OptionsScreen, AtVariableWarningOnLeaving) {
  // "@" in a preface that is not underlined, background 44: the warning even without a change.
  OptionsBench bench("1136373744", "\x15@NAME news");
  ASSERT_FALSE(bench.run("Q"));
  EXPECT_EQ(bytesAt(bench.screen(), 8, 27, 26), "WARNING! WARNING! WARNING!")
      << dump(bench.screen());
  EXPECT_FALSE(bench.state.settingChanged[kOptionsSetting]);

  // Stepping the background to 40 before leaving: no warning, back to the main screen.
  OptionsBench fixed("1136373747", "\x15@NAME news");
  EXPECT_TRUE(fixed.run("5Q"));
  EXPECT_EQ(fixed.state.record.displayOptions, "1136373740");
}

using OptionsInTheEditor = test::EditorFixture;

// The slot the operator did not step keeps its leading zero in the file.
TEST_F(OptionsInTheEditor, AHandEditedFieldIsSavedWithItsTenDigits) {
  ConfigRecord record = test::sampleRecord();
  record.displayOptions = "1105373740";
  writeConfigFile(record);
  press("63qXy");
  EXPECT_EQ(run(), 0);
  record.displayOptions = "1105403740";
  EXPECT_EQ(readFile("GLIMBER.CFG"), test::fixtureConfigText(record));
}

}  // namespace
}  // namespace glim
