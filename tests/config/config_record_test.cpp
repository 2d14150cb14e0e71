/*
 * Tests how the configuration file is written and read, and how its path is found. One sample
 * record and its exact bytes serve as the two sides of the round trip, and altered copies of the
 * bytes stand for other line ends and older layouts. Further tests turn environment variables into
 * an install directory and DOS paths into host paths, then read and save the configuration through
 * them. Failures are compared by their run-time error code. The last test reads the example
 * installation and checks that its configuration and database agree.
 */
#include "config/config_record.h"

#include <gtest/gtest.h>

#include "base/run_time_error.h"
#include "files/host_path.h"
#include "tests/support/temp_install.h"

namespace glim {
namespace {

using test::ScopedEnv;
using test::TempDir;

// The values stand in the order of the file's lines. The five numbers all differ, so two swapped
// fields would show, and the preface has a blank at each end that must be kept.
ConfigRecord sampleRecord() {
  return {"GLIMCLR.BBS",
          "GLIMMON.BBS",
          "C:\\PCB\\GEN\\",
          "GLIMBER.DAT",
          " Today's GLIMBER ",
          "1136373740",
          2,
          1,
          0,
          125,
          17};
}

// Strings are written as they are; each number has a blank before and after it.
const std::string kSampleBytes =
    "GLIMCLR.BBS\r\nGLIMMON.BBS\r\nC:\\PCB\\GEN\\\r\nGLIMBER.DAT\r\n Today's GLIMBER \r\n"
    "1136373740\r\n 2 \r\n 1 \r\n 0 \r\n 125 \r\n 17 \r\n";

// Gives 0 when f returns normally, so a missing error shows up as a wrong code. Exceptions of
// other types pass through.
int codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    return e.code();
  }
  return 0;
}

TEST(ConfigFile, WritesTheElevenLinesByteForByteAndReadsThemBack) {
  TempDir dir;
  std::string path = dir.text() + "/GLIMBER.CFG";
  writeConfig(path, sampleRecord());
  EXPECT_EQ(dir.read("GLIMBER.CFG"), kSampleBytes);
  EXPECT_EQ(readConfig(path), sampleRecord());

  ConfigRecord negative = sampleRecord();
  negative.prefaceText = "\x15@N Says";
  negative.nextMessage = -1;
  negative.destinationPath = "";
  writeConfig(path, negative);
  // The last five bytes are the minus, the digit, a blank and the CR LF of the next message's
  // line.
  EXPECT_EQ(dir.read("GLIMBER.CFG").substr(dir.read("GLIMBER.CFG").size() - 5), "-1 \r\n");
  EXPECT_EQ(readConfig(path), negative);
}

TEST(ConfigFile, ReadsOtherLineEndsAndIgnoresExtraLines) {
  TempDir dir;
  std::string path = dir.text() + "/GLIMBER.CFG";
  std::string crOnly = kSampleBytes;
  // Drops the LF of each pair, and ends when no CR LF is left.
  for (std::size_t p; (p = crOnly.find("\r\n")) != std::string::npos;) crOnly.erase(p + 1, 1);
  dir.write("GLIMBER.CFG", crOnly);
  EXPECT_EQ(readConfig(path), sampleRecord());

  dir.write("GLIMBER.CFG", kSampleBytes + "extra\r\n 99 \r\n");
  EXPECT_EQ(readConfig(path), sampleRecord());

  // A file saved on Linux: LF-only line ends, and the same with lines of both kinds.
  std::string lfOnly = kSampleBytes;
  for (std::size_t p; (p = lfOnly.find("\r\n")) != std::string::npos;) lfOnly.erase(p, 1);
  dir.write("GLIMBER.CFG", lfOnly);
  EXPECT_EQ(readConfig(path), sampleRecord());
  std::string mixed = kSampleBytes;
  // Only the first and the last line lose their CR; the nine between them keep CR LF.
  mixed.erase(mixed.find("\r\n"), 1);
  mixed.erase(mixed.rfind("\r\n"), 1);
  dir.write("GLIMBER.CFG", mixed);
  EXPECT_EQ(readConfig(path), sampleRecord());
}

// Version 4 has ten lines: no database name, and options of eight digits. Read as version 5, Hello
// becomes the database, 11363737 the preface and the first number the options, which leaves four
// numbers where five are needed, hence error 62.
TEST(ConfigFile, ReadsTheVersion4Layout) {
  TempDir dir;
  dir.write("GLIMBER.CFG",
            "C.BBS\r\nM.BBS\r\n\r\nHello\r\n11363737\r\n 1 \r\n 1 \r\n 0 \r\n 8 \r\n 1 \r\n");
  ConfigRecord r = readVersion4Config(dir.text() + "/GLIMBER.CFG");
  EXPECT_EQ(r, (ConfigRecord{"C.BBS", "M.BBS", "", "", "Hello", "11363737", 1, 1, 0, 8, 1}));
  // The same file read as version 5 runs out of numbers.
  EXPECT_EQ(codeOf([&] { readConfig(dir.text() + "/GLIMBER.CFG"); }), 62);
}

// What the editor's save and glimber take as a version-5 file, among files that all read as one.
TEST(ConfigFile, ReadsAsVersion5) {
  const std::string version4 =
      "C.BBS\r\nM.BBS\r\n\r\nOld preface\r\n11363737\r\n 2 \r\n 1 \r\n 0 \r\n 8 \r\n 1 \r\n";
  // Builds the five number lines that end a version-5 file; the argument is the first of them.
  auto numbers = [](const char* fourth) {
    return std::string(fourth) + "\r\n 1 \r\n 0 \r\n 8 \r\n 1 \r\n";
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool version5;
  };
  // An options line of ten digits is required but is not enough. The last case has one and is
  // still refused, because its lines also make a whole version-4 file with the numbers 3, 2, 1, 0
  // and 8 and one extra line.
  const Case cases[] = {
      {"the sample", kSampleBytes, true},
      {"a database name without .DAT",
       "C\r\nM\r\n\r\nMSGS.TXT\r\nHi\r\n1136373740\r\n" + numbers(" 2 "), true},
      // read one line off: database "Old preface", preface "11363737", options " 2 "
      {"version 4 with one empty line more", version4 + "\r\n", false},
      {"nine digits", "C\r\nM\r\n\r\nX.DAT\r\nHi\r\n113637374\r\n" + numbers(" 2 "), false},
      {"ten characters, not all digits",
       "C\r\nM\r\n\r\nX.DAT\r\nHi\r\n11363737 4\r\n" + numbers(" 2 "), false},
      // read as version 4 it is a whole one: preface MSGS.TXT, options 11363737, 3 blank lines
      {"ten digits that read as a blank-line count",
       "C\r\nM\r\n\r\nMSGS.TXT\r\n11363737\r\n0000000003\r\n" + numbers(" 2 "), false},
  };
  TempDir dir;
  const std::string path = dir.text() + "/GLIMBER.CFG";
  for (const Case& c : cases) {
    dir.write("GLIMBER.CFG", c.bytes);
    const ConfigRecord record = readConfig(path);
    EXPECT_EQ(readsAsVersion5(path, record, {}), c.version5) << c.name;
  }
}

// A directory that already ends in either kind of slash is left alone; otherwise a DOS path gets a
// backslash and a host path a slash. Blanks are kept, and an unset or empty variable gives an
// empty prefix, so the bare file name is used.
TEST(InstallDir, ComesFromGlm) {
  struct Case {
    std::optional<std::string> glm;
    std::string installDir;
  };
  const Case cases[] = {{std::nullopt, ""},
                        {"", ""},
                        {"C:\\BULLETIN", "C:\\BULLETIN\\"},
                        {"C:\\BULLETIN\\", "C:\\BULLETIN\\"},
                        {"C:", "C:\\"},
                        {" c:\\bbs ", " c:\\bbs \\"},
                        {"/srv/bbs", "/srv/bbs/"},
                        {"/srv/bbs/", "/srv/bbs/"},
                        {"C:\\BBS/", "C:\\BBS/"}};
  for (const Case& c : cases) {
    // The variable has to be set before readEnvironment runs, and it is set anew for each case.
    ScopedEnv glm("GLM", c.glm);
    EXPECT_EQ(findInstallDir(readEnvironment()), c.installDir) << c.glm.value_or("(unset)");
  }
}

TEST(HostPath, DrivesMapThroughTheirVariables) {
  TempDir dir;
  ScopedEnv drive("GLM_DRIVE_C", dir.text());
  // Drive Q is explicitly unset, so that a variable in the tester's own environment cannot map it.
  ScopedEnv unmapped("GLM_DRIVE_Q", std::nullopt);
  const DriveMap drives = readEnvironment().drives;
  // The drive letter's case does not matter, and a path without a backslash after the colon starts
  // at the mapped directory too. Paths without a drive stay relative, with backslashes turned into
  // slashes.
  EXPECT_EQ(toHostPath("C:\\BULLETIN\\GLIMBER.CFG", drives),
            dir.path() / "BULLETIN" / "GLIMBER.CFG");
  EXPECT_EQ(toHostPath("c:\\BULLETIN\\GLIMBER.CFG", drives),
            dir.path() / "BULLETIN" / "GLIMBER.CFG");
  EXPECT_EQ(toHostPath("C:GLIMBER.CFG", drives), dir.path() / "GLIMBER.CFG");
  EXPECT_EQ(toHostPath("GLIMBER.CFG", drives), std::filesystem::path("GLIMBER.CFG"));
  EXPECT_EQ(toHostPath("SUB\\GLIMBER.CFG", drives), std::filesystem::path("SUB/GLIMBER.CFG"));
  EXPECT_EQ(codeOf([&] { toHostPath("Q:\\GLIMBER.CFG", drives); }), 76);

  // GLM=C: names the drive's root.
  dir.write("GLIMBER.CFG", kSampleBytes);
  // The install directory becomes C:\, so the joined path is C:\GLIMBER.CFG and maps to the file
  // just written. The drive map read earlier still holds, as GLM is not one of its variables.
  ScopedEnv glm("GLM", "C:");
  EXPECT_EQ(readConfig(findInstallDir(readEnvironment()) + "GLIMBER.CFG", drives), sampleRecord());
  ScopedEnv glmQ("GLM", "Q:\\BBS");
  EXPECT_EQ(codeOf([&] { readConfig(findInstallDir(readEnvironment()) + "GLIMBER.CFG", drives); }),
            76);
}

TEST(HostPath, HostPathsWithAndWithoutTrailingSlash) {
  TempDir dir;
  dir.write("GLIMBER.CFG", kSampleBytes);
  // Both spellings must lead to the same path, with exactly one slash before the file name.
  for (std::string glm : {dir.text(), dir.text() + "/"}) {
    ScopedEnv env("GLM", glm);
    EXPECT_EQ(findInstallDir(readEnvironment()) + "GLIMBER.CFG", dir.text() + "/GLIMBER.CFG");
    EXPECT_EQ(readConfig(findInstallDir(readEnvironment()) + "GLIMBER.CFG"), sampleRecord());
  }
}

// The directory and file exist only in other letter cases than the path asks for. Reading must
// find them, and saving must go to the same file.
TEST(HostPath, FindsFilesInAnotherLetterCaseAndSavesToThem) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "Bulletin");
  dir.write("Bulletin/glimber.cfg", kSampleBytes);
  ScopedEnv drive("GLM_DRIVE_C", dir.text());
  const DriveMap drives = readEnvironment().drives;
  const std::string path = "C:\\BULLETIN\\GLIMBER.CFG";
  EXPECT_EQ(toHostPath(path, drives), dir.path() / "Bulletin" / "glimber.cfg");
  ConfigRecord r = readConfig(path, drives);
  EXPECT_EQ(r, sampleRecord());
  r.nextMessage = 3;
  writeConfig(path, r, hostFileOps(), drives);
  // The directory must hold just the one entry: a second file in capitals, or a work file left
  // behind, would fail here.
  EXPECT_EQ(std::vector<std::string>{"glimber.cfg"}, [&] {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.path() / "Bulletin"))
      names.push_back(e.path().filename().string());
    return names;
  }());
  EXPECT_EQ(readConfig(path, drives).nextMessage, 3);
  // A file that does not exist in any case is created with the name as given.
  EXPECT_EQ(toHostPath("C:\\BULLETIN\\NEW.DAT", drives), dir.path() / "Bulletin" / "NEW.DAT");
  EXPECT_EQ(toHostPath("C:\\MISSING\\NEW.DAT", drives), dir.path() / "MISSING" / "NEW.DAT");
}

// A missing file in an existing directory gives 53; a missing directory gives 76, for reading and
// for writing alike.
TEST(ConfigFile, MissingFileAndMissingDirectory) {
  TempDir dir;
  EXPECT_EQ(codeOf([&] { readConfig(dir.text() + "/GLIMBER.CFG"); }), 53);
  EXPECT_EQ(codeOf([&] { readConfig(dir.text() + "/NODIR/GLIMBER.CFG"); }), 76);
  EXPECT_EQ(codeOf([&] { writeConfig(dir.text() + "/NODIR/GLIMBER.CFG", sampleRecord()); }), 76);
}

}  // namespace
}  // namespace glim

namespace glim {
namespace {

TEST(SampleInstallation, ReadsAndMatchesItsDatabase) {
  std::filesystem::path examples = GLIM_EXAMPLES_DIR;
  ConfigRecord r = readConfig((examples / "GLIMBER.CFG").string());
  // The example must be byte for byte what the program itself would write for that record.
  EXPECT_EQ(configFileText(r), TempDir::readFile(examples / "GLIMBER.CFG"));
  EXPECT_EQ(r.databaseFile, "GLIMBER.DAT");
  std::string db = TempDir::readFile(examples / r.databaseFile);
  int separators = 0;
  std::size_t lineEnds = 0;
  // p is at the start of a line on each pass, so an @@ in mid-line is not counted. A last line
  // without CR LF is still examined before the loop ends.
  for (std::size_t p = 0; p < db.size();) {
    separators += db.compare(p, 2, "@@") == 0;
    std::size_t end = db.find("\r\n", p);
    if (end == std::string::npos) break;
    ++lineEnds;
    p = end + 2;
  }
  // As many LF bytes as CR LF pairs means that no LF stands alone.
  EXPECT_EQ(static_cast<std::size_t>(std::count(db.begin(), db.end(), '\n')), lineEnds);
  EXPECT_EQ(r.messageCount, separators);
  EXPECT_EQ(r.nextMessage, 1);
}

}  // namespace
}  // namespace glim
