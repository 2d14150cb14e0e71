// Saves of GLIMBER.CFG: what the editor's save writes over a file that changed meanwhile, and
// saves that cannot complete, which leave the old file as it was and no stray file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "base/host_errors.h"
#include "base/run_time_error.h"
#include "config/config_record.h"
#include "messages/record_to_save.h"
#include "tests/support/failing_file_ops.h"
#include "tests/support/temp_install.h"

namespace glim {
namespace {

using test::TempDir;

// Eleven CR LF lines, one per field in the order of ConfigRecord, ending in a count of 3 and a
// next message of 1. Tests of a failed save compare the file with these bytes exactly, so even a
// rewrite that kept the same values in another layout would be noticed.
const std::string kOldBytes =
    "OLD.BBS\r\nOLD.MON\r\n\r\nGLIMBER.DAT\r\nOld\r\n1136373740\r\n 1 \r\n 1 \r\n 0 \r\n 3 \r\n 1 "
    "\r\n";

// The values follow the member order of ConfigRecord: after the options come 2 leading and 1
// trailing blank lines, mode 0, count 125 and next message 17. The preface of 500 bytes is long on
// purpose, since it takes the file's text well past the 64-byte limit of the full-disk test.
ConfigRecord newRecord() {
  return {
      "NEW.BBS", "NEW.MON", "C:\\OUT\\", "GLIMBER.DAT", std::string(500, 'x'), "1136373740", 2, 1,
      0,         125,       17};
}

// Turns the outcome of a save into a number, 0 for success or the code of the RunTimeError, which
// the full-disk test can hand on as the exit status of a child process. Any other exception passes
// through to the caller.
int saveCode(const std::string& path, FileOps& ops = hostFileOps()) {
  try {
    writeConfig(path, newRecord(), ops);
  } catch (const RunTimeError& e) {
    return e.code();
  }
  return 0;
}

mode_t modeOf(const std::filesystem::path& p) {
  // The braces zero the struct, so a stat that fails yields mode 0 and matches neither 0640 nor
  // 0444.
  struct stat st {};
  ::stat(p.c_str(), &st);
  // The mask drops the file-type bits, so a regular file's 0100640 compares as 0640.
  return st.st_mode & 07777;
}

// Gives each test a directory of its own that holds only the old file. The members are initialised
// in the order they are declared, so dir has to stay ahead of file and path, which are built from
// it.
struct SaveFixture : ::testing::Test {
  TempDir dir;
  std::filesystem::path file = dir.write("GLIMBER.CFG", kOldBytes);
  std::string path = dir.text() + "/GLIMBER.CFG";
  // The directory listing is checked as well as the bytes, because a temporary file left by a
  // failed save would show only there.
  void expectUntouched() {
    EXPECT_EQ(dir.read("GLIMBER.CFG"), kOldBytes);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"GLIMBER.CFG"});
  }
};

// The save puts a new file in the old one's place, and a new file gets its mode from its creation,
// not from its predecessor. The mode 0640 therefore survives only if the save carries it over.
TEST_F(SaveFixture, ReplacesTheFileKeepingItsPermissionBits) {
  ::chmod(file.c_str(), 0640);
  EXPECT_EQ(saveCode(path), 0);
  EXPECT_EQ(dir.read("GLIMBER.CFG"), configFileText(newRecord()));
  EXPECT_EQ(modeOf(file), 0640u);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"GLIMBER.CFG"});
}

// Renaming over a file needs write permission on the directory, not on the file, and root passes
// permission checks anyway. The host would thus let the replacement through, and code 70 has to
// come from the save looking at the mode first.
TEST_F(SaveFixture, AReadOnlyFileIsRefusedEvenForRoot) {
  ::chmod(file.c_str(), 0444);
  EXPECT_EQ(saveCode(path), 70);
  expectUntouched();
  EXPECT_EQ(modeOf(file), 0444u);
}

TEST_F(SaveFixture, AFullDiskIsReportedAndTheOldFileStays) {
  // The file-size limit makes the write of the new file fail with EFBIG, as a full disk would;
  // it is set in a child so that the test runner itself is not limited.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // By default SIGXFSZ kills a process that writes past its limit; with the signal ignored the
  // write returns an error that the save can report. The child leaves through _exit so that it
  // neither runs the fixture's destructor, which belongs to the parent, nor goes on with the other
  // tests.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are both 64 bytes, far below the 500 bytes of the preface alone, so the
    // new file cannot be written whole.
    struct rlimit limit {
      64, 64
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(saveCode(path));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // An exit status keeps only the low eight bits, which is enough for the codes here.
  EXPECT_EQ(WEXITSTATUS(status), 61);
  expectUntouched();
}

// Makes one step of the replacement fail with a host error.
test::FailingFileOps failingWith(test::FailingFileOps::Op step, int err) {
  // The callback captures err by value, because it is called long after this function has
  // returned.
  return test::FailingFileOps(
      step, 0, [err](const std::filesystem::path& path) { raiseHostError(err, path); });
}

// Host errors map to codes by their kind and not by the step: EACCES gives 70 and ENOSPC 61, while
// EXDEV and EIO both give 75. All four cases run in the same directory, so each one also relies on
// the one before having left nothing behind.
TEST_F(SaveFixture, AFailedStepLeavesTheOldFileAndNoTemporaryFile) {
  struct Case {
    test::FailingFileOps::Op step;
    int err;
    int code;
  };
  for (const Case& c : {Case{test::FailingFileOps::kRename, EXDEV, 75},
                        Case{test::FailingFileOps::kRename, EACCES, 70},
                        Case{test::FailingFileOps::kSyncFile, EIO, 75},
                        Case{test::FailingFileOps::kSyncFile, ENOSPC, 61}}) {
    test::FailingFileOps ops = failingWith(c.step, c.err);
    EXPECT_EQ(saveCode(path, ops), c.code);
    expectUntouched();
  }
}

TEST_F(SaveFixture, ThroughASymbolicLinkTheFileItPointsToIsReplaced) {
  std::filesystem::create_directory(dir.path() / "real");
  std::filesystem::rename(file, dir.path() / "real" / "GLIMBER.CFG");
  // A relative target is resolved from the directory of the link, not from the working directory
  // of the test.
  std::filesystem::create_symlink("real/GLIMBER.CFG", file);
  EXPECT_EQ(saveCode(path), 0);
  // A rename onto the link's own name would put a regular file in place of the link and leave the
  // real file old. The save must find the target first and replace it there.
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_EQ(dir.read("real/GLIMBER.CFG"), configFileText(newRecord()));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"GLIMBER.CFG", "real"}));
}

// A save killed after writing its new file, in a child process.
void killASave(const std::string& path) {
  // The ASSERT macros return from the function they stand in, which is why this helper returns
  // void; after a failure here the calling test still goes on.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The signal is raised in the sync step, when the new bytes are written but the rename has not
    // happened. SIGKILL cannot be caught, so no cleanup code runs in the child.
    test::FailingFileOps ops(test::FailingFileOps::kSyncFile, 0,
                             [](const std::filesystem::path&) { ::raise(SIGKILL); });
    saveCode(path, ops);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // If the sync step were never reached, the child would exit normally with 0 and this check would
  // fail.
  ASSERT_TRUE(WIFSIGNALED(status));
}

TEST_F(SaveFixture, KilledSavesLeaveOneFileUnderAFixedNameThatTheNextSaveTakes) {
  // The listing is compared as a sequence, and '.' sorts before 'G'.
  const std::vector<std::string> oldAndOne{".GLIMBER.CFG.new", "GLIMBER.CFG"};
  killASave(path);
  EXPECT_EQ(dir.read("GLIMBER.CFG"), kOldBytes);
  EXPECT_EQ(dir.names(), oldAndOne);
  EXPECT_EQ(dir.read(".GLIMBER.CFG.new"), configFileText(newRecord()));
  // A second killed save has to reuse the first one's leftover; with a new name each time, the
  // directory would now hold three files.
  killASave(path);
  EXPECT_EQ(dir.names(), oldAndOne);

  EXPECT_EQ(saveCode(path), 0);
  EXPECT_EQ(dir.read("GLIMBER.CFG"), configFileText(newRecord()));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"GLIMBER.CFG"});
}

// A link planted under the fixed name is removed, not written through.
TEST_F(SaveFixture, ALinkUnderTheFixedNameIsNotFollowed) {
  std::filesystem::path elsewhere = dir.write("ELSEWHERE", "keep");
  // Opening the fixed name for writing without removing the link would overwrite ELSEWHERE, whose
  // "keep" is checked after the save.
  std::filesystem::create_symlink(elsewhere, dir.path() / ".GLIMBER.CFG.new");
  EXPECT_EQ(saveCode(path), 0);
  EXPECT_EQ(dir.read("GLIMBER.CFG"), configFileText(newRecord()));
  EXPECT_EQ(dir.read("ELSEWHERE"), "keep");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"ELSEWHERE", "GLIMBER.CFG"}));
}

// When the fixed name cannot be taken, a unique one serves and is gone afterwards.
TEST_F(SaveFixture, AFixedNameThatCannotBeTakenGivesWayToAUniqueOne) {
  // A directory in the way can be neither written as a file nor replaced by one, and the save must
  // leave it where it is.
  std::filesystem::create_directory(dir.path() / ".GLIMBER.CFG.new");
  EXPECT_EQ(saveCode(path), 0);
  EXPECT_EQ(dir.read("GLIMBER.CFG"), configFileText(newRecord()));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".GLIMBER.CFG.new", "GLIMBER.CFG"}));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / ".GLIMBER.CFG.new"));
  // The second save fails at the rename, after the unique file was made, so it shows that this
  // name too is cleaned up on failure.
  test::FailingFileOps refused = failingWith(test::FailingFileOps::kRename, EACCES);
  EXPECT_EQ(saveCode(path, refused), 70);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".GLIMBER.CFG.new", "GLIMBER.CFG"}));
}

// There is no old file here to take permission bits from, and that must not count as an error.
TEST(ConfigSave, CreatesAMissingFile) {
  TempDir dir;
  writeConfig(dir.text() + "/GLIMBER.CFG", newRecord());
  EXPECT_EQ(dir.read("GLIMBER.CFG"), configFileText(newRecord()));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"GLIMBER.CFG"});
}

// What GLIMBER.CFG holds after glimber runs and another save, and what the operator edited.
const ConfigRecord kOnDisk{.colorOutputFile = "RUN.ANS",
                           .monoOutputFile = "RUN.ASC",
                           .destinationPath = "C:\\RUN\\",
                           .databaseFile = "RUN.DAT",
                           .prefaceText = "Run preface",
                           .displayOptions = "1136373740",
                           .leadingBlankLines = 1,
                           .trailingBlankLines = 1,
                           .retrievalMode = 0,
                           .messageCount = 8,
                           .nextMessage = 6};
// Every field differs from kOnDisk, so a value taken from the wrong record shows up whichever
// field it is in.
const ConfigRecord kEdited{.colorOutputFile = "ED.ANS",
                           .monoOutputFile = "ED.ASC",
                           .destinationPath = "C:\\ED\\",
                           .databaseFile = "ED.DAT",
                           .prefaceText = "Ed preface",
                           .displayOptions = "2137373744",
                           .leadingBlankLines = 2,
                           .trailingBlankLines = 3,
                           .retrievalMode = 1,
                           .messageCount = 3,
                           .nextMessage = 2};

// Each row sets some flags and describes the result as changes to kOnDisk. The edited record
// differs everywhere, so a field merged without its flag makes the comparison fail.
TEST(ConfigMerge, EachSettingTheOperatorChangedAndNoOther) {
  struct Case {
    const char* name;
    std::function<void(OperatorChanges&)> change;
    // Replaces the 2 of kEdited, so that rows can put the next message inside or outside the range
    // of the file's count.
    std::int16_t editedNext;
    std::function<void(ConfigRecord&)> expect;  // applied to kOnDisk
  };
  const Case cases[] = {
      {"nothing", [](OperatorChanges&) {}, 2, [](ConfigRecord&) {}},
      {"colour file", [](OperatorChanges& c) { c.colorOutputFile = true; }, 2,
       [](ConfigRecord& r) { r.colorOutputFile = "ED.ANS"; }},
      {"mono file", [](OperatorChanges& c) { c.monoOutputFile = true; }, 2,
       [](ConfigRecord& r) { r.monoOutputFile = "ED.ASC"; }},
      {"destination", [](OperatorChanges& c) { c.destinationPath = true; }, 2,
       [](ConfigRecord& r) { r.destinationPath = "C:\\ED\\"; }},
      {"preface", [](OperatorChanges& c) { c.prefaceText = true; }, 2,
       [](ConfigRecord& r) { r.prefaceText = "Ed preface"; }},
      {"display options", [](OperatorChanges& c) { c.displayOptions = true; }, 2,
       [](ConfigRecord& r) { r.displayOptions = "2137373744"; }},
      {"blank lines, both", [](OperatorChanges& c) { c.blankLines = true; }, 2,
       [](ConfigRecord& r) {
         // One flag covers both numbers, so they are taken together.
         r.leadingBlankLines = 2;
         r.trailingBlankLines = 3;
       }},
      {"retrieval mode", [](OperatorChanges& c) { c.retrievalMode = true; }, 2,
       [](ConfigRecord& r) { r.retrievalMode = 1; }},
      // A new database or a count: the operator's three numbers of the group together.
      {"database (command 4)",
       [](OperatorChanges& c) {
         // messageCount is not flagged here, yet the operator's 3 is expected, because a count
         // means nothing apart from the database it was taken from.
         c.databaseFile = true;
         c.nextMessage = true;
       },
       1,
       [](ConfigRecord& r) {
         r.databaseFile = "ED.DAT";
         r.messageCount = 3;
         r.nextMessage = 1;
       }},
      {"count of a cut database (command 9)",
       [](OperatorChanges& c) {
         // The reverse of the row above: only the numbers are flagged, and the operator's database
         // name comes with them.
         c.messageCount = true;
         c.nextMessage = true;
       },
       1,
       [](ConfigRecord& r) {
         r.databaseFile = "ED.DAT";
         r.messageCount = 3;
         r.nextMessage = 1;
       }},
      // The next message alone joins the file's database and count.
      {"next message in the file's range", [](OperatorChanges& c) { c.nextMessage = true; }, 8,
       [](ConfigRecord& r) { r.nextMessage = 8; }},
      {"next message beyond the file's count", [](OperatorChanges& c) { c.nextMessage = true; }, 9,
       [](ConfigRecord& r) { r.nextMessage = 1; }},
      {"next message 0", [](OperatorChanges& c) { c.nextMessage = true; }, 0,
       [](ConfigRecord& r) { r.nextMessage = 1; }},
  };
  // In the last three rows the file's count of 8 sets the range 1 to 8: 8 is kept, while 9 and 0
  // both become 1.
  for (const Case& c : cases) {
    OperatorChanges changed;
    c.change(changed);
    ConfigRecord edited = kEdited;
    edited.nextMessage = c.editedNext;
    ConfigRecord expected = kOnDisk;
    c.expect(expected);
    EXPECT_EQ(mergeSettings(edited, changed, kOnDisk), expected) << c.name;
  }
}

// With a count of 0 no number is in range, so the operator's 2 falls back to 1.
TEST(ConfigMerge, ANextMessageAloneIsOneOnAnEmptyDatabase) {
  ConfigRecord empty = kOnDisk;
  empty.messageCount = 0;
  OperatorChanges changed;
  changed.nextMessage = true;
  EXPECT_EQ(mergeSettings(kEdited, changed, empty).nextMessage, 1);
}

// The file's values count only in a version-5 file; over any other the operator's whole record
// is written.
TEST(ConfigMerge, TheFileCountsOnlyWhenItIsVersion5) {
  // The same values as kOnDisk in file form, so the merged result can be stated as a change to
  // that record.
  const std::string good =
      "RUN.ANS\r\nRUN.ASC\r\nC:\\RUN\\\r\nRUN.DAT\r\nRun preface\r\n1136373740\r\n"
      " 1 \r\n 1 \r\n 0 \r\n 8 \r\n 6 \r\n";
  // Ten lines, without a database name and with eight-digit options. One more empty line brings it
  // to the eleven of version 5, so counting lines is not enough to tell the two apart.
  const std::string version4 =
      "C.BBS\r\nM.BBS\r\n\r\nOld preface\r\n11363737\r\n 2 \r\n 1 \r\n 0 \r\n 8 \r\n 1 \r\n";
  ConfigRecord mergedIntoGood = kOnDisk;
  mergedIntoGood.colorOutputFile = "ED.ANS";
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // nothing: no file
    ConfigRecord saved;
  };
  const Case cases[] = {
      {"version 5", good, mergedIntoGood},
      // It reads as version 5 one line off: database "Old preface", options " 2 ".
      {"version 4 with one empty line more", version4 + "\r\n", kEdited},
      {"nine-digit display options",
       "RUN.ANS\r\nRUN.ASC\r\n\r\nRUN.DAT\r\nHi\r\n113637374\r\n 1 \r\n 1 \r\n 0 \r\n 8 \r\n 6 "
       "\r\n",
       kEdited},
      {"damaged", std::string("damaged\r\n"), kEdited},
      {"missing", std::nullopt, kEdited},
  };
  // With a single flag set, the two outcomes differ in every field but the colour file: a merge
  // keeps the file's other values, a whole write takes the operator's.
  OperatorChanges changed;
  changed.colorOutputFile = true;
  for (const Case& c : cases) {
    TempDir dir;
    if (c.bytes) dir.write("GLIMBER.CFG", *c.bytes);
    EXPECT_EQ(recordToSave(dir.text() + "/", {}, kEdited, changed), c.saved) << c.name;
  }
}

// A count of the operator's that glimber --add outdated: the file and the database agree on six
// messages, the operator counted five before the add. The save keeps six; a file whose count the
// database does not bear out, or another database, leaves the operator's count.
TEST(ConfigMerge, ACountThatAStoreChangeOutdatedGivesWayToTheDatabase) {
  const std::string six =
      "@@001\r\na\r\n@@002\r\nb\r\n@@003\r\nc\r\n@@004\r\nd\r\n@@005\r\ne\r\n"
      "@@006\r\nf\r\n";
  // The file names the operator's database, so that both counts speak of the same one.
  ConfigRecord file = kOnDisk;
  file.databaseFile = kEdited.databaseFile;
  OperatorChanges changed;
  // Only the count is flagged, but the next message is taken from the operator too and then fitted
  // to the saved count: 2 stays under a count of 6, while 7 becomes 1.
  changed.messageCount = true;
  struct Case {
    const char* name;
    std::int16_t fileCount;
    std::int16_t editedNext;
    std::int16_t savedCount;
    std::int16_t savedNext;
  };
  const Case cases[] = {
      {"the file agrees with the database", 6, 2, 6, 2},
      {"the operator's next beyond the count", 6, 7, 6, 1},
      {"the file does not agree with the database", 8, 2, 5, 2},
  };
  for (const Case& c : cases) {
    TempDir dir;
    file.messageCount = c.fileCount;
    dir.write("GLIMBER.CFG", configFileText(file));
    // The database has to be on disk, since its six messages decide between the two counts. A file
    // count of 6 agrees and is saved; 8 does not, so the operator's 5 stays.
    dir.write(kEdited.databaseFile, six);
    ConfigRecord edited = kEdited;
    edited.messageCount = 5;
    edited.nextMessage = c.editedNext;
    const ConfigRecord saved = recordToSave(dir.text() + "/", {}, edited, changed);
    EXPECT_EQ(saved.messageCount, c.savedCount) << c.name;
    EXPECT_EQ(saved.nextMessage, c.savedNext) << c.name;
  }
}

}  // namespace
}  // namespace glim
