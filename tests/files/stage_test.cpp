// The stage of an import: made beside its target under a unique name, locked by its writer, and
// taken away once the writer is gone, never while it lives.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "files/temp_file.h"
#include "tests/support/temp_install.h"

namespace glim {
namespace {

// Reads the directory itself, so the counts below do not rest on TempFile::stagesOf. The order of
// entries is unspecified; callers use only the number of names.
std::vector<std::string> stagesIn(const test::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (TempFile::isStageName(name, "GLIMBER.DAT")) names.push_back(name);
  }
  return names;
}

// Between the target's name and ".stage" stand exactly six letters or digits: a1B2c3 passes, while
// five, seven or a hyphen fail. Letter case is ignored, and the leading dot is required.
TEST(Stage, NamesOnlyItsOwnForm) {
  const struct {
    const char* name;
    bool stage;
  } rows[] = {
      {".GLIMBER.DAT.a1B2c3.stage", true},  {".glimber.dat.ZZZZZZ.STAGE", true},
      {".GLIMBER.DAT.a1B2c.stage", false},  {".GLIMBER.DAT.a1B2c3d.stage", false},
      {".GLIMBER.DAT.a1-2c3.stage", false}, {"GLIMBER.DAT.a1B2c3.stage", false},
      {".GLIMBER.DAT.new", false},          {".OTHER.DAT.a1B2c3.stage", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(TempFile::isStageName(row.name, "GLIMBER.DAT"), row.stage) << row.name;
  }
  test::TempDir dir;
  TempFile stage(dir.path() / "GLIMBER.DAT", TempFile::Stage{});
  EXPECT_TRUE(TempFile::isStageName(stage.path().filename().string(), "GLIMBER.DAT"));
  EXPECT_TRUE(stage.stillNamed());
  // Made while the first stage still exists, so the same target must yield another name.
  TempFile second(dir.path() / "GLIMBER.DAT", TempFile::Stage{});
  EXPECT_NE(stage.path(), second.path());
}

TEST(Stage, AKilledWritersStageGoesAndALiveOneStays) {
  test::TempDir dir;
  const std::filesystem::path target = dir.path() / "GLIMBER.DAT";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // Two writers: one is killed, the other lives on until told.
  pid_t writers[2];
  for (pid_t& writer : writers) {
    writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      // Made after the fork, so neither the parent nor the other writer holds a descriptor of this
      // stage, and its lock ends with this process alone.
      TempFile stage(target, TempFile::Stage{});
      stage.write("@@001\r\nhalf");
      // Sent only once the stage exists and has bytes in it; the parent reads one such byte per
      // writer before it looks at the directory.
      [[maybe_unused]] ssize_t n = ::write(ready[1], "x", 1);
      ::pause();
      ::_exit(0);
    }
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(stagesIn(dir).size(), 2u);
  ::kill(writers[0], SIGKILL);
  // Waits until the killed process is really gone, since its lock is released only as it exits;
  // checking sooner could still find the stage alive.
  ASSERT_EQ(::waitpid(writers[0], nullptr, 0), writers[0]);

  const std::vector<std::filesystem::path> stages = TempFile::stagesOf(target);
  ASSERT_EQ(stages.size(), 2u);
  int dead = 0;
  // Counted before anything is removed: both stages are still there, and only the lock tells them
  // apart.
  for (const std::filesystem::path& stage : stages) dead += TempFile::isDeadStage(stage) ? 1 : 0;
  EXPECT_EQ(dead, 1) << "only the killed writer's stage is dead";
  for (const std::filesystem::path& stage : stages) TempFile::removeIfDead(stage, hostFileOps());
  EXPECT_EQ(stagesIn(dir).size(), 1u) << "the live one stays";
  ::kill(writers[1], SIGKILL);
  ASSERT_EQ(::waitpid(writers[1], nullptr, 0), writers[1]);
  // The list is the one taken earlier, so it still names the stage removed in the first pass; a
  // path that is gone must be passed over without an error.
  for (const std::filesystem::path& stage : stages) TempFile::removeIfDead(stage, hostFileOps());
  EXPECT_TRUE(stagesIn(dir).empty());
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace glim
