// The recovery file of unsaved changes: written and read back whole, refused whole when it is
// anything else, and merged by its flags onto GLIMBER.CFG as it stands by then.
#include "config/recovery_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "base/run_time_error.h"
#include "files/installation_lock.h"
#include "messages/record_to_save.h"
#include "tests/support/temp_install.h"

namespace glim {
namespace {

using test::TempDir;

RecoveryRecord sample() {
  RecoveryRecord r;
  r.savedAt = "2027-01-04 09:15";
  r.changed.colorOutputFile = true;
  r.changed.prefaceText = true;
  // Any byte a GLIMBER.CFG line may hold, and negative numbers.
  r.record = {"NEWNAME.ANS",
              "GLIMBER.MON",
              "/srv/www/",
              "GLIMBER.DAT",
              "\x15"
              "Caf\x82 \x1b[1m@",
              "1136373740",
              2,
              -1,
              1,
              12,
              7};
  return r;
}

std::filesystem::path installDirOf(const TempDir& dir) { return dir.path(); }

TEST(RecoveryRecord, WrittenAndReadBack) {
  const RecoveryRecord r = sample();
  EXPECT_EQ(parseRecoveryFile(recoveryFileText(r)), r);

  TempDir dir;
  const std::filesystem::path path = writeRecoveryFile(installDirOf(dir), r);
  EXPECT_EQ(path.filename(), "GLIMCFG-1");
  EXPECT_EQ(readRecoveryFile(path), r);
  // Only the file itself: no temporary file, no claim left.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"GLIMCFG-1"});
  EXPECT_EQ(recoveryFiles(installDirOf(dir)), std::vector<std::filesystem::path>{path});
}

TEST(RecoveryRecord, DamagedShortOrForeignFilesAreRefusedWhole) {
  const std::string good = recoveryFileText(sample());
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() / 2)},
      {"last line cut", good.substr(0, good.size() - 3)},
      {"one byte changed", replaced("NEWNAME", "NEWNAMF")},
      {"a line more", good + "x\r\n"},
      {"lone LF line ends", replaced("\r\n", "\n")},
      {"GLIMBER.CFG itself",
       "A.ANS\r\nA.MON\r\n\r\nGLIMBER.DAT\r\n\r\n0030373740\r\n 0 \r\n 0 \r\n 0 \r\n 1 \r\n 1 "
       "\r\n"},
      {"another header", replaced("GLIMCFG UNSAVED CHANGES 1", "GLIMCFG UNSAVED CHANGES 2")},
      {"no time", replaced("2027-01-04 09:15", "2027-13-04 09:15")},
  };
  for (const auto& c : cases) EXPECT_EQ(parseRecoveryFile(c.bytes), std::nullopt) << c.name;

  // Whole and summed, but with nothing flagged: no editor writes such a file.
  RecoveryRecord none = sample();
  none.changed = {};
  EXPECT_EQ(parseRecoveryFile(recoveryFileText(none)), std::nullopt) << "nothing flagged";

  TempDir dir;
  dir.write("GLIMCFG-3", good.substr(0, 40));
  EXPECT_EQ(readRecoveryFile(dir.path() / "GLIMCFG-3"), std::nullopt);
  EXPECT_EQ(readRecoveryFile(dir.path() / "GLIMCFG-4"), std::nullopt) << "missing";
}

TEST(RecoveryRecord, NamesAreTheirOwnAndNewestFirst) {
  const std::set<std::string> recovery = {"GLIMCFG-1", "glimcfg-12", "GLIMCFG-99999"};
  const std::set<std::string> other = {"GLIMCFG-",   "GLIMCFG-1.new", ".GLIMCFG-1.new",
                                       "GLIMCFG.1",  "GLIMCFG-1x",    "GLIMCFG-123456",
                                       "GLIMBER.CFG"};
  for (const std::string& name : recovery) EXPECT_TRUE(isRecoveryFileName(name)) << name;
  for (const std::string& name : other) EXPECT_FALSE(isRecoveryFileName(name)) << name;

  TempDir dir;
  const std::filesystem::path install = installDirOf(dir);
  // Two editors ending at once each keep their own file.
  std::filesystem::path a, b;
  std::thread first([&] { a = writeRecoveryFile(install, sample()); });
  std::thread second([&] { b = writeRecoveryFile(install, sample()); });
  first.join();
  second.join();
  EXPECT_NE(a, b);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"GLIMCFG-1", "GLIMCFG-2"}));

  // Newest first by time, the higher number first at the same time.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(dir.path() / "GLIMCFG-2", old);
  EXPECT_EQ(recoveryFiles(install), (std::vector<std::filesystem::path>{dir.path() / "GLIMCFG-1",
                                                                        dir.path() / "GLIMCFG-2"}));
}

TEST(RecoveryRecord, WrittenAnywayWhenTheLockIsNotFreeWithinTheWait) {
  TempDir dir;
  const std::filesystem::path install = installDirOf(dir);
  InstallationLock held(install, std::chrono::milliseconds(0));
  const auto start = std::chrono::steady_clock::now();
  const std::filesystem::path path =
      writeRecoveryFile(install, sample(), std::chrono::milliseconds(200));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(readRecoveryFile(path), sample());
}

TEST(RecoveryRecord, AReadOnlyDirectoryIsAnError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  TempDir dir;
  ::chmod(dir.path().c_str(), 0555);
  try {
    writeRecoveryFile(installDirOf(dir), sample());
    ADD_FAILURE() << "written";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code(), kPermissionDenied);
  }
}

// A glimber run moved nextMessage on while the changes waited: the restored record, and the save
// made from it, keep the run's number where the operator did not set it.
TEST(RecoveryRecord, MergedOntoTheFileAsItStandsKeepsTheRunsNextMessage) {
  TempDir dir;
  const std::string install = dir.text() + "/";
  RecoveryRecord kept = sample();
  kept.record.prefaceText = "Hello";
  ConfigRecord onDisk = kept.record;
  onDisk.colorOutputFile = "OLD.ANS";
  onDisk.prefaceText = "Old";
  onDisk.nextMessage = 9;  // the run's
  writeConfig(install + "GLIMBER.CFG", onDisk);

  const ConfigRecord restored =
      mergeSettings(kept.record, kept.changed, readConfig(install + "GLIMBER.CFG"));
  EXPECT_EQ(restored.colorOutputFile, "NEWNAME.ANS");
  EXPECT_EQ(restored.prefaceText, "Hello");
  EXPECT_EQ(restored.nextMessage, 9);
  const ConfigRecord saved = recordToSave(install, DriveMap{}, restored, kept.changed);
  EXPECT_EQ(saved.nextMessage, 9);
  EXPECT_EQ(saved.colorOutputFile, "NEWNAME.ANS");

  // With nextMessage among the flags the operator's number is the one.
  kept.changed.nextMessage = true;
  EXPECT_EQ(mergeSettings(kept.record, kept.changed, onDisk).nextMessage, 7);
}

}  // namespace
}  // namespace glim
