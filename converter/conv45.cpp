#include "converter/conv45.h"

#include <optional>
#include <string>

#include "base/host_errors.h"
#include "base/pc_colors.h"
#include "base/printable.h"
#include "base/run_time_error.h"
#include "config/config_record.h"
#include "files/host_path.h"
#include "files/installation_lock.h"
#include "messages/half_done_pair.h"
#include "screens/screen_helpers.h"

namespace glim {
namespace {

constexpr double kResultSeconds = 5;

void showSuccess(Console& console) {
  console.clearScreen();
  console.setColor(pc::kYellow);
  console.locate(6);
  beep(console);
  printCentered(console, "Your GLIMBER.CFG file has been successfully converted");
  printCentered(console, "for use with GLIMBER V5.0!");
  console.locate(10);
  printCentered(console, "CONV45.EXE may now be deleted from your hard disk.");
  console.setColor(pc::kLightGray);
  console.showCursor(false);
  console.pause(kResultSeconds);
}

// A line too long to be centred is shown from column 1 and wraps onto the next rows.
void printCenteredOrWrapped(Console& console, const std::string& text) {
  if (text.size() <= static_cast<std::size_t>(kCenteredWidth)) {
    printCentered(console, text);
    return;
  }
  console.locate(std::nullopt, 1);
  console.write(text);
  if (console.screen().cursorColumn() != 1) console.newLine();
}

// Another program holds the installation: say so while the wait lasts, instead of a blank screen.
void showWaiting(Console& console) {
  console.setColor(pc::kLightGray, pc::kBlack);
  console.clearScreen();
  console.locate(11);
  printCentered(console, "GLIMBER.CFG is in use by another program");
  printCentered(console, "(a glimber run, a glimcfg save or command 9).");
  console.newLine();
  printCentered(console, "Waiting for it to finish...");
  console.present();
}

// `code` is the run-time error, or none when the version test failed; `failedPath` is the file
// the error names.
void showFailure(Console& console, std::optional<int> code, const std::string& failedPath) {
  console.setColor(pc::kLightGray, pc::kBlack);
  console.clearScreen();
  console.showCursor(false);
  beep(console);
  if (code == kFileNotFound) {
    printCenteredOrWrapped(console, "GLIMBER is unable to find  " + failedPath + "!");
    console.newLine();
    printCentered(console, "Verify the 'SET GLM=' statement in your AUTOEXEC.BAT file");
    printCentered(console, "and reboot your computer after corrections are made.");
  } else {
    printCentered(console, "GLIMBER has incurred an undefined error!");
    console.newLine();
    printCentered(console, "If CONV45.EXE has been run successfully before, it should");
    printCentered(console, "not be run again with the same GLIMBER.CFG file.");
    console.newLine();
    printCentered(console, "Please consult GLIMBER.DOC for possible errors");
    printCentered(console, "in the installation of your GLIMBER files.");
  }
  console.pause(kResultSeconds);
}

// The failure in one line, for standard error: what failed and that nothing was changed.
std::string failureLine(std::optional<int> code, const std::string& failedPath,
                        const std::string& configPath) {
  if (code == kFileNotFound) return "conv45: cannot find " + failedPath + ": check GLM";
  const std::string what =
      code ? (failedPath.empty() ? configPath : failedPath) + ": " + describeError(*code)
           : configPath + " is not a version-4 GLIMBER.CFG";
  return "conv45: " + what + "; it may be converted already, and nothing was changed";
}

}  // namespace

int runConv45(Console& console, const Environment& env, std::ostream* failures) {
  console.setTextScreen();
  console.showCursor(false);
  std::string failedPath;
  std::string configPath = "GLIMBER.CFG";
  std::optional<int> failure;
  bool failed = false;
  try {
    const std::string installDir = findInstallDir(env);
    configPath = installDir + "GLIMBER.CFG";
    bool converted = false;
    {
      // No glimber run or glimcfg save may replace the file meanwhile; the lock goes before the
      // report's pause.
      bool waitShown = false;
      const LockAttempt lock =
          tryInstallationLock(toHostDirectory(installDir, env.drives), kInstallationLockWait, [&] {
            if (!waitShown) showWaiting(console);
            waitShown = true;
            return true;
          });
      if (!lock.lock) throw InstallationBusy();  // reported as error 70
      settleHalfDonePair(installDir, env.drives);
      if (waitShown) {
        console.clearScreen();
        console.present();
      }
      ConfigRecord record =
          namingFile(configPath, [&] { return readVersion4Config(configPath, env.drives); });
      if (isVersion4(record)) {
        if (record.displayOptions.size() < 10) record.displayOptions += "40";
        record.databaseFile = "GLIMBER.DAT";
        namingFile(configPath, [&] { writeConfig(configPath, record, hostFileOps(), env.drives); });
        converted = true;
      }
    }
    if (converted) {
      showSuccess(console);
    } else {
      failed = true;
    }
  } catch (const RunTimeError& error) {
    failed = true;
    failure = error.code();
    failedPath = error.shownPath();
  } catch (const std::exception&) {
    // Anything else the host throws (memory, file system) is an undefined error as well.
    failed = true;
    failure = kPathFileAccessError;
  } catch (...) {
    failed = true;
    failure = kPathFileAccessError;
  }
  if (failed) {
    if (failures != nullptr) {
      *failures << printable(failureLine(failure, failedPath, configPath)) << '\n' << std::flush;
    }
    try {
      showFailure(console, failure, failedPath);
    } catch (...) {
      // Even the report failed; the exit status still tells.
    }
  }
  console.shutdown(true);
  return failed ? 1 : 0;
}

}  // namespace glim
