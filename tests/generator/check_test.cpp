/*
 * Checks what the installation check says about an installation laid out in a temporary directory,
 * and that it leaves the files alone. The tests start from a ready installation of three messages,
 * change something in it and run the command through the fixture, or call checkInstallation
 * directly where the answer depends on an unprivileged user's rights. The output has a fixed
 * order: problems and warnings, then notes, then the ready line if there is no problem, then a
 * summary if anything was counted. Problems make the exit status 1, while warnings and notes leave
 * it at 0. Where a finding predicts what the next run does, some tests go on to make that run.
 */
#include "generator/check.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "bulletin/frame.h"
#include "files/host_user.h"
#include "files/installation_lock.h"
#include "messages/message_format.h"
#include "tests/generator/glimber_fixture.h"
#include "tests/support/unprivileged.h"

namespace glim {
namespace {

using test::GlimberFixture;

class GlimberCheck : public GlimberFixture {
 protected:
  // The tests below overwrite or remove single files of this installation, so what they do not
  // touch stays valid and adds no findings of its own.
  void SetUp() override { install(test::residentRecord(), test::threeLineMessages(3)); }
};

TEST_F(GlimberCheck, AReadyInstallationPassesAndNothingIsWritten) {
  auto before = snapshot();
  auto result = glimber({"--check"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out, rootOwnerNote() + "ready for tonight's run\n");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(GlimberCheck, NotesAPathOutsideTheUnitsSandboxWithoutCountingIt) {
  // A board of the packaged service names this installation, outside /srv/bbs; the service
  // runs as the caller, so that the check is for the caller.
  test::TempDir etc;
  // Resolved first, so that board.conf and the expected note hold the same path even if the
  // temporary directory is reached through a link.
  const std::string install = std::filesystem::canonical(dir.path()).string();
  std::filesystem::create_directories(etc.path() / "glimber");
  std::filesystem::create_directories(etc.path() / "systemd/system/glimber@board.service.d");
  etc.write("glimber/board.conf", "GLM=" + install + "\n");
  etc.write("systemd/system/glimber@board.service.d/user.conf",
            "[Service]\nUser=" + currentUser().name + "\n");
  // Has to be set before the command runs, with the files under etc complete, as the check takes
  // the board and its user from them.
  service = {etc.path(), {}};
  const auto result = glimber({"--check"});
  EXPECT_EQ(result.status, 0) << result.out;
  // A note is no finding, so this stays empty and the status stays 0 although the note is printed.
  EXPECT_EQ(test::checkFindings(result.out), "");
  EXPECT_NE(result.out.find("\nnote: " + (etc.path() / "glimber" / "board.conf").string() +
                            ": GLM " + install +
                            " lies outside /srv/bbs, which glimber@board.service may write: add "
                            "ReadWritePaths=" +
                            install + " in a drop-in (systemctl edit glimber@board)\n"),
            std::string::npos)
      << result.out;
  EXPECT_TRUE(result.out.ends_with("ready for tonight's run\n")) << result.out;
}

TEST_F(GlimberCheck, ListsEachProblemOnALineOfItsOwn) {
  struct Case {
    const char* name;
    // Edits the record and the database text before either is written. A database text left empty
    // means that the file is to be missing.
    std::function<void(ConfigRecord&, std::string& database)> change;
    // One fragment for each line the check must print; the number of fragments is also the number
    // of problems expected.
    std::vector<std::string> says;
  };
  // A row changes only what its own problems need. The separators 001, 003, 003 still make three
  // messages, which fits the count, so only the numbering is reported, at the first wrong place.
  // The options 6230383948 are read by position as 6, 2, 30, 38, 39 and 48, each out of range,
  // which gives six lines.
  const std::vector<Case> cases = {
      {"database missing",
       [](ConfigRecord& r, std::string& db) {
         r.databaseFile = "NONE.DAT";
         db.clear();  // no file at all
       },
       {"NONE.DAT cannot be read: not found (error 53)"}},
      {"separators not numbered",
       [](ConfigRecord&, std::string& db) { db = "@@001\r\na\r\n@@003\r\nb\r\n@@003\r\nc\r\n"; },
       {"separator 2 of the database is not @@002: run command 9 of glimcfg"}},
      {"count differs",
       [](ConfigRecord& r, std::string&) {
         // nextMessage goes down with the count to stay inside 1..2; otherwise a second problem
         // would be listed.
         r.messageCount = 2;
         r.nextMessage = 2;
       },
       {"GLIMBER.DAT holds 3 messages, GLIMBER.CFG counts 2: count the messages with command 9 of "
        "glimcfg"}},
      {"next out of range",
       [](ConfigRecord& r, std::string&) { r.nextMessage = 4; },
       {"nextMessage 4 is outside 1..3"}},
      {"no messages",
       [](ConfigRecord& r, std::string& db) { r.messageCount = 0, db = "text\r\n"; },
       {"GLIMBER.CFG counts no messages: count the messages with command 9 of glimcfg",
        "GLIMBER.DAT holds no messages: count the messages with command 9 of glimcfg"}},
      {"destination missing",
       [](ConfigRecord& r, std::string&) { r.destinationPath = "/nonexistent/x/"; },
       {"the destination /nonexistent/x is not an existing directory"}},
      {"not 8.3",
       [](ConfigRecord& r, std::string&) {
         // The first name has nine characters before the dot, the second a space. Each is reported
         // on its own line.
         r.colorOutputFile = "BULLETIN1.ANS";
         r.monoOutputFile = "A B.TXT";
       },
       {"colorOutputFile \"BULLETIN1.ANS\" is not an 8.3 file name",
        "monoOutputFile \"A B.TXT\" is not an 8.3 file name"}},
      {"same bulletin names",
       [](ConfigRecord& r, std::string&) { r.monoOutputFile = "blt.ans"; },
       {"/BLT.ANS is the same file as the mono bulletin "}},
      {"@-variable",
       [](ConfigRecord& r, std::string&) { r.prefaceText = "Hello @USER@"; },
       {"the preface holds an @-variable"}},
      {"options not ten digits",
       [](ConfigRecord& r, std::string&) { r.displayOptions = "11363737"; },
       {"displayOptions \"11363737\" is not ten digits"}},
      {"options not ten digits and an underlined @-variable",
       [](ConfigRecord& r, std::string&) {
         // Options of the wrong length must not keep the check from looking at the preface, so
         // both lines are expected.
         r.displayOptions = "11363737";
         r.prefaceText = "Hello @USER@";
       },
       {"displayOptions \"11363737\" is not ten digits", "the preface holds an @-variable"}},
      {"codes out of range",
       [](ConfigRecord& r, std::string&) { r.displayOptions = "6230383948"; },
       {"the graphics style is not 0 to 5", "graphics on/off is not 0 or 1",
        "the graphics colour code 30", "the preface colour code 38", "the message colour code 39",
        "the background colour code 48"}},
      {"blank lines",
       [](ConfigRecord& r, std::string&) {
         // Each value is one step outside the range, 7 above 6 and -1 below 0, so both limits are
         // tested.
         r.leadingBlankLines = 7;
         r.trailingBlankLines = -1;
       },
       {"the leading blank lines 7 are outside 0-6: set them with command 7 of glimcfg",
        "the trailing blank lines -1 are outside 0-6: set them with command 7 of glimcfg"}},
      {"a destination without its drive, and blank lines",
       [](ConfigRecord& r, std::string&) {
         // A destination that cannot be resolved must not end the check early: the blank lines are
         // still reported.
         r.destinationPath = "Q:\\GEN\\";
         r.leadingBlankLines = 32767;
       },
       {"drive Q: has no GLM_DRIVE_Q",
        "the leading blank lines 32767 are outside 0-6: set them with command 7 of glimcfg"}},
      {"count of one",
       [](ConfigRecord& r, std::string& db) {
         // One message, so the text has to say "1 message" and not "1 messages". nextMessage is
         // set to 1, which is in range whichever count is used.
         db = "@@001\r\nonly\r\n";
         r.nextMessage = 1;
       },
       {"GLIMBER.DAT holds 1 message, GLIMBER.CFG counts 3: count the messages with command 9 of "
        "glimcfg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigRecord r = test::residentRecord();
    std::string database = test::threeLineMessages(3);
    c.change(r, database);
    install(r, database);
    // install comes first and the removal after it, so that an emptied database text ends as a
    // missing file and not as an empty one. The snapshot below must follow both.
    if (database.empty()) std::filesystem::remove(dir.path() / r.databaseFile);
    auto before = snapshot();
    auto result = glimber({"--check"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(snapshot(), before);
    for (const std::string& text : c.says)
      EXPECT_NE(result.out.find(text), std::string::npos) << result.out;
    // One line for each problem and no other, then the notes and the count.
    const std::string findings = test::checkFindings(result.out);
    // The search above shows that each fragment is there; the equal line count shows that nothing
    // else was reported.
    EXPECT_EQ(std::count(findings.begin(), findings.end(), '\n'), static_cast<long>(c.says.size()))
        << result.out;
    // The whole output is compared, so a ready line after a problem would fail here.
    EXPECT_EQ(result.out, findings + rootOwnerNote() + summary(0, static_cast<int>(c.says.size())));
  }
}

TEST_F(GlimberCheck, ConfigurationFileProblemsAreReportedAlone) {
  // Ten lines with options of eight digits make a version-4 file. The eight digits alone do not:
  // in the table above they stand in a file written by install and are only reported as not ten
  // digits.
  dir.write("GLIMBER.CFG",
            "BLT.ANS\r\nBLT.TXT\r\n\r\nToday\r\n11363737\r\n 1 \r\n 1 \r\n 0 \r\n 3 \r\n 1 \r\n");
  auto result = glimber({"--check"});
  EXPECT_EQ(result.status, 1);
  // Without a readable configuration there is nothing to hold the database, names or destination
  // against, so one line is all that may appear.
  EXPECT_TRUE(test::oneLine(test::checkFindings(result.out)));
  EXPECT_NE(result.out.find("run conv45 first"), std::string::npos);
  dir.write("GLIMBER.CFG", "x\r\n");
  EXPECT_NE(glimber({"--check"}).out.find("is damaged"), std::string::npos);
  std::filesystem::remove(dir.path() / "GLIMBER.CFG");
  EXPECT_NE(glimber({"--check"}).out.find("not found (error 53)"), std::string::npos);
}

// A version-4 file whose displayOptions is shorter than eight digits is still one conv45
// converts, and so is one with a line too many, which reads as version 5 one line off; a file
// that cannot be read for lack of permission is not damaged.
TEST_F(GlimberCheck, AShortVersion4FileAndAnUnreadableOneAreToldApart) {
  const std::string shown = (dir.path() / "GLIMBER.CFG").string();
  // The first file has six digits and ten lines, the second eight digits and an empty eleventh
  // line. Both must lead to the same advice.
  for (const auto& [options, more] : {std::pair{"113637", ""}, std::pair{"11363737", "\r\n"}}) {
    SCOPED_TRACE(options);
    dir.write("GLIMBER.CFG", std::string("BLT.ANS\r\nBLT.TXT\r\n\r\nToday\r\n") + options +
                                 "\r\n 1 \r\n 1 \r\n 0 \r\n 3 \r\n 1 \r\n" + more);
    // No arguments is a normal run, which gives the message on the error output after "glimber: ";
    // the check lists the same sentence among its findings.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--check"}}) {
      const auto result = glimber(args);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(args.empty() ? result.err : test::checkFindings(result.out),
                std::string(args.empty() ? "glimber: " : "") + shown +
                    " is a version-4 file: run conv45 first\n");
    }
  }
  // Puts a valid file back, so that the missing read permission is the only thing wrong with it.
  dir.write("GLIMBER.CFG", test::fixtureConfigText(test::residentRecord()));
  std::filesystem::permissions(dir.path() / "GLIMBER.CFG", std::filesystem::perms::owner_write);
  // Lets the other user enter the directory and look the file up; without this the refusal could
  // come from the directory instead of the file.
  std::filesystem::permissions(
      dir.path(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
      std::filesystem::perm_options::add);
  // The lines are joined into one string, which is what the helper hands back from the call made
  // as the other user.
  const std::string said = test::asUnprivilegedUser([&] {
    std::string text;
    for (const std::string& line : checkInstallation(dir.text() + "/", {})) text += line + "\n";
    return text;
  });
  EXPECT_EQ(said, shown + " cannot be read: permission denied (error 70)\n");
}

// A GLIMBER.CFG that the host cannot open or read (a loop of links, a directory) is not damaged:
// its contents were never seen.
TEST_F(GlimberCheck, AConfigurationFileTheHostCannotReadIsNotCalledDamaged) {
  const std::filesystem::path config = dir.path() / "GLIMBER.CFG";
  const std::string said = config.string() + " cannot be read: access error (error 75)\n";
  std::filesystem::remove(config);
  // A directory in place of the file exists, so the answer may be neither "not found" nor
  // "damaged".
  std::filesystem::create_directory(config);
  const std::string listed = said + rootOwnerNote() + summary(0, 1);
  EXPECT_EQ(glimber({"--check"}).out, listed);
  EXPECT_EQ(glimber({"--show"}).err, "glimber: " + said);
  std::filesystem::remove(config);
  // GLIMBER.CFG and LOOP point at each other, so following either link never reaches a file. The
  // expected text is the one already used for the directory.
  std::filesystem::create_symlink("LOOP", config);
  std::filesystem::create_symlink("GLIMBER.CFG", dir.path() / "LOOP");
  EXPECT_EQ(glimber({"--check"}).out, listed);
  EXPECT_EQ(glimber({}).err, "glimber: " + said);
  // Commands that would change something stop with the same sentence, so the check and they agree
  // on the cause.
  EXPECT_EQ(glimber({"--remove", "1"}).err, "glimber: " + said);
}

TEST_F(GlimberCheck, AReadOnlyConfigurationFileIsListedEvenForRoot) {
  const std::filesystem::path config = dir.path() / "GLIMBER.CFG";
  // Takes the write bit from everyone. Root can open such a file for writing all the same, so the
  // finding has to come from the permission bits and not from an attempt to write.
  std::filesystem::permissions(config, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
  auto result = glimber({"--check"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, config.string() + " is read-only: the next message cannot be saved\n" +
                            rootOwnerNote() + summary(0, 1));
  // And the run it warns of does fail.
  EXPECT_EQ(glimber({}).status, 1);
}

// Root may write any directory, so there the check runs as an unprivileged user.
TEST_F(GlimberCheck, AnInstallationDirectoryWithoutWriteAccessIsListed) {
  // Only the write bits go here. The next call adds read and search rights for others, so that the
  // unprivileged user can still read the configuration and the check gets as far as the
  // directory's own rights.
  std::filesystem::permissions(dir.path(),
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  std::filesystem::permissions(
      dir.path(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
      std::filesystem::perm_options::add);
  const std::string installDir = dir.text() + "/";
  const std::string listed = test::asUnprivilegedUser([&] {
    std::string text;
    for (const std::string& line : checkInstallation(installDir, {})) text += line + "\n";
    return text;
  });
  // Searched for instead of compared whole, as this test makes no claim about other lines.
  EXPECT_NE(listed.find("the installation directory " + dir.text() +
                        " is not writable: the next message cannot be saved\n"),
            std::string::npos)
      << listed;
}

// The new bulletin is made where its link ends; the run fails there if it cannot write.
TEST_F(GlimberCheck, ABulletinLinkIntoADirectoryWithoutWriteAccessIsListed) {
  std::filesystem::create_directory(dir.path() / "ro");
  std::filesystem::permissions(dir.path() / "ro", std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_exec |
                                                      std::filesystem::perms::others_read |
                                                      std::filesystem::perms::others_exec);
  // The target blt.ans does not exist, so the check cannot ask about the file itself; it has to
  // take the directory from the link and test that.
  std::filesystem::create_symlink(dir.path() / "ro" / "blt.ans", dir.path() / "BLT.ANS");
  std::filesystem::permissions(
      dir.path(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
      std::filesystem::perm_options::add);
  const std::string listed = test::asUnprivilegedUser([&] {
    std::string text;
    for (const std::string& line : checkInstallation(dir.text() + "/", {})) text += line + "\n";
    return text;
  });
  // The line names both the link and the directory it leads into, since the rights to be mended
  // are those of the second. Other lines may be listed beside it.
  EXPECT_NE(listed.find("the bulletin " + (dir.path() / "BLT.ANS").string() + " is a link into " +
                        (dir.path() / "ro").string() + ", which is not writable\n"),
            std::string::npos)
      << listed;
}

// A change in progress holds the installation lock from its first write to its last rename; the
// check waits for it, so it never sees the new database beside the old count.
TEST_F(GlimberCheck, WaitsForAChangeInProgressInsteadOfReportingItsCount) {
  // Held in an optional so that reset() can release the lock in the middle of the test, while the
  // check is waiting.
  std::optional<InstallationLock> change(std::in_place, dir.text() + "/",
                                         std::chrono::milliseconds(0));
  dir.write("GLIMBER.DAT", test::threeLineMessages(4));  // renamed; GLIMBER.CFG not yet
  // Needs a thread of its own: a deferred call would start only at get(), after the lock is gone,
  // and would never meet the change in progress.
  auto checked = std::async(std::launch::async, [&] { return glimber({"--check"}); });
  // Gives the check time to reach the lock. If it is slower than this the test still passes, but
  // it has then shown no waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ConfigRecord r = test::residentRecord();
  r.messageCount = 4;
  // Must be written before the lock is released. In the other order the check could see four
  // messages beside a count of three and report a problem.
  dir.write("GLIMBER.CFG", test::fixtureConfigText(r));
  change.reset();
  const auto result = checked.get();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out, rootOwnerNote() + "ready for tonight's run\n");
}

// A message whose framed bulletin is taller than a caller's screen is warned of once, by its
// number, up to a cap; the warnings leave the exit status alone, and the count comes last.
TEST_F(GlimberCheck, WarnsOfBulletinsTallerThanACallersScreen) {
  ConfigRecord r = test::residentRecord();  // 1 blank line each side, graphics on: 8 rows more
  // Makes one message for each height, numbered from 001, with that many lines of text under its
  // separator.
  const auto database = [](const std::vector<int>& heights) {
    std::string text;
    for (std::size_t k = 0; k < heights.size(); ++k) {
      text += "@@" + formatMessageNumber(static_cast<int>(k + 1)) + "\r\n";
      for (int line = 0; line < heights[k]; ++line) text += "line\r\n";
    }
    return text;
  };
  r.messageCount = 3;
  // With 8 rows added the bulletins are 24, 25 and 38 rows tall. 24 just fits the screen, so
  // message 1 gets no warning and the other two do.
  install(r, database({16, 17, 30}));
  // Guards the sum that the expected texts rest on: if the frame changed height, the test would
  // stop here and not at a puzzling difference in the output.
  ASSERT_EQ(framedRowCount(r, 16), 24);
  auto result = glimber({"--check"});
  EXPECT_EQ(result.status, 0) << result.out;
  const std::string tall =
      ", taller than the 24 rows of a caller's screen, so its top scrolls "
      "away: shorten it or split it in two\n";
  EXPECT_EQ(result.out, "warning: message 2: its bulletin is 25 rows tall" + tall +
                            "warning: message 3: its bulletin is 38 rows tall" + tall +
                            rootOwnerNote() + "ready for tonight's run\n" + summary(2, 0));

  r.messageCount = 55;
  // Each of the 55 messages makes 28 rows. The first 50 are named one by one and the other 5 share
  // a closing line, which gives 51 lines.
  install(r, database(std::vector<int>(55, 20)));
  result = glimber({"--check"});
  EXPECT_EQ(result.status, 0);
  const std::string findings = test::checkFindings(result.out);
  EXPECT_EQ(std::count(findings.begin(), findings.end(), '\n'), 51) << result.out;
  EXPECT_NE(findings.find("warning: message 50: its bulletin is 28 rows tall"), std::string::npos);
  EXPECT_EQ(findings.find("warning: message 51:"), std::string::npos);
  EXPECT_TRUE(
      findings.ends_with("warning: 5 more messages whose bulletin is taller than 24 rows\n"))
      << findings;
  // The closing line counts as one warning, not as five, so the summary says 51.
  EXPECT_TRUE(result.out.ends_with(summary(51, 0)));
}

// What killed programs left is noted with what becomes of it, and read as the next run reads it:
// a change killed between its two renames is finished by the next run, so its count is no
// problem. The notes are not counted and change nothing.
TEST_F(GlimberCheck, NotesLeftoversWithWhatTheNextRunDoesWithThem) {
  // The database already holds four messages while GLIMBER.CFG still counts three. That would be a
  // problem, but the left-over configuration below counts four, so it fits and the check goes by
  // it.
  dir.write("GLIMBER.DAT", test::threeLineMessages(4));
  ConfigRecord fits = test::residentRecord();
  fits.messageCount = 4;
  dir.write(".GLIMBER.CFG.new", test::fixtureConfigText(fits));
  dir.write(".BLT.ANS.new", "half a bulletin");
  dir.write("TEMP.DAT", "@@001\r\n");
  dir.write("GLIMCFG-2", "what glimcfg kept");
  const auto before = snapshot();
  auto result = glimber({"--check"});
  EXPECT_EQ(result.status, 0) << result.out;
  const std::string at = dir.text() + "/";
  // The whole text is compared, so the order of the notes is fixed as well: the change, the
  // bulletin, then the two files of glimcfg.
  EXPECT_EQ(result.out,
            rootOwnerNote() + "note: " + at +
                ".GLIMBER.CFG.new is left over: the new GLIMBER.CFG of a change that was "
                "killed; the next run puts it in place of GLIMBER.CFG, as the database holds the "
                "messages it counts\n"
                "note: " +
                at +
                ".BLT.ANS.new is left over: the new colour bulletin of a run that was killed; "
                "the next run removes it and writes the bulletin anew\n"
                "note: " +
                at +
                "TEMP.DAT is glimcfg's own: the work file of a command 9 that was cut short; "
                "the next command 9 writes it anew\n"
                "note: " +
                at +
                "GLIMCFG-2 is glimcfg's own: changes that glimcfg kept when it ended without "
                "saving; the next start of glimcfg offers them\n"
                "ready for tonight's run\n");
  EXPECT_EQ(snapshot(), before);
  // The next run does as the note said.
  ASSERT_EQ(glimber({}).status, 0);
  // The count of 4 can only have come from the left-over file, as the installed one said 3.
  EXPECT_EQ(readBack().messageCount, 4);

  // A change that did not reach the database: both new files go, and the count stays.
  install(test::residentRecord(), test::threeLineMessages(3));
  // The new database still lies under its temporary name, so the first of the two renames never
  // took place and the old database and count still belong together. The new configuration is not
  // used, so its being empty is no problem.
  dir.write(".GLIMBER.DAT.new", test::threeLineMessages(4));
  dir.write(".GLIMBER.CFG.new", "");
  result = glimber({"--check"});
  EXPECT_EQ(result.status, 0) << result.out;
  for (const char* name : {".GLIMBER.CFG.new", ".GLIMBER.DAT.new"}) {
    EXPECT_NE(result.out.find(at + name + " is left over: "), std::string::npos) << result.out;
  }
  EXPECT_NE(result.out.find("the next run removes it, as the change did not reach the database"),
            std::string::npos);

  // The backup a commit cut short left beside the database.
  install(test::residentRecord(), test::threeLineMessages(3));
  // The backup holds two messages and the installation counts three. The status of 0 shows that
  // the backup is not taken for the database.
  dir.write(".GLIMBER.DAT.old.tmp", test::threeLineMessages(2));
  result = glimber({"--check"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("note: " + at +
                            ".GLIMBER.DAT.old.tmp is left over: the backup of the database of a "
                            "change that was killed; the next run removes it\n"),
            std::string::npos)
      << result.out;
  // A run has to remove the backup as the note promised, and must succeed with it there.
  ASSERT_EQ(glimber({}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / ".GLIMBER.DAT.old.tmp"));
}

// A name has one to eight characters, then optionally a dot and one to three more. A second dot, a
// space, a star or a path separator of either kind rules it out.
TEST(ShortFileName, DosRules) {
  for (const char* good : {"A", "BLT.ANS", "GLIMBER.DAT", "12345678.123", "X_1-2.A"}) {
    EXPECT_TRUE(isShortFileName(good)) << good;
  }
  // The near misses go one past a limit: nine characters before the dot in "123456789.A" and four
  // after it in "A.1234". ".ANS" and "BLT." each have a dot with nothing on one side.
  for (const char* bad :
       {"", ".ANS", "BLT.", "123456789.A", "A.1234", "A.B.C", "A B", "A*.ANS", "A\\B", "A/B"}) {
    EXPECT_FALSE(isShortFileName(bad)) << bad;
  }
}

}  // namespace
}  // namespace glim
