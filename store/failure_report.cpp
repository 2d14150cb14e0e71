#include <filesystem>
#include <new>

#include "base/printable.h"
#include "base/run_time_error.h"
#include "files/host_path.h"
#include "messages/message_store.h"
#include "store/glimber_files.h"
#include "store/glimber_io.h"

namespace glim {

int reportFailure(GlimberIo& io) {
  std::string line;
  try {
    throw;
  } catch (const GlimberFailure& failure) {
    line = failure.what();
  } catch (const StoreRefusal& refusal) {
    line = refusal.what();
  } catch (const RunTimeError& error) {
    // The file that failed, as the operator named it, where the error names one.
    const std::string& named = error.path().empty() ? error.hostPath().string() : error.path();
    const auto* unmapped = dynamic_cast<const UnmappedDrive*>(&error);
    line = (named.empty() ? "" : named + ": ") +
           (unmapped != nullptr ? unmapped->description() : describeError(error.code()));
  } catch (const std::filesystem::filesystem_error& error) {
    // The host's error by its code, never the library's text.
    line = error.path1().string() + ": " +
           describeError(runTimeCodeOf(error.code().value(), error.path1()));
  } catch (const std::bad_alloc&) {
    line = "out of memory";
  } catch (...) {
    line = describeError(kPathFileAccessError);
  }
  io.err << "glimber: " << printable(line) << "\n";
  return 1;
}

}  // namespace glim
