#include "base/environment.h"

#include <gtest/gtest.h>

#include "tests/support/temp_install.h"

namespace glim {
namespace {

using test::ScopedEnv;

// Each variable comes through as it is set; unset is told from empty where it matters, and a
// drive or NO_COLOR that is set but empty counts as not set.
TEST(Environment, ReadsEachVariableOnce) {
  ScopedEnv glm("GLM", "C:\\BBS");
  ScopedEnv driveC("GLM_DRIVE_C", "/srv/c");
  ScopedEnv driveD("GLM_DRIVE_D", "");
  ScopedEnv driveZ("GLM_DRIVE_Z", "/srv/z");
  ScopedEnv lowerDrive("GLM_DRIVE_e", "/srv/e");
  ScopedEnv term("TERM", "xterm");
  ScopedEnv escDelay("ESCDELAY", "100");
  ScopedEnv noColour("NO_COLOR", "");
  ScopedEnv visual("VISUAL", std::nullopt);
  ScopedEnv editor("EDITOR", "vi");
  ScopedEnv tmp("TMPDIR", "/var/tmp");
  const Environment env = readEnvironment();
  EXPECT_EQ(env.glm, "C:\\BBS");
  EXPECT_EQ(env.drives, (DriveMap{{'C', "/srv/c"}, {'Z', "/srv/z"}}));
  EXPECT_EQ(env.term, "xterm");
  EXPECT_EQ(env.escDelay, "100");
  EXPECT_FALSE(env.noColour);
  EXPECT_EQ(env.visual, std::nullopt);
  EXPECT_EQ(env.editor, "vi");
  EXPECT_EQ(env.tmpDir, "/var/tmp");

  ScopedEnv noGlm("GLM", std::nullopt);
  ScopedEnv colourOff("NO_COLOR", "1");
  ScopedEnv noTerm("TERM", std::nullopt);
  const Environment other = readEnvironment();
  EXPECT_EQ(other.glm, std::nullopt);
  EXPECT_TRUE(other.noColour);
  EXPECT_EQ(other.term, std::nullopt);
}

}  // namespace
}  // namespace glim
