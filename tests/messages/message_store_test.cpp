/*
 * Checks the numbered message database and the recovery of a pair replacement that was cut short.
 * New text comes from a MessageLines callable, which is handed a MessageSink, starts messages on
 * it and gives it body lines. appendMessages and replaceMessages take such a callable and return a
 * PreparedDatabase; commit() then changes the file, and putBack() can still restore the old bytes.
 * The HalfDonePair tests lay out configuration, database and leftover files by hand in a fresh
 * directory, call settleHalfDonePair, and judge it by its result and by which files and bytes
 * remain.
 */
#include "messages/message_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "base/run_time_error.h"
#include "config/config_record.h"
#include "messages/half_done_pair.h"
#include "tests/support/sample_record.h"
#include "tests/support/temp_install.h"

namespace glim::test {
namespace {

// "@@" starts a message, other lines are body lines.
MessageLines linesOf(std::vector<std::string> lines) {
  // The vector is moved into the callable, so the callable stays usable after linesOf has
  // returned.
  return [lines = std::move(lines)](MessageSink& sink) {
    for (const std::string& line : lines) {
      // Whatever follows "@@" in an entry is dropped: the store gives the number. An entry shorter
      // than two characters, even an empty one, compares unequal and becomes a body line.
      if (line.compare(0, 2, "@@") == 0) {
        sink.startMessage();
      } else {
        sink.bodyLines(line + "\r\n");
      }
    }
  };
}

TEST(MessageStore, AppendsNumberedOnAndTouchesNothingUntilCommitted) {
  TempDir dir;
  const std::string old = "ahead\r\n@@001\rone\r\n@@002\r\ntwo @@ x\r\n";
  const auto path = dir.write("GLIMBER.DAT", old);
  PreparedDatabase prepared = appendMessages(path, linesOf({"@@", "three", "@@", "four"}));
  EXPECT_EQ(prepared.messageCount(), 4);
  // Read between prepare and commit: until commit() the file has to hold exactly its old bytes.
  EXPECT_EQ(dir.read("GLIMBER.DAT"), old);
  prepared.commit();
  EXPECT_EQ(dir.read("GLIMBER.DAT"),
            "ahead\r\n@@001\r\none\r\n@@002\r\ntwo @@ x\r\n@@003\r\nthree\r\n@@004\r\nfour\r\n");
  // The old bytes were kept open: they go back whole.
  prepared.putBack();
  EXPECT_EQ(dir.read("GLIMBER.DAT"), old);
  // `prepared` is still alive here, so no helper file may be left over for its destructor to
  // remove.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"GLIMBER.DAT"});
}

TEST(MessageStore, RefusesWithoutWriting) {
  TempDir dir;
  // The numbers jump from 001 to 003. The refusal has to report 2, the number expected at the
  // second separator, and not the 3 found there.
  const auto path = dir.write("GLIMBER.DAT", "@@001\r\na\r\n@@003\r\nb\r\n");
  try {
    appendMessages(path, linesOf({"@@", "x"}));
    FAIL() << "not refused";
  } catch (const StoreRefusal& refusal) {
    EXPECT_EQ(refusal.kind(), StoreRefusal::Kind::NotNumbered);
    EXPECT_EQ(refusal.number(), 2);
  }
  EXPECT_EQ(dir.names(), std::vector<std::string>{"GLIMBER.DAT"});
  // A read-only database is refused as DOS refuses it.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  try {
    // Replacing, unlike appending, does not have to go on from the old numbers, so the broken
    // numbering from above does not hide the permission error expected here.
    replaceMessages(path, linesOf({"@@", "x"}));
    FAIL() << "not refused";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code(), kPermissionDenied);
  }
  EXPECT_EQ(dir.names(), std::vector<std::string>{"GLIMBER.DAT"});
}

TEST(MessageStore, TakesNoBodyLineThatWouldSplitAMessage) {
  TempDir dir;
  const auto path = dir.write("GLIMBER.DAT", "@@001\r\na\r\n");
  // One block for each way to fail: a separator after a good line, a separator at the very start,
  // a last line without its CRLF, and a separator that follows three lines whose "@" signs are
  // harmless.
  for (const std::string block :
       {"x\r\n@@002\r\n", "@@\r\n", "cut off", "a@b\r\n@c\r\nd@@\r\n@@\r\n"}) {
    const MessageLines lines = [&](MessageSink& sink) {
      sink.startMessage();
      sink.bodyLines(block);
    };
    // The sink throws inside the callable, and the exception has to come out through
    // appendMessages. The block is printed on failure to tell the four cases apart.
    EXPECT_THROW(appendMessages(path, lines), std::invalid_argument) << block;
  }
  // "@@" within a line, or "@" at the start of one, splits nothing.
  const MessageLines kept = [](MessageSink& sink) {
    sink.startMessage();
    sink.bodyLines("@a\r\nb@@c\r\n@\r\n");
  };
  PreparedDatabase database = appendMessages(path, kept);
  database.commit();
  // The kept message gets number 002, which also shows that none of the four refused blocks was
  // written.
  EXPECT_EQ(dir.read("GLIMBER.DAT"), "@@001\r\na\r\n@@002\r\n@a\r\nb@@c\r\n@\r\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"GLIMBER.DAT"});
}

// Lines kept in a file go over from the given range as they stand, whether the file lies on
// the database's file system or another (a memfd is in memory); a range past the file's end
// is an error.
TEST(MessageStore, TakesBodyLinesFromARangeOfAFile) {
  TempDir dir;
  const auto path = dir.write("GLIMBER.DAT", "@@001\r\na\r\n");
  // Offsets used below: "skip\r\n" fills bytes 0 to 5, "one\r\n" 6 to 10 and "two\r\n" 11 to 15,
  // so the file is 16 bytes long.
  const std::string kept = "skip\r\none\r\ntwo\r\n";
  for (const bool inMemory : {false, true}) {
    const int fd = inMemory ? ::memfd_create("lines", MFD_CLOEXEC)
                            : ::open(dir.write("LINES", "").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, kept.data(), kept.size(), 0), static_cast<ssize_t>(kept.size()));
    const MessageLines lines = [&](MessageSink& sink) {
      sink.startMessage();
      sink.bodyLinesOf(fd, 6, 5);
      // Lines from a file range and lines from memory may be mixed within one message, and they
      // keep the order of the calls.
      sink.bodyLines("x\r\n");
      sink.startMessage();
      sink.bodyLinesOf(fd, 11, 5);
    };
    // Replacing numbers from 001 again, so both rounds expect the same database.
    PreparedDatabase database = replaceMessages(path, lines);
    database.commit();
    EXPECT_EQ(dir.read("GLIMBER.DAT"), "@@001\r\none\r\nx\r\n@@002\r\ntwo\r\n") << inMemory;
    const MessageLines past = [&](MessageSink& sink) {
      sink.startMessage();
      // The range ends at 11 + 6 = 17, one byte past the 16 in the file.
      sink.bodyLinesOf(fd, 11, 6);
    };
    try {
      replaceMessages(path, past);
      // ADD_FAILURE goes on with the test, where FAIL would return from it before the descriptor
      // is closed.
      ADD_FAILURE() << "not refused";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.code(), kInputPastEnd);
    }
    ::close(fd);
  }
}

TEST(MessageStore, ReadsEveryLineWithItsMessage) {
  TempDir dir;
  const auto path = dir.write("GLIMBER.DAT", "ahead\r\n@@001\r\none\r\n@@002\r\n");
  std::vector<std::string> seen;
  // Lines ahead of the first separator come with message number 0, and a separator comes with the
  // number of the message it starts. Lines arrive without their CRLF. Message 002 has no body, so
  // its separator is all that is seen of it.
  readMessageLines(path, [&](int message, std::string_view line, bool separator) {
    seen.push_back(std::to_string(message) + (separator ? "S " : "  ") + std::string(line));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"0  ahead", "1S @@001", "1  one", "2S @@002"}));
}

// What a killed replacement of the pair left, and what the next locked program makes of it.
struct Leftover {
  // In the two optional fields, nullopt means that the file is not there at all, while "" means
  // that it is there and empty; the rows need both.
  const char* name;
  std::optional<std::string> newConfig;    // .GLIMBER.CFG.new
  std::optional<std::string> newDatabase;  // .GLIMBER.DAT.new
  PairSettled settled;
  int countAfter;
};

TEST(HalfDonePair, FinishesOrUndoesSoThatThePairAgrees) {
  // The old record counts 2 messages and the new one 3. A new GLIMBER.CFG is taken over only if it
  // is whole, its count fits the database as it stands, the old one's count does not, and no new
  // database still waits for its rename.
  ConfigRecord oldRecord = sampleRecord();
  oldRecord.messageCount = 2;
  ConfigRecord newRecord = oldRecord;
  newRecord.messageCount = 3;
  newRecord.nextMessage = 3;
  const std::string newText = fixtureConfigText(newRecord);
  ConfigRecord nextMoved = oldRecord;
  nextMoved.nextMessage = 2;
  ConfigRecord unfit = newRecord;
  // A count of 5 fits neither the old database nor the new one, so this save cannot belong to the
  // pair.
  unfit.messageCount = 5;
  const std::vector<Leftover> rows = {
      {"nothing left", std::nullopt, std::nullopt, PairSettled::Nothing, 2},
      {"database renamed, GLIMBER.CFG not", newText, std::nullopt, PairSettled::Finished, 3},
      {"database not renamed", newText, "@@001\r\n", PairSettled::Undone, 2},
      {"GLIMBER.CFG cut off", newText.substr(0, newText.size() - 4), std::nullopt,
       PairSettled::Undone, 2},
      {"a save that does not fit the database", fixtureConfigText(unfit), std::nullopt,
       PairSettled::Undone, 2},
      {"a run's save, the pair agreeing", fixtureConfigText(nextMoved), std::nullopt,
       PairSettled::Undone, 2},
      {"a new database alone", std::nullopt, "@@001\r\n", PairSettled::Nothing, 2},
      {"a complete new database beside an empty GLIMBER.CFG", "", "@@001\r\n@@002\r\n@@003\r\n",
       PairSettled::Undone, 2},
  };
  for (const Leftover& row : rows) {
    TempDir dir;
    dir.write("GLIMBER.CFG", fixtureConfigText(oldRecord));
    // The database as it stands: three messages when the rename came, else two.
    const bool renamed = row.settled == PairSettled::Finished;
    // The database follows from the expected result: only the Finished row has three messages,
    // which stands for a rename that took place.
    dir.write("GLIMBER.DAT", renamed ? "@@001\r\n@@002\r\n@@003\r\n" : "@@001\r\n@@002\r\n");
    if (row.newConfig) dir.write(".GLIMBER.CFG.new", *row.newConfig);
    if (row.newDatabase) dir.write(".GLIMBER.DAT.new", *row.newDatabase);
    EXPECT_EQ(settleHalfDonePair(dir.text() + "/", {}), row.settled) << row.name;
    EXPECT_EQ(readConfig(dir.text() + "/GLIMBER.CFG").messageCount, row.countAfter) << row.name;
    // Both leftovers have to be gone in every row, even where the result is Nothing because a new
    // database lay there alone.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"GLIMBER.CFG", "GLIMBER.DAT"})) << row.name;
  }
}

}  // namespace
}  // namespace glim::test

namespace glim::test {
namespace {

// A file of the installation that is named like a leftover is the installation's file: settling
// leaves it, and the program that reads GLIMBER.CFG refuses the clash.
TEST(HalfDonePair, LeavesAFileOfTheInstallationNamedLikeALeftover) {
  // `name_it` changes the record before it is written, so that one of its file names matches
  // `file`. The last row gives the name in lower case: the comparison has to ignore case.
  struct Row {
    const char* name;
    const char* file;
    void (*name_it)(ConfigRecord&);
  };
  const Row rows[] = {
      {"the database as GLIMBER.CFG's new file", ".GLIMBER.CFG.new",
       [](ConfigRecord& r) { r.databaseFile = ".GLIMBER.CFG.new"; }},
      {"a bulletin as the database's new file", ".GLIMBER.DAT.new",
       [](ConfigRecord& r) { r.colorOutputFile = ".GLIMBER.DAT.new"; }},
      {"a bulletin as GLIMBER.CFG's new file", ".GLIMBER.CFG.new",
       [](ConfigRecord& r) { r.monoOutputFile = ".glimber.cfg.new"; }},
  };
  for (const Row& row : rows) {
    TempDir dir;
    ConfigRecord record = sampleRecord();
    record.destinationPath = "";
    row.name_it(record);
    dir.write("GLIMBER.CFG", fixtureConfigText(record));
    dir.write("GLIMBER.DAT", "@@001\r\n");
    dir.write(row.file, "@@001\r\nkept\r\n");
    EXPECT_EQ(settleHalfDonePair(dir.text() + "/", {}), PairSettled::Nothing) << row.name;
    // These bytes are no readable configuration, so as a leftover the file would have been cleared
    // away. It survives because the record names it.
    EXPECT_EQ(dir.read(row.file), "@@001\r\nkept\r\n") << row.name;
  }
}

TEST(HalfDonePair, NeverRemovesAFileOutsideTheInstallation) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "bbs");
  ConfigRecord record = sampleRecord();
  // The database lies one directory above the installation, so its new file would be
  // ".outside.new" there. Undoing removes the new GLIMBER.CFG inside "bbs" but must not follow the
  // path out to that file.
  record.databaseFile = "../outside";
  dir.write("bbs/GLIMBER.CFG", fixtureConfigText(record));
  dir.write("bbs/.GLIMBER.CFG.new", fixtureConfigText(record));
  dir.write(".outside.new", "not ours");
  EXPECT_EQ(settleHalfDonePair(dir.text() + "/bbs/", {}), PairSettled::Undone);
  EXPECT_EQ(dir.read(".outside.new"), "not ours");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "bbs/.GLIMBER.CFG.new"));
}

}  // namespace
}  // namespace glim::test
