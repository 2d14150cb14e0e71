#include <cerrno>
#include <filesystem>
#include <new>

#include "base/printable.h"
#include "base/run_time_error.h"
#include "files/host_path.h"
#include "messages/message_store.h"
#include "store/glimber_io.h"
#include "store/installation_files.h"
#include "store/sandbox_paths.h"

namespace glim {

void reportLine(GlimberIo& io, std::string_view line) { io.err << "glimber: " << line << "\n"; }

int reportFailure(GlimberIo& io) {
  std::string line;
  int status = kNothingChangedStatus;
  try {
    throw;
  } catch (const GlimberPartlyDone& failure) {
    line = failure.what();
    status = kPartlyDoneStatus;
  } catch (const GlimberFailure& failure) {
    line = failure.what();
  } catch (const StoreRefusal& refusal) {
    line = refusal.what();
  } catch (const RunTimeError& error) {
    // The file that failed, as the operator named it, where the error names one.
    const std::string named = error.shownPath();
    const auto* unmapped = dynamic_cast<const UnmappedDrive*>(&error);
    line = (named.empty() ? "" : named + ": ") +
           (unmapped != nullptr ? unmapped->description() : describeError(error.code()));
    // Refused by a read-only mount, as the unit's sandbox mounts all but its ReadWritePaths=.
    if (error.hostErrno() == EROFS) {
      std::error_code ec;
      const std::filesystem::path& host = error.hostPath();
      line += "; " + readOnlyHint(std::filesystem::is_directory(host, ec) || !host.has_parent_path()
                                      ? host
                                      : host.parent_path());
    }
  } catch (const std::filesystem::filesystem_error& error) {
    // The host's error by its code, never the library's text.
    line = error.path1().string() + ": " +
           describeError(runTimeCodeOf(error.code().value(), error.path1()));
  } catch (const std::bad_alloc&) {
    line = "out of memory";
  } catch (...) {
    line = describeError(kPathFileAccessError);
  }
  reportLine(io, printable(line));
  return status;
}

}  // namespace glim
