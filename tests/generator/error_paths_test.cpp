/*
 * Runs glimber on installations that are set up wrongly, or whose disk operations fail partway,
 * and checks the exit status, the line on stderr and the files left behind. The first tests change
 * the configuration, the database, file modes or the environment before a run; there expectRefused
 * compares a snapshot from before and after, and its line goes on to expectListedByCheck, which
 * wants the same words from --check. The later tests hand glimber a FailingFileOps, so that a
 * chosen rename, link or sync throws or kills the process. Several of them count on the order of a
 * run's renames: colour bulletin, mono bulletin, GLIMBER.CFG. If that order changes, their step
 * numbers must change with it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "base/run_time_error.h"
#include "tests/generator/glimber_fixture.h"
#include "tests/support/failing_file_ops.h"
#include "tests/support/unprivileged.h"

namespace glim {
namespace {

using test::GlimberFixture;

// Renames as the host does, but the n-th one (counting from 1) runs `fault` first.
test::FailingFileOps faultyRename(int n, std::function<void()> fault) {
  // The path of the rename is dropped, since the callers choose by number alone. A fault that
  // throws makes that rename fail; one that raises a signal ends the process just before it.
  return test::FailingFileOps(test::FailingFileOps::kRename, n,
                              [fault](const std::filesystem::path&) { fault(); });
}

// Starts each test with three messages, message 1 next, and two old bulletins whose text no run
// would write, so that a bulletin replaced by mistake shows up in the snapshot.
class GlimberErrors : public GlimberFixture {
 protected:
  // Also called in the middle of a test, to put the same four files back between two runs.
  void SetUp() override {
    install(test::residentRecord(), test::threeLineMessages(3));
    dir.write("BLT.ANS", "old colour\r\n");
    dir.write("BLT.TXT", "old mono\r\n");
  }
  // The run fails with status 1, one line on stderr holding `says`, and no file changed.
  // Returns that line.
  std::string expectRefused(const std::vector<std::string>& args, const std::string& says,
                            FileOps& files = hostFileOps()) {
    // The snapshot takes in names that begin with a dot as well, so a temporary file or a backup
    // left behind fails the comparison just as a changed bulletin does.
    auto before = snapshot();
    auto result = glimber(args, files);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(test::oneLine(result.err)) << result.err;
    EXPECT_NE(result.err.find(says), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(snapshot(), before);
    // The whole line goes back, with its "glimber: " and line end, because expectListedByCheck
    // needs both.
    return result.err;
  }
  // --check lists the run's refusal `refused` ("glimber: ..." and its line end) in the same
  // words, as a line of its own.
  void expectListedByCheck(const std::string& refused) {
    // The run puts this in front of its refusal and --check does not, so it is cut off before the
    // two are compared.
    const std::string prefix = "glimber: ";
    ASSERT_EQ(refused.compare(0, prefix.size(), prefix), 0) << refused;
    const auto check = glimber({"--check"});
    EXPECT_EQ(check.status, 1);
    // The line break put in front of both strings ties the match to the start of a line, the first
    // one included, and the one at the end of `refused` ties it to the end. For "glimber: X\n" the
    // search is for "\nX\n", so a longer line that merely contains X does not count.
    EXPECT_NE(("\n" + check.out).find("\n" + refused.substr(prefix.size())), std::string::npos)
        << refused << check.out;
  }
};

TEST_F(GlimberErrors, RefusedSetupsChangeNothing) {
  struct Case {
    const char* name;
    // Gets the directory as text because the table's entries write files there or name paths below
    // it. It changes only the record and adds files; the loop writes GLIMBER.CFG afterwards.
    std::function<void(ConfigRecord&, const std::string& dir)> change;
    std::vector<std::string> args;
    std::string says;
    bool listedByCheck = true;  // a refusal of tonight's installation, not of the request
  };
  const std::vector<Case> cases = {
      {"missing destination",
       [](ConfigRecord& r, const std::string& d) { r.destinationPath = d + "/gone/"; },
       {},
       "is not an existing directory"},
      {"destination below a regular file",
       [](ConfigRecord& r, const std::string& d) { r.destinationPath = d + "/GLIMBER.DAT/gen/"; },
       {},
       "destination"},
      {"database shorter than messageCount",
       [](ConfigRecord& r, const std::string&) { r.messageCount = 5; },
       {},
       "holds 3 messages, GLIMBER.CFG counts 5: count the messages with command 9 of glimcfg"},
      {"database of one message",
       [](ConfigRecord& r, const std::string& d) {
         // One message against a count of two, so that the report has to use the singular "1
         // message".
         r.messageCount = 2;
         // The stream is a temporary, so it is flushed and closed at the end of this statement,
         // before glimber reads the file.
         std::ofstream(std::filesystem::path(d) / "ONE.DAT", std::ios::binary)
             << "@@001\r\nonly\r\n";
         r.databaseFile = "ONE.DAT";
       },
       {},
       "ONE.DAT holds 1 message, GLIMBER.CFG counts 2"},
      {"no messages counted",
       [](ConfigRecord& r, const std::string&) { r.messageCount = 0; },
       {},
       "GLIMBER.CFG counts no messages: count the messages with command 9 of glimcfg"},
      {"a database without separators",
       [](ConfigRecord& r, const std::string& d) {
         std::ofstream(std::filesystem::path(d) / "TEXT.DAT", std::ios::binary) << "text\r\n";
         r.databaseFile = "TEXT.DAT";
       },
       {},
       "TEXT.DAT holds no messages: count the messages with command 9 of glimcfg"},
      {"tonight's message without its separator",
       [](ConfigRecord& r, const std::string& d) {
         // Three separators agree with the count of 3, so the count check passes and only the
         // numbering is wrong. With message 3 next, the report names the first separator that is
         // off, the second one, which reads @@001 where @@002 belongs.
         std::ofstream(std::filesystem::path(d) / "SAME.DAT", std::ios::binary)
             << "@@001\r\na\r\n@@001\r\nb\r\n@@001\r\nc\r\n";
         r.databaseFile = "SAME.DAT";
         r.nextMessage = 3;
       },
       {},
       "separator 2 of the database is not @@002: run command 9 of glimcfg"},
      {"missing database",
       [](ConfigRecord& r, const std::string&) { r.databaseFile = "NOWHERE.DAT"; },
       {},
       "the database " + dir.text() + "/NOWHERE.DAT cannot be read: not found (error 53)"},
      {"message number past the count",
       [](ConfigRecord& r, const std::string&) { r.messageCount = 2; },
       {"--message", "3"},
       "there is no message 3",
       false},
      {"blank lines past 6",
       [](ConfigRecord& r, const std::string&) { r.leadingBlankLines = 32767; },
       {},
       "the leading blank lines 32767 are outside 0-6: set them with command 7 of glimcfg"},
      {"trailing blank lines below 0, at --show too",
       [](ConfigRecord& r, const std::string&) { r.trailingBlankLines = -1; },
       {"--show"},
       "the trailing blank lines -1 are outside 0-6: set them with command 7 of glimcfg"},
      {"a drive without its mapping",
       [](ConfigRecord& r, const std::string&) { r.destinationPath = "Q:\\GEN\\"; },
       {},
       "the destination Q:\\GEN\\ cannot be found: drive Q: has no GLM_DRIVE_Q"},
  };
  // Each case starts from a new record, so no change carries over. Extra databases such as ONE.DAT
  // stay in the directory, but later records do not name them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigRecord r = test::residentRecord();
    c.change(r, dir.text());
    dir.write("GLIMBER.CFG", test::fixtureConfigText(r));
    // The snapshot inside this call is taken after the case's own files are written, so they do
    // not count as changes made by the run.
    const std::string refused = expectRefused(c.args, c.says);
    if (c.listedByCheck) expectListedByCheck(refused);
  }
}

TEST_F(GlimberErrors, ConfigurationFileProblems) {
  // Ten lines with the preface "Today" in fourth place, where the current layout has the name of
  // the database. The next file has the database there but stops after four lines, and so is
  // reported as damaged rather than as an older version.
  dir.write("GLIMBER.CFG",
            "BLT.ANS\r\nBLT.TXT\r\n\r\nToday\r\n11363737\r\n 1 \r\n 1 \r\n 0 \r\n 3 \r\n 1 \r\n");
  expectListedByCheck(expectRefused({}, "is a version-4 file: run conv45 first"));
  dir.write("GLIMBER.CFG", "BLT.ANS\r\nBLT.TXT\r\n\r\nGLIMBER.DAT\r\n");
  expectListedByCheck(expectRefused({}, "is damaged: ends too early (error 62)"));
  std::filesystem::remove(dir.path() / "GLIMBER.CFG");
  expectListedByCheck(expectRefused({}, "not found (error 53); check GLM"));
}

// Without GLIMBER.CFG every option that needs it names the directory it looked in and the way
// to make an installation there, in the same words.
TEST_F(GlimberErrors, AMissingConfigurationFileLeadsToInit) {
  std::filesystem::remove(dir.path() / "GLIMBER.CFG");
  // The full first line expected after the "glimber: " prefix. The run and --check are both held
  // to this one string, so their wording cannot drift apart.
  const std::string said = dir.text() +
                           " holds no GLIMBER.CFG: not found (error 53); check GLM, or make a new "
                           "installation with glimber --init\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--message=1"}, {"--show"}, {"--cat"}, {"--list"}}) {
    SCOPED_TRACE(args.empty() ? "a run" : args[0]);
    // The search for "glimber --init" is only what expectRefused needs; the comparison of the
    // returned line checks the entire text.
    EXPECT_EQ(expectRefused(args, "glimber --init"), "glimber: " + said);
  }
  const auto check = glimber({"--check"});
  EXPECT_EQ(check.status, 1);
  // Only the first line of the report is compared, with its line end: the +1 takes in the '\n'
  // that `said` also ends with.
  EXPECT_EQ(check.out.substr(0, check.out.find('\n') + 1), said);
}

// Refused before anything is written, so there is nothing to put back.
TEST_F(GlimberErrors, ReadOnlyBulletinIsRefusedEvenForRootBeforeAnythingIsWritten) {
  ::chmod((dir.path() / "BLT.TXT").c_str(), 0444);
  // Root may write a file of mode 0444, so the refusal has to come from looking at the mode and
  // not from a failed write. BLT.TXT is the second bulletin, and the unchanged snapshot shows that
  // BLT.ANS was not written first.
  expectListedByCheck(expectRefused(
      {}, "the bulletin " + (dir.path() / "BLT.TXT").string() + " cannot be replaced (read-only)"));
}

TEST_F(GlimberErrors, AReadOnlyConfigurationFileIsRefusedOnlyWhenNextMessageIsSaved) {
  ::chmod((dir.path() / "GLIMBER.CFG").c_str(), 0444);
  expectListedByCheck(expectRefused({}, (dir.path() / "GLIMBER.CFG").string() +
                                            " is read-only: the next message cannot be saved"));
  // A run for a message named on the command line does not save the next message, so the same
  // read-only GLIMBER.CFG does not stop it. It comes last because it writes new bulletins.
  EXPECT_EQ(glimber({"--message", "2"}).status, 0);
}

// What only an unprivileged user is refused, the run and --check both run as that user.
TEST_F(GlimberErrors, AccessRefusalsAreListedByCheckInTheSameWords) {
  const std::filesystem::path ro = dir.path() / "ro";
  const std::filesystem::path gen = dir.path() / "gen";
  // Installs again with the bulletins going to `where`. The slash is added because a destination
  // path ends in one.
  const auto destination = [this](const std::filesystem::path& where) {
    ConfigRecord r = test::residentRecord();
    r.destinationPath = where.string() + "/";
    install(r, test::threeLineMessages(3));
  };
  struct Case {
    const char* name;
    std::function<void()> change;
    std::string says;
    mode_t installMode = 0777;  // of the installation directory
    bool onlyForRoot = false;   // the user owns the files otherwise
  };
  // The modes of the last two cases differ in what they withhold: 0555 lets the directory be
  // listed and its files read but none created, while 0311 lets known names be reached but not the
  // directory be opened for reading. The 0555 case sends the bulletins to the writable gen, so
  // that only saving the next message is left to fail.
  const std::vector<Case> cases = {
      {"a destination without write access", [&] { destination(ro); },
       "the destination " + ro.string() + " is not writable"},
      {"a bulletin link into a directory without write access",
       [&] { std::filesystem::create_symlink(ro / "blt.ans", dir.path() / "BLT.ANS"); },
       "the bulletin " + (dir.path() / "BLT.ANS").string() + " is a link into " + ro.string() +
           ", which is not writable"},
      {"a bulletin that cannot be read", [&] { ::chmod((dir.path() / "BLT.TXT").c_str(), 0222); },
       "the bulletin " + (dir.path() / "BLT.TXT").string() +
           " cannot be read: permission denied (error 70)"},
      {"a bulletin of another user", [&] { ::chmod((dir.path() / "BLT.TXT").c_str(), 0644); },
       "the bulletin " + (dir.path() / "BLT.TXT").string() +
           " cannot be replaced: permission denied (error 70)",
       0777, true},
      {"an installation directory without write access", [&] { destination(gen); },
       "the installation directory " + dir.text() +
           " is not writable: the next message cannot be saved",
       0555},
      {"an installation directory that cannot be opened", [] {},
       "cannot open the installation directory " + dir.text() +
           "/: permission denied (error 70); check GLM",
       0311},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.onlyForRoot && ::geteuid() != 0) continue;
    // Everything writable for the unprivileged user, but for the one change.
    install(test::residentRecord(), test::threeLineMessages(3));
    dir.write("BLT.TXT", "old mono\r\n");
    std::filesystem::create_directory(ro);
    std::filesystem::create_directory(gen);
    for (const std::filesystem::path& p :
         {dir.path() / "GLIMBER.CFG", dir.path() / "GLIMBER.DAT", dir.path() / "BLT.TXT"}) {
      ::chmod(p.c_str(), 0666);
    }
    ::chmod(gen.c_str(), 0777);
    ::chmod(ro.c_str(), 0555);
    // Runs after the modes are opened up, or the chmod of BLT.TXT in some cases would be undone
    // again.
    c.change();
    // Taken while the directory still has an open mode: under 0311 a user other than root could
    // not list it. For the same reason the mode is set back before the second snapshot.
    const auto before = snapshot();
    ::chmod(dir.path().c_str(), c.installMode);
    // Status and text of both runs are joined into the one string that asUnprivilegedUser hands
    // back, and taken apart by the comparisons below.
    const std::string said = test::asUnprivilegedUser([&] {
      const auto run = glimber({});
      const auto check = glimber({"--check"});
      return "run " + std::to_string(run.status) + "\n" + run.err + "check " +
             std::to_string(check.status) + "\n" + check.out;
    });
    ::chmod(dir.path().c_str(), 0777);
    EXPECT_EQ(snapshot(), before);
    const std::string line = c.says + "\n";
    // `said` must begin with exactly this: the run fails with the one line and --check fails too.
    // What --check printed follows directly.
    const std::string run = "run 1\nglimber: " + line + "check 1\n";
    EXPECT_EQ(said.compare(0, run.size(), run), 0) << said;
    // The search starts at the line break that ends "check 1", so the finding may be the first
    // line of --check, while the same words in the run's part are not found again.
    EXPECT_NE(said.find("\n" + line, run.size() - 1), std::string::npos) << said;
    // Needed by the order of the cases: SetUp wrote BLT.ANS, and removing it after the first case
    // lets the second create a link of that name. The link itself goes here as well.
    std::filesystem::remove(dir.path() / "BLT.ANS");
    std::filesystem::remove_all(ro);
    std::filesystem::remove_all(gen);
  }
}

// A name that holds a C1 control in its UTF-8 form (here CSI) reaches the report as "?".
TEST_F(GlimberErrors, AReportSendsNoControlToTheTerminal) {
  ConfigRecord r = test::residentRecord();
  // The literal is split after \x9B because a hex escape takes in as many hex digits as follow,
  // and would swallow the "31". The two bytes C2 9B become one "?", ESC and BEL one each, which
  // gives "gone?31m?]0;x?" in the report.
  r.destinationPath = dir.text() +
                      "/gone\xC2\x9B"
                      "31m\x1b]0;x\x07/";
  install(r, test::threeLineMessages(3));
  auto result = glimber({});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(test::oneLine(result.err)) << result.err;
  EXPECT_NE(result.err.find("gone?31m?]0;x? is not an existing directory"), std::string::npos)
      << result.err;
}

// Every option reports a host error as the run does: what the error knows (here the drive
// mapping it lacks), never a bare code.
TEST_F(GlimberErrors, EveryOptionNamesTheMissingDriveMapping) {
  // Takes the place of the fixture's GLM while this test runs, so the options fail on finding the
  // installation, before GLIMBER.CFG comes into play.
  test::ScopedEnv glm("GLM", "D:\\BBS");
  test::ScopedEnv drive("GLM_DRIVE_D", std::nullopt);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--remove", "1"}, {"--list"}, {"--export"}, {"--check"}}) {
    SCOPED_TRACE(args.empty() ? "tonight's run" : args.front());
    const auto result = glimber(args);
    EXPECT_EQ(result.status, 1);
    // --check reports on standard output, with a count after its findings, so these are filtered
    // out first; the other options report on stderr.
    const std::string said =
        args == std::vector<std::string>{"--check"} ? test::checkFindings(result.out) : result.err;
    EXPECT_TRUE(test::oneLine(said)) << said;
    EXPECT_NE(said.find("drive D: has no GLM_DRIVE_D"), std::string::npos) << said;
  }
}

// An exception of the library never shows its own text, in the run or in a store option.
TEST_F(GlimberErrors, ALibraryExceptionIsReportedInGlimbersWords) {
  const std::filesystem::path where = dir.path() / "GLIMBER.CFG";
  // The first exception carries a path and the report names it; the second carries none, so the
  // report has only the error. In a run the first rename is that of a bulletin, yet GLIMBER.CFG is
  // expected, so the path must come from the exception and not from the step that failed.
  const std::vector<std::pair<test::FailingFileOps::Fault, std::string>> faults = {
      {[&](const std::filesystem::path&) {
         throw std::filesystem::filesystem_error(
             "library text", where, std::make_error_code(std::errc::too_many_symbolic_link_levels));
       },
       "glimber: " + where.string() + ": access error (error 75)\n"},
      {[](const std::filesystem::path&) { throw std::runtime_error("library text"); },
       "glimber: access error (error 75)\n"},
  };
  for (const auto& [fault, said] : faults) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--remove", "1"}}) {
      SCOPED_TRACE(args.empty() ? "tonight's run" : args.front());
      // Each pass starts from the same files, whatever the one before did to them.
      SetUp();
      test::FailingFileOps files(test::FailingFileOps::kRename, 1, fault);
      EXPECT_EQ(glimber(args, files).err, said);
    }
  }
}

TEST_F(GlimberErrors, AFailedWriteAtAnyStepPutsTheOldFilesBack) {
  // Renames 1 and 2 put the bulletins in place, rename 3 saves GLIMBER.CFG.
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    // A new object for each step, so that its count of renames starts at 1 again. At step 1 no new
    // file is in place yet, at step 3 both bulletins are and have to be put back.
    test::FailingFileOps files = faultyRename(step, [] { throw RunTimeError(kDiskFull); });
    expectRefused({}, "disk full (error 61)", files);
  }
  // Without an old bulletin, a failed save leaves none behind.
  std::filesystem::remove(dir.path() / "BLT.ANS");
  std::filesystem::remove(dir.path() / "BLT.TXT");
  // With no old bulletins to bring back, undoing the first two renames means deleting the new
  // files.
  test::FailingFileOps files = faultyRename(3, [] { throw RunTimeError(kDiskFull); });
  expectRefused({}, "cannot write", files);
}

// A link to a backup, or the directory's flush after both bulletins and GLIMBER.CFG are renamed,
// fails: the colour and the mono bulletin are both old again, and GLIMBER.CFG.
TEST_F(GlimberErrors, AFailedLinkOrDirectoryFlushPutsTheOldFilesBack) {
  using Ops = test::FailingFileOps;
  // When the third link fails, earlier backups already exist; the snapshot would show one that was
  // left behind, such as .BLT.TXT.old.tmp.
  for (const auto& [ops, nth] :
       {std::pair{Ops::kLink, 1}, std::pair{Ops::kLink, 3}, std::pair{Ops::kSyncDirectory, 1}}) {
    SCOPED_TRACE(std::to_string(ops) + "/" + std::to_string(nth));
    Ops files(ops, nth, [](const std::filesystem::path&) { throw RunTimeError(kDiskFull); });
    expectRefused({}, "disk full (error 61)", files);
  }
}

// Putting the mono bulletin back fails too: the one line says which file is new, where its old
// one is, and which are old.
TEST_F(GlimberErrors, AFailedPutBackNamesEachFileNewAndOld) {
  // Renames 1 to 3 put the bulletins and GLIMBER.CFG in place; 4 puts the mono bulletin back.
  int renames = 0;
  // With 0 the fault is called at each rename and does its own counting, because here two renames
  // have to fail and not just one.
  test::FailingFileOps files(test::FailingFileOps::kRename, 0,
                             [&renames](const std::filesystem::path&) {
                               ++renames;
                               // Renames 1 and 2 succeed, 3 fails and starts the putting back, and
                               // 4 fails in it. The mono bulletin is put back first, so the colour
                               // one can be old again at the end only if the work goes on after
                               // that failure.
                               if (renames == 3 || renames == 4) throw RunTimeError(kDiskFull);
                             });
  const auto result = glimber({}, files);
  EXPECT_EQ(result.status, kPartlyDoneStatus);  // partly done
  EXPECT_TRUE(test::oneLine(result.err)) << result.err;
  const std::string mono = (dir.path() / "BLT.TXT").string();
  const std::string oldMono = (dir.path() / ".BLT.TXT.old.tmp").string();
  EXPECT_NE(result.err.find("cannot write " + (dir.path() / "GLIMBER.CFG").string() +
                            ": disk full (error 61); not all could be put back:"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find(mono + " is new (the old one is " + oldMono + ")"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find((dir.path() / "BLT.ANS").string() + " is old"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find((dir.path() / "GLIMBER.CFG").string() + " is old"), std::string::npos)
      << result.err;
  EXPECT_EQ(read("BLT.ANS"), "old colour\r\n");
  // This backup is the one remaining copy of the old mono bulletin, so it has to stay when it
  // could not be put back, under the name the report gives.
  EXPECT_EQ(read(".BLT.TXT.old.tmp"), "old mono\r\n");
  EXPECT_NE(read("BLT.TXT"), "old mono\r\n");
}

TEST_F(GlimberErrors, AFullDiskAtAnyWriteChangesNothing) {
  // Syncs 1 to 3 flush the colour file, the mono file and GLIMBER.CFG; the disk is full from
  // the k-th on, so restoring an old bulletin would fail as well.
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    int syncs = 0;
    test::FailingFileOps files(test::FailingFileOps::kSyncFile, 0,
                               [k, &syncs](const std::filesystem::path&) {
                                 // Unlike a single failure, this one lasts: with k = 2 the first
                                 // sync passes and the second and later ones throw. Counting
                                 // inside the loop body makes each k start from 0.
                                 if (++syncs >= k) throw RunTimeError(kDiskFull);
                               });
    expectRefused({}, "disk full (error 61)", files);
  }
}

TEST_F(GlimberErrors, AFailedRunLeavesABulletinLinkAndTheFileItNames) {
  std::filesystem::remove(dir.path() / "BLT.ANS");
  // The target is relative and does not exist yet, so the run creates real.ans through the link.
  std::filesystem::create_symlink("real.ans", dir.path() / "BLT.ANS");
  // The save of GLIMBER.CFG fails after both bulletins are in place.
  test::FailingFileOps files = faultyRename(3, [] { throw RunTimeError(kDiskFull); });
  EXPECT_EQ(glimber({}, files).status, 1);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "BLT.ANS"));
  // Nothing was there before the run, so putting the colour bulletin back means removing the file
  // the link names while the link stays.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "real.ans"));
  EXPECT_EQ(read("BLT.TXT"), "old mono\r\n");
}

TEST_F(GlimberErrors, AKilledRunLeavesCompleteFilesAndTheNextRunWritesTheSameMessage) {
  // Kept for the whole test: a successful rerun moves the next message on, and the loop writes
  // this text back so that each step begins at message 1.
  const std::string cfg = read("GLIMBER.CFG");
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    dir.write("BLT.ANS", "old colour\r\n");
    dir.write("BLT.TXT", "old mono\r\n");
    // The kill must hit a process of its own. SIGKILL cannot be caught, so the child gets no
    // chance to put anything back or to remove its temporary files.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      test::FailingFileOps files = faultyRename(step, [] { ::raise(SIGKILL); });
      glimber({}, files);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Fails if the child came to its _exit, which would mean that it made fewer than `step`
    // renames and was not killed.
    ASSERT_TRUE(WIFSIGNALED(status));
    // Holds for all three steps, since the kill comes before the rename it is tied to, and
    // GLIMBER.CFG is the third.
    EXPECT_EQ(read("GLIMBER.CFG"), cfg);
    const std::string colourAfterKill = read("BLT.ANS");
    const std::string monoAfterKill = read("BLT.TXT");

    // Uses the fixture's default seed, as the killed run did, so the bulletins of both runs can be
    // compared byte for byte.
    auto rerun = glimber({});
    ASSERT_EQ(rerun.status, 0) << rerun.err;
    EXPECT_NE(rerun.out.find("GLIMBER #001 written"), std::string::npos);
    EXPECT_TRUE(colourAfterKill == "old colour\r\n" || colourAfterKill == read("BLT.ANS"));
    EXPECT_TRUE(monoAfterKill == "old mono\r\n" || monoAfterKill == read("BLT.TXT"));
    // Killed before rename 1 the colour bulletin is still old; before rename 2 or 3 it is already
    // the new one. This shows that the kill struck where the step says.
    EXPECT_EQ(step > 1, colourAfterKill == read("BLT.ANS"));
    // The next run took over whatever new files the kill left.
    for (const char* left : {".BLT.ANS.new", ".BLT.TXT.new", ".GLIMBER.CFG.new"}) {
      EXPECT_FALSE(std::filesystem::exists(dir.path() / left)) << left;
    }
    dir.write("GLIMBER.CFG", cfg);
  }
}

}  // namespace
}  // namespace glim
