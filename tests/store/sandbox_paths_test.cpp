/*
 * Pins the whole report for a write that the host refuses with EROFS, from the raised error
 * through reportFailure to the error stream.
 */
#include "store/sandbox_paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "base/host_errors.h"
#include "store/glimber_io.h"

namespace glim {
namespace {

TEST(SandboxPaths, AReadOnlyMountIsReportedWithItsPathAndTheDropIn) {
  std::ostringstream out, err;
  GlimberIo io{out, err, hostFileOps(), std::nullopt};
  int status = 0;
  try {
    raiseHostError(EROFS, "/var/lib/board/.GLIMCLR.BBS.new");
  } catch (...) {
    // The call takes no error, so it has to stand inside the handler, where the exception is still
    // current.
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
