// --check answers for the user of tonight's run: as root, the owner of the installation, the user
// of the packaged service's board, or the user --user names.
#include "generator/check_user.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "generator/service_unit.h"
#include "tests/generator/glimber_fixture.h"
#include "tests/support/unprivileged.h"

namespace glim {
namespace {

using test::GlimberFixture;

constexpr uid_t kNobody = 65534;

// Writes a file of `dir`, its directories made first.
void put(const test::TempDir& dir, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories((dir.path() / name).parent_path());
  dir.write(name, bytes);
}

// An installation whose bulletins go into a destination of root's, which only root can write.
class CheckForTheNightsUser : public GlimberFixture {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "checking for another user needs root";
    ConfigRecord r = test::residentRecord();
    r.destinationPath = dir.text() + "/gen/";
    install(r, test::threeLineMessages(3));
    std::filesystem::create_directory(dir.path() / "gen");
  }
  // The installation becomes nobody's, as a board's belongs to its user; the destination stays
  // root's.
  void giveToNobody() {
    for (const char* name : {"", "GLIMBER.CFG", "GLIMBER.DAT"}) {
      ASSERT_EQ(::chown((dir.path() / name).c_str(), kNobody, kNobody), 0) << name;
    }
  }
  std::string unwritable() const {
    return "the destination " + dir.text() + "/gen is not writable\n";
  }
};

TEST_F(CheckForTheNightsUser, AsRootItChecksForTheOwnerOfTheInstallation) {
  giveToNobody();
  const auto before = snapshot();
  const auto result = glimber({"--check"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, unwritable() + "note: checked for nobody, the owner of " + dir.text() +
                            "\n" + summary(0, 1));
  EXPECT_EQ(snapshot(), before);
  // The run as that user fails as the check said.
  const std::string run = test::asUnprivilegedUser([&] { return glimber({}).err; });
  EXPECT_EQ(run, "glimber: " + unwritable());
}

TEST_F(CheckForTheNightsUser, UserNamesWhomToCheckFor) {
  giveToNobody();
  const auto asRoot = glimber({"--check", "--user=root"});
  EXPECT_EQ(asRoot.status, 0) << asRoot.out;
  EXPECT_EQ(asRoot.out, "note: checked for root, as --user names\nready for tonight's run\n");
  const auto asNobody = glimber({"--check", "--user", "nobody"});
  EXPECT_EQ(asNobody.status, 1);
  EXPECT_EQ(asNobody.out,
            unwritable() + "note: checked for nobody, as --user names\n" + summary(0, 1));
  const auto unknown = glimber({"--check", "--user=no-such-user-here"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "glimber: there is no user no-such-user-here on this system\n");
}

TEST_F(CheckForTheNightsUser, ACallerWhoIsNotRootMayNameOnlyThemself) {
  giveToNobody();
  const std::string said = test::asUnprivilegedUser([&] {
    const auto other = glimber({"--check", "--user=root"});
    const auto self = glimber({"--check", "--user=nobody"});
    return std::to_string(other.status) + other.err + std::to_string(self.status) + self.out;
  });
  EXPECT_EQ(said,
            "1glimber: only root can check for another user: run glimber --check "
            "--user=root as root\n1" +
                unwritable() + "note: checked for nobody, as --user names\n" + summary(0, 1));
}

// Where the packaged service's board names the installation, its unit's user is the night's
// user: User= of the unit, then of its drop-ins in the order of their names.
TEST_F(CheckForTheNightsUser, TheUserOfTheServicesBoardIsTheDefault) {
  giveToNobody();
  test::TempDir etc;
  put(etc, "glimber/other.conf", "GLM=/srv/elsewhere\n");
  put(etc, "glimber/board.conf", "# the board\nGLM='" + dir.text() + "'\n");
  put(etc, "systemd/system/glimber@.service", "[Service]\nUser=root\n");
  service = {etc.path(), {}};
  const std::string whose =
      ", the user of glimber@board.service (" + etc.text() + "/glimber/board.conf)\n";
  const auto asRoot = glimber({"--check"});
  EXPECT_EQ(asRoot.out, "note: checked for root" + whose + "ready for tonight's run\n");
  put(etc, "systemd/system/glimber@board.service.d/override.conf", "[Service]\nUser=nobody\n");
  const auto asNobody = glimber({"--check"});
  EXPECT_EQ(asNobody.status, 1);
  EXPECT_EQ(asNobody.out, unwritable() + "note: checked for nobody" + whose + summary(0, 1));
  // A user that does not exist is a problem of its own: the service cannot start.
  put(etc, "systemd/system/glimber@board.service.d/zz.conf", "[Service]\nUser=no-such-user\n");
  const auto missing = glimber({"--check"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("the user no-such-user of glimber@board.service does not exist: the "
                             "service cannot run\n"),
            std::string::npos)
      << missing.out;
}

TEST(ServiceUnit, EnvironmentFileAsSystemdReadsIt) {
  test::TempDir etc;
  put(etc, "board.conf",
      "# comment\n; another\n  GLM = 'C:\\GLIMBER'\nGLM_DRIVE_C=\"/srv/bbs\"\n"
      "EMPTY=\nQUOTED=\"a \\\"b\\\"\"\nno equals sign\n");
  const std::map<std::string, std::string> expected = {
      {"GLM", "C:\\GLIMBER"}, {"GLM_DRIVE_C", "/srv/bbs"}, {"EMPTY", ""}, {"QUOTED", "a \"b\""}};
  EXPECT_EQ(readEnvironmentFile(etc.path() / "board.conf"), expected);
}

// What the service is given, so that --check looks where the service will.
TEST(ServiceUnit, EnvironmentTextTakesBackslashesAndBlanksAsSystemdDoes) {
  struct Row {
    const char* text;
    const char* glm;  // nullptr: no GLM
  };
  const Row rows[] = {
      {"GLM=C:\\GLIMBER\n", "C:GLIMBER"},  // an unquoted backslash takes the next character
      {"GLM=C:\\\\GLIMBER\n", "C:\\GLIMBER"},
      {"GLM=\"C:\\GLIMBER\"\n", "C:\\GLIMBER"},  // kept before any other than \" \\ ` $
      {"GLM=\"C:\\\\GLIMBER\"\n", "C:\\GLIMBER"},
      {"GLM='C:\\GLIMBER'\n", "C:\\GLIMBER"},
      {"GLM=/srv/bbs/  \t\n", "/srv/bbs/"},  // trailing blanks go, quoted ones stay
      {"GLM='/srv/bbs '\n", "/srv/bbs "},
      {"GLM=/srv/\\\nbbs\n", "/srv/bbs"},          // a backslash at the end continues the line
      {"GLM=/srv/a\r\nGLM=/srv/b\r\n", "/srv/b"},  // CR LF lines; the later one wins
      {"GLM='/srv/a'b c\n", "/srv/ab c"},
      {"# GLM=/srv/a \\\nGLM=/srv/b\n", nullptr},  // and so does a comment
      {"export GLM=/srv/a\n", nullptr},            // no shell here: the key is "export GLM"
      {"GLM\n", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::map<std::string, std::string> environment = parseEnvironmentText(row.text);
    const auto glm = environment.find("GLM");
    if (row.glm == nullptr) {
      EXPECT_EQ(glm, environment.end());
    } else {
      ASSERT_NE(glm, environment.end());
      EXPECT_EQ(glm->second, row.glm);
    }
  }
}

// A DOS GLM goes through the board's own drive mapping, letter case aside; a board that names
// another directory, or none that can be told, is passed over.
TEST(ServiceUnit, TheBoardThatNamesTheInstallation) {
  test::TempDir root;
  std::filesystem::create_directories(root.path() / "srv" / "Glimber");
  const std::string srv = (root.path() / "srv").string();
  put(root, "etc/glimber/a.conf", "GLM=C:\\OTHER\nGLM_DRIVE_C=" + srv + "\n");
  put(root, "etc/glimber/b.conf", "GLM=D:\\GLIMBER\n");
  put(root, "etc/glimber/c.conf", "GLM='C:\\GLIMBER'\nGLM_DRIVE_C=" + srv + "\n");
  put(root, "etc/glimber/d.conf.example", "GLM=" + srv + "/Glimber\n");
  const ServicePlaces places{root.path() / "etc", {root.path() / "lib"}};
  const auto board = boardNaming(root.path() / "srv" / "Glimber", places);
  ASSERT_TRUE(board);
  EXPECT_EQ(board->board, "c");
  EXPECT_EQ(board->unit, "glimber@c.service");
  EXPECT_EQ(board->user, "glimber");  // no unit file found: the package's own
  put(root, "lib/glimber@.service", "[Unit]\nUser=wrong\n[Service]\nUser=bbs\n");
  EXPECT_EQ(boardNaming(root.path() / "srv" / "Glimber", places)->user, "bbs");
  put(root, "lib/glimber@.service.d/10-reset.conf", "[Service]\nUser=\n");
  EXPECT_EQ(boardNaming(root.path() / "srv" / "Glimber", places)->user, "root");
  EXPECT_FALSE(boardNaming(root.path() / "srv", places));
}

}  // namespace
}  // namespace glim
