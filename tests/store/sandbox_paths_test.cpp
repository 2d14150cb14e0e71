#include "store/sandbox_paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "base/host_errors.h"
#include "base/run_time_error.h"
#include "store/glimber_io.h"
#include "tests/support/temp_install.h"

namespace glim {
namespace {

using test::TempDir;

TEST(SandboxPaths, EnvironmentFilesReadAsSystemdReadsThem) {
  struct Case {
    const char* text;
    UnitEnvironment want;
  };
  const std::vector<Case> cases = {
      {"GLM=/srv/bbs/glimber\n", {{"GLM", "/srv/bbs/glimber"}}},
      {"  GLM = /srv/bbs/one  \n", {{"GLM", "/srv/bbs/one"}}},
      {"GLM='C:\\BULLETIN'\n", {{"GLM", "C:\\BULLETIN"}}},
      // Unquoted, a backslash keeps the next character only: systemd drops it.
      {"GLM=C:\\BULLETIN\n", {{"GLM", "C:BULLETIN"}}},
      {"GLM=\"a\\\"b\\$c\\q\"\n", {{"GLM", "a\"b$c\\q"}}},
      {"GLM='a b' \"c\"d\\ \n", {{"GLM", "a bcd "}}},
      {"# GLM=/no\n; GLM=/no\nGLM=/yes", {{"GLM", "/yes"}}},
      {"GLM=/one\nGLM=/two\n", {{"GLM", "/two"}}},
      {"GLM=/a\\\nb\n", {{"GLM", "/ab"}}},
      {"GLM=/dos\r\nGLM_DRIVE_C=/c\r\n", {{"GLM", "/dos"}, {"GLM_DRIVE_C", "/c"}}},
      {"export GLM=/no\nno equals sign\n1GLM=/no\nGLIMBER_MOTD=\n", {{"GLIMBER_MOTD", ""}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseEnvironmentFile(c.text), c.want) << c.text;
}

TEST(SandboxPaths, HostPathsUnderTheUnitsDriveMapping) {
  const UnitEnvironment drives = {{"GLM_DRIVE_C", "/srv/bbs/dos/c"}};
  struct Case {
    const char* text;
    std::optional<std::filesystem::path> want;
  };
  const std::vector<Case> cases = {
      {"/srv/bbs/glimber", "/srv/bbs/glimber"},
      {"/srv/bbs/glimber/", "/srv/bbs/glimber"},
      {"C:\\BULLETIN", "/srv/bbs/dos/c/BULLETIN"},
      {"c:\\BBS\\DISPLAY\\", "/srv/bbs/dos/c/BBS/DISPLAY"},
      {"D:\\BULLETIN", std::nullopt},
      // Relative to the unit's working directory, the root.
      {"BULLETIN", "/BULLETIN"},
  };
  for (const Case& c : cases) EXPECT_EQ(unitHostPath(c.text, drives), c.want) << c.text;
}

TEST(SandboxPaths, ReadWritePathsOfAUnitAndItsDropIns) {
  std::vector<std::filesystem::path> paths = {"/srv/bbs"};
  addReadWritePaths("[Service]\nReadWritePaths=-/var/lib/a +/b\nUser=bbs\n", paths);
  EXPECT_EQ(paths, (std::vector<std::filesystem::path>{"/srv/bbs", "/var/lib/a", "/b"}));
  addReadWritePaths("ReadWritePaths=\nReadWritePaths=/c\n", paths);
  EXPECT_EQ(paths, (std::vector<std::filesystem::path>{"/c"}));

  EXPECT_TRUE(isWritableUnder("/srv/bbs", {"/srv/bbs"}));
  EXPECT_TRUE(isWritableUnder("/srv/bbs/glimber", {"/srv/bbs"}));
  EXPECT_FALSE(isWritableUnder("/srv/bbsx", {"/srv/bbs"}));
  EXPECT_FALSE(isWritableUnder("/srv", {"/srv/bbs"}));
}

// A board outside the unit's ReadWritePaths, named by /etc/glimber/board.conf in a scratch /etc.
class SandboxNotes : public ::testing::Test {
 protected:
  SandboxNotes() {
    board = std::filesystem::canonical(outside.path()) / "board";
    std::filesystem::create_directories(board / "display");
    std::filesystem::create_directories(etc.path() / "glimber");
    std::filesystem::create_directories(etc.path() / "systemd");
    units = {etc.path() / "glimber", etc.path() / "systemd"};
    writeConfig("C:\\BOARD\\DISPLAY\\");
  }
  void writeConfig(const std::string& destination) {
    std::ofstream(board / "GLIMBER.CFG", std::ios::binary)
        << "A.BBS\r\nB.BBS\r\n"
        << destination << "\r\nGLIMBER.DAT\r\nToday\r\n1136373740\r\n 1 \r\n 1 \r\n 0 \r\n"
        << " 1 \r\n 1 \r\n";
  }
  void writeEnvironment(const std::string& name, const std::string& text) {
    std::ofstream(etc.path() / "glimber" / name) << text;
  }
  std::vector<std::string> notes() { return unitSandboxNotes(units, board.string() + "/"); }

  TempDir outside, etc;
  std::filesystem::path board;
  UnitDirectories units;
};

TEST_F(SandboxNotes, EachPathOfABoardOutsideTheUnitsPathsIsNoted) {
  const std::string drive = board.parent_path().string();
  writeEnvironment("board.conf", "GLM='C:\\BOARD'\nGLM_DRIVE_C=" + drive + "\n");
  // Another board, and a file that is no board's environment, are not looked at.
  writeEnvironment("other.conf", "GLM=/srv/bbs/other\n");
  writeEnvironment("board.conf.example", "GLM=" + board.string() + "\n");
  const std::vector<std::string> got = notes();
  const std::string conf = (etc.path() / "glimber" / "board.conf").string();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], conf + ": GLM " + board.string() +
                        " lies outside /srv/bbs, which glimber@board.service may write: add "
                        "ReadWritePaths=" +
                        board.string() + " in a drop-in (systemctl edit glimber@board)");
  EXPECT_NE(got[1].find(": GLM_DRIVE_C " + drive + " lies outside"), std::string::npos);
  EXPECT_NE(got[2].find(": the destination " + (board / "display").string() + " lies outside"),
            std::string::npos);
}

TEST_F(SandboxNotes, NoneWhenADropInLetsTheUnitWriteThere) {
  writeEnvironment("board.conf", "GLM=" + board.string() + "\n");
  writeConfig("");
  ASSERT_EQ(notes().size(), 1u);
  std::filesystem::create_directories(etc.path() / "systemd" / "glimber@board.service.d");
  std::ofstream(etc.path() / "systemd" / "glimber@board.service.d" / "override.conf")
      << "[Service]\nReadWritePaths=" << board.string() << "\n";
  EXPECT_EQ(notes(), std::vector<std::string>{});
}

TEST_F(SandboxNotes, NoneWithoutABoardThatNamesTheInstallation) {
  EXPECT_EQ(notes(), std::vector<std::string>{});
  writeEnvironment("board.conf", "GLM=/srv/bbs/glimber\n");
  EXPECT_EQ(notes(), std::vector<std::string>{});
}

TEST(SandboxPaths, AReadOnlyMountIsReportedWithItsPathAndTheDropIn) {
  std::ostringstream out, err;
  GlimberIo io{out, err, hostFileOps(), std::nullopt};
  int status = 0;
  try {
    raiseHostError(EROFS, "/var/lib/board/.GLIMCLR.BBS.new");
  } catch (...) {
    status = reportFailure(io);
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.str(),
            "glimber: /var/lib/board/.GLIMCLR.BBS.new: permission denied (error 70); the file "
            "system is read-only there; glimber@.service may write only below /srv/bbs: for a "
            "board elsewhere add ReadWritePaths=/var/lib/board in a drop-in (systemctl edit "
            "glimber@BOARD)\n");
}

}  // namespace
}  // namespace glim
