/*
 * Checks how glimber treats the file names in GLIMBER.CFG. Names with a path, a drive or a control
 * character, and an empty database name, must be refused by a run and by --check without any file
 * changing, while long names with spaces are written as they stand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/installation_files.h"
#include "tests/generator/glimber_fixture.h"

namespace glim {
namespace {

using test::GlimberFixture;

class GlimberFileNames : public GlimberFixture {};

TEST_F(GlimberFileNames, ANameThatLeavesItsDirectoryIsRefusedAndNothingIsWritten) {
  struct Case {
    const char* field;
    std::string name;
  };
  const Case cases[] = {
      {"colorOutputFile", "..\\ESCAPED.ANS"},
      {"colorOutputFile", "../ESCAPED.ANS"},
      {"monoOutputFile", "SUB\\BLT.TXT"},
      {"monoOutputFile", "C:BLT.TXT"},
      {"colorOutputFile", ".."},
      {"monoOutputFile", "."},
      {"colorOutputFile", "OUT/BLT.ANS"},
      {"monoOutputFile", "BLT\tX.TXT"},
      {"colorOutputFile", "BLT\x1B[2J.ANS"},
      {"monoOutputFile", "BLT\x7F.TXT"},
      {"databaseFile", "..\\GLIMBER.DAT"},
      {"databaseFile", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.name);
    ConfigRecord r = test::residentRecord();
    std::string database = test::threeLineMessages(3);
    // The field's name both selects the member to change and is looked for in the report, so the
    // two cannot disagree.
    std::string* field = std::string(c.field) == "colorOutputFile"  ? &r.colorOutputFile
                         : std::string(c.field) == "monoOutputFile" ? &r.monoOutputFile
                                                                    : &r.databaseFile;
    // install() writes the database under the record's own name for it, so it gets the good
    // record; the bad name goes into GLIMBER.CFG only afterwards.
    install(test::residentRecord(), database);  // the database under its usual name
    *field = c.name;
    dir.write("GLIMBER.CFG", test::fixtureConfigText(r));
    dir.write("BLT.ANS", "old colour\r\n");
    dir.write("BLT.TXT", "old mono\r\n");
    const auto before = snapshot();
    // The snapshot covers only the installation directory, so the place that "../ESCAPED.ANS"
    // leads to is looked at separately, and compared with its state beforehand in case such a file
    // was already there.
    const std::filesystem::path escaped = dir.path().parent_path() / "ESCAPED.ANS";
    const bool escapedBefore = std::filesystem::exists(escaped);

    // The empty string stands for a run without options.
    for (const char* option : {"", "--check"}) {
      auto result = glimber(option[0] != '\0' ? std::vector<std::string>{option}
                                              : std::vector<std::string>{});
      EXPECT_EQ(result.status, 1) << option;
      const std::string said = option[0] != '\0' ? test::checkFindings(result.out) : result.err;
      EXPECT_TRUE(test::oneLine(said)) << said;
      EXPECT_NE(said.find(std::string(c.field) + " \""), std::string::npos) << said;
      EXPECT_NE(said.find("correct it with glimcfg"), std::string::npos) << said;
      // The name with an escape character is quoted in the report, but the raw character must not
      // be.
      EXPECT_EQ(said.find('\x1B'), std::string::npos);
      EXPECT_EQ(snapshot(), before);
    }
    EXPECT_EQ(std::filesystem::exists(escaped), escapedBefore);
  }
}

TEST_F(GlimberFileNames, LongNamesAreWritten) {
  ConfigRecord r = test::residentRecord();
  r.colorOutputFile = "tonight's bulletin.ans";
  r.monoOutputFile = "tonight's bulletin.txt";
  install(r, test::threeLineMessages(3));
  auto result = glimber({});
  EXPECT_EQ(result.status, 0) << result.err;
  // Message 1 is next, so its first line has to be in both files.
  EXPECT_NE(read("tonight's bulletin.ans").find("line 1.1"), std::string::npos);
  EXPECT_NE(read("tonight's bulletin.txt").find("line 1.1"), std::string::npos);
}

}  // namespace
}  // namespace glim
