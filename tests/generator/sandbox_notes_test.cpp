/*
 * Exercises the notes about paths a board needs but its systemd unit may not write. Two tests
 * cover the helpers on plain strings: DOS paths mapped to host paths, and ReadWritePaths gathered
 * and compared. The rest build a board, an etc and a lib in scratch directories. Each call of
 * notes reflects the files on disk at that moment, so environment files and drop-ins are written
 * before it.
 */
#include "generator/sandbox_notes.h"

#include <gtest/gtest.h>

#include <fstream>

#include "generator/service_unit.h"
#include "tests/support/temp_install.h"

namespace glim {
namespace {

using test::TempDir;

TEST(SandboxNotes, HostPathsUnderTheUnitsDriveMapping) {
  // Only drive C is mapped: a path on D gives no result, while c: finds the same entry as C:, and
  // a trailing separator is dropped.
  const std::map<std::string, std::string> drives = {{"GLM_DRIVE_C", "/srv/bbs/dos/c"}};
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

TEST(SandboxNotes, ReadWritePathsOfAUnitAndItsDropIns) {
  std::vector<std::filesystem::path> paths = {"/srv/bbs"};
  addReadWritePaths("[Service]\nReadWritePaths=-/var/lib/a +/b\nUser=bbs\n", paths);
  EXPECT_EQ(paths, (std::vector<std::filesystem::path>{"/srv/bbs", "/var/lib/a", "/b"}));
  // An empty assignment clears the list, the caller's own /srv/bbs included, so only /c remains;
  // the first text merely appended, with the - and + prefixes stripped.
  addReadWritePaths("ReadWritePaths=\nReadWritePaths=/c\n", paths);
  EXPECT_EQ(paths, (std::vector<std::filesystem::path>{"/c"}));

  EXPECT_TRUE(isWritableUnder("/srv/bbs", {"/srv/bbs"}));
  EXPECT_TRUE(isWritableUnder("/srv/bbs/glimber", {"/srv/bbs"}));
  // The comparison goes by whole path components: /srv/bbsx starts with the same letters as
  // /srv/bbs but is a different directory.
  EXPECT_FALSE(isWritableUnder("/srv/bbsx", {"/srv/bbs"}));
  EXPECT_FALSE(isWritableUnder("/srv", {"/srv/bbs"}));
}

// A board outside the unit's ReadWritePaths, named by <etc>/glimber/board.conf in a scratch etc,
// with the package's unit file in a scratch lib.
class SandboxBoard : public ::testing::Test {
 protected:
  SandboxBoard() {
    // The expected notes hold this path as text, and a temporary directory may be reached through
    // a link, so it is resolved first.
    board = std::filesystem::canonical(outside.path()) / "board";
    std::filesystem::create_directories(board / "display");
    std::filesystem::create_directories(etc.path() / "glimber");
    std::filesystem::create_directories(dropIns);
    lib.write("glimber@.service",
              "[Service]\nUser=glimber\nProtectSystem=strict\nReadWritePaths=-/srv/bbs\n");
    places = {etc.path(), {lib.path()}};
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
  std::vector<std::string> notes() { return unitSandboxNotes(board.string() + "/", {}, places); }

  TempDir outside, etc, lib;
  // Members are initialised in the order they are declared, so this must stay below etc, whose
  // path it uses.
  const std::filesystem::path dropIns = etc.path() / "systemd/system/glimber@board.service.d";
  std::filesystem::path board;
  ServicePlaces places;
};

TEST_F(SandboxBoard, EachPathOfABoardOutsideTheUnitsPathsIsNoted) {
  const std::string drive = board.parent_path().string();
  writeEnvironment("board.conf", "GLM='C:\\BOARD'\nGLM_DRIVE_C=" + drive + "\n");
  // Another board, and a file that is no board's environment, are not looked at.
  writeEnvironment("other.conf", "GLM=/srv/bbs/other\n");
  // This file names the board under test, so reading it would raise the count above three; its
  // name does not end in .conf.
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

TEST_F(SandboxBoard, NoneWhenADropInLetsTheUnitWriteThere) {
  writeEnvironment("board.conf", "GLM=" + board.string() + "\n");
  writeConfig("");
  // The single note shows that the empty list below comes from the drop-in, not from a board that
  // was never found.
  ASSERT_EQ(notes().size(), 1u);
  std::ofstream(dropIns / "override.conf")
      << "[Service]\nReadWritePaths=" << board.string() << "\n";
  EXPECT_EQ(notes(), std::vector<std::string>{});
}

TEST_F(SandboxBoard, NoneWithoutABoardThatNamesTheInstallationOrASandbox) {
  EXPECT_EQ(notes(), std::vector<std::string>{});
  writeEnvironment("board.conf", "GLM=/srv/bbs/glimber\n");
  EXPECT_EQ(notes(), std::vector<std::string>{});
  writeEnvironment("board.conf", "GLM=" + board.string() + "\n");
  ASSERT_EQ(notes().size(), 1u);  // GLM; the destination's drive C: has no mapping here
  // Under full, systemd makes only system directories read-only, so ReadWritePaths no longer
  // confines the board and the note goes away.
  std::ofstream(dropIns / "open.conf") << "[Service]\nProtectSystem=full\n";
  EXPECT_EQ(notes(), std::vector<std::string>{});
}

}  // namespace
}  // namespace glim
