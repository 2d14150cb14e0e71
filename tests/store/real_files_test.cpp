// --import of real files, through glimber's command line: standard input, pipes and FIFOs,
// --sample and --seed, --skip-refused, fortune overstrike, other character sets and the guess,
// the longest line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "base/environment.h"
#include "files/temp_file.h"
#include "tests/generator/glimber_fixture.h"

namespace glim::test {
namespace {

// The fixture starts each test from an installation of one message and drives runGlimber inside
// the test process. A test hands over a command line and compares the status, both output texts
// and the bytes of the database. As one message is already there, an import without --replace
// gives its first message number 002, while --replace drops the old message and starts at 001.
class RealFiles : public GlimberFixture {
 protected:
  RealFiles() {
    ConfigRecord r = residentRecord();
    r.messageCount = 1;
    install(r, threeLineMessages(1));
  }

  // glimber with `args`, standard input reading `input`.
  GlimberResult run(const std::vector<std::string>& args, const std::string& input = "") {
    std::ostringstream out, err;
    std::istringstream in(input);
    // Both outputs are captured and `in` stands for standard input, so "-" and --add read the text
    // a test passes and not the terminal.
    GlimberIo io{out, err, hostFileOps(), 7, &in};
    // The environment is read anew for each call, so it is the one in force when the command
    // starts.
    io.environment = readEnvironment();
    GlimberResult result;
    result.status = runGlimber(args, io);
    result.out = out.str();
    result.err = err.str();
    return result;
  }
  std::string path(const std::string& name) const { return (dir.path() / name).string(); }
  std::string database() const { return read("GLIMBER.DAT"); }
};

// n fortunes "m0" to "m<n-1>".
std::string fortunes(int n) {
  std::string text;
  // Each message is closed by its own "%", so the text ends on a separator: fortunes(2) is m0, %,
  // m1, %, and counts as two messages, with no empty third one after the last "%".
  for (int i = 0; i < n; ++i) text += "m" + std::to_string(i) + "\n%\n";
  return text;
}

// The body lines of the database's messages, in order.
std::vector<std::string> bodies(const std::string& database) {
  std::vector<std::string> lines;
  std::istringstream in(database);
  for (std::string line; std::getline(in, line);) {
    // Stored lines end in CR LF and getline takes off only the LF; without this step "m4" would
    // come back with a CR and match nothing.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Separators are recognised by "@@" at the very start of the line. With messages of one line
    // each, the result then has one entry a message, so its size is the message count.
    if (line.rfind("@@", 0) != 0) lines.push_back(line);
  }
  return lines;
}

// The second message has no "%" after it: the end of the text closes it as well.
const std::string kTwo = "one\n%\ntwo\n";
const std::string kTwoStored = "@@001\r\none\r\n@@002\r\ntwo\r\n";

// The three sources cannot be rewound, so an import that read its text twice by seeking back would
// fail here. The steps build on one another: the first replaces the database, the next two append,
// and each expected text is the previous one plus one message.
TEST_F(RealFiles, ReadsStandardInputAPipeAndAFifoWithoutSeeking) {
  const GlimberResult dash = run({"--import", "--replace", "-"}, kTwo);
  ASSERT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(database(), kTwoStored);

  // A pipe by its /dev/fd name, as <(...) gives it.
  int ends[2];
  // The six bytes fit in the pipe's buffer, so they can be written before there is a reader. The
  // write end has to be closed before the import, or the reader would wait for an end of file that
  // never comes.
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "three\n", 6), 6);
  ::close(ends[1]);
  // The command runs in this process, so the descriptor number is valid for it; the read end stays
  // open until the import has returned.
  const GlimberResult piped = run({"--import", "/dev/fd/" + std::to_string(ends[0])});
  ::close(ends[0]);
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(database(), kTwoStored + "@@003\r\nthree\r\n");

  // A FIFO, written by another process.
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  // Opening a FIFO blocks until its other end is opened too, so one thread could not both write it
  // and import it. The child leaves through _exit, which keeps it from running the rest of the
  // tests and the parent's cleanup.
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    const int fd = ::open(path("fifo").c_str(), O_WRONLY);
    const std::string text = "four\n%\n";
    const bool written =
        fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 1);
  }
  const GlimberResult fifo = run({"--import", path("fifo")});
  int status = 0;
  // The child is collected before the import's result is asserted, so a failed assertion does not
  // leave it behind.
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  ASSERT_EQ(fifo.status, 0) << fifo.err;
  EXPECT_EQ(database(), kTwoStored + "@@003\r\nthree\r\n@@004\r\nfour\r\n");
  EXPECT_EQ(readBack().messageCount, 4);
}

// 999 of 1200 leaves a real choice to make and is also the most a database may hold. --replace is
// needed: the fixture's own message and 999 more would make 1000.
TEST_F(RealFiles, SampleChoosesAtRandomInFileOrderAndSeedRepeatsIt) {
  dir.write("many", fortunes(1200));
  const auto sampled = [&](const std::string& seed) {
    const GlimberResult result =
        run({"--import", "--replace", path("many"), "--sample=999", "--seed=" + seed});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(" with 999 (glimber --undo puts them back)\n"), std::string::npos)
        << result.out;
    return bodies(database());
  };
  const std::vector<std::string> first = sampled("1");
  // Checked before the loop, as bodies of one line make the number of lines the number of messages
  // kept.
  ASSERT_EQ(first.size(), 999u);
  int previous = -1;
  for (const std::string& body : first) {
    // Drops the leading "m", leaving the message's place in the source. Demanding a strictly
    // greater number each time proves both the order and that no message was taken twice.
    const int number = std::stoi(body.substr(1));
    EXPECT_GT(number, previous) << "kept in file order";
    previous = number;
  }
  EXPECT_EQ(sampled("1"), first);
  EXPECT_NE(sampled("2"), first);
  // The selection one seed makes, on any build; N counts over all the files.
  dir.write("a", fortunes(6));
  // The numbering runs on from the first text: "a" holds m0 to m5 and "b" m6 to m9, ten in all.
  // The result takes m4 and m5 from one and m7 from the other, the same places that KeptMessages
  // chooses for three of ten with seed 42.
  dir.write("b", "m6\n%\nm7\n%\nm8\n%\nm9\n");
  const GlimberResult pinned =
      run({"--import", "--replace", path("a"), path("b"), "--sample=3", "--seed=42"});
  ASSERT_EQ(pinned.status, 0) << pinned.err;
  EXPECT_EQ(bodies(database()), (std::vector<std::string>{"m4", "m5", "m7"}));
}

// --replace keeps the message already in the database out of the sum, so the refusal rests on the
// texts alone.
TEST_F(RealFiles, TheRefusalOfMoreThan999NamesSample) {
  dir.write("many", fortunes(1200));
  const auto before = snapshot();
  const GlimberResult result = run({"--import", "--replace", path("many")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "glimber: " + path("many") +
                            " holds 1200 messages, more than 999: nothing was written; "
                            "--sample=999 takes 999 of them at random\n");
  EXPECT_EQ(snapshot(), before);
  // Counted over all the files.
  dir.write("half", fortunes(600));
  // Taken again after the new text is written, so that the text itself cannot pass for a change
  // made by the import.
  const auto before2 = snapshot();
  // Neither text is over the limit by itself; 600 and 600 make 1200. A path given twice counts
  // twice, and with several texts the report no longer names one file.
  const GlimberResult both = run({"--import", "--replace", path("half"), path("half")});
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.err,
            "glimber: the texts hold 1200 messages, more than 999: nothing was written; "
            "--sample=999 takes 999 of them at random\n");
  EXPECT_EQ(snapshot(), before2);
}

TEST_F(RealFiles, SkipRefusedLeavesOutTheRefusedMessageAndNamesIt) {
  dir.write("mixed", "fine\n%\nParty \xf0\x9f\x8e\x89\nmore\n%\nalso fine\n");
  const auto before = snapshot();
  const GlimberResult refused = run({"--import", path("mixed")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(snapshot(), before);

  // The report on standard error is that of a refusal, but the status is 0 because two messages
  // were stored.
  const GlimberResult result = run({"--import", path("mixed"), "--skip-refused"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "glimber: " + path("mixed") +
                            ":3:7: \"\xf0\x9f\x8e\x89\" (U+1F389) has no CP437 form\n");
  EXPECT_EQ(result.out,
            "added messages 002 to 003; the database holds 3 messages, the next is #001\n"
            "imported 2 messages, left out 1\n");
  // Numbers are given to the messages that stay, so they run 002, 003 without a gap for the one
  // left out.
  EXPECT_EQ(database(), threeLineMessages(1) + "@@002\r\nfine\r\n@@003\r\nalso fine\r\n");

  // A sample counts the messages left after that: four of five, one refused, are all of them.
  dir.write("five", "a\n%\nParty \xf0\x9f\x8e\x89\n%\nb\n%\nc\n%\nd\n");
  // With four left and four asked for, the result does not depend on the seed. Had the refused
  // message been counted first, the sample could have come out one short.
  const GlimberResult sampled =
      run({"--import", "--replace", path("five"), "--skip-refused", "--sample=4"});
  ASSERT_EQ(sampled.status, 0) << sampled.err;
  EXPECT_EQ(bodies(database()), (std::vector<std::string>{"a", "b", "c", "d"}));

  // A stray byte in UTF-8 text, a line that would split the message, a line too long: each
  // leaves its message out. Nothing left: status 1, nothing written.
  dir.write("bad", "Caf\xc3\xa9\nna\xefve\n%\n@@ inside\n%\n" + std::string(70000, 'x') + "\n");
  const auto before2 = snapshot();
  const GlimberResult none = run({"--import", path("bad"), "--skip-refused"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "glimber: " + path("bad") + ":2:3: byte 0xEF is not UTF-8\n" +
                          "glimber: " + path("bad") +
                          ":4: a line that begins with \"@@\" would split the message\n" +
                          "glimber: " + path("bad") +
                          ":6: the line is longer than 65536 bytes, the most one line may hold\n"
                          "glimber: imported 0 messages, left out 3: nothing was written\n");
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(snapshot(), before2);
}

// The count of 8 is 2 for the underlined "Hi", 4 for "Bold", whose letters are each struck twice,
// and 2 for "UN", where two underscores are followed by two backspaces. In the last message
// different letters share a place, so its backspaces are kept as bytes and not counted.
TEST_F(RealFiles, OverstrikeIsMendedAndCounted) {
  dir.write("struck",
            "_\bH_\bi\n%\nB\bBo\bol\bld\bd\n%\nThe *__\b\bUN* way\n%\nkept\ba\bb as it is\n");
  const GlimberResult result = run({"--import", "--replace", path("struck")});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(database(),
            "@@001\r\nHi\r\n@@002\r\nBold\r\n@@003\r\nThe *UN* way\r\n"
            "@@004\r\nkept\ba\bb as it is\r\n");
  EXPECT_EQ(result.err, "glimber: " + path("struck") +
                            ": mended 8 overstruck characters as a printer shows them\n");
}

TEST_F(RealFiles, OtherCharacterSetsGoThroughUtf8) {
  dir.write("latin1", "Caf\xe9 cr\xe8me \xbd\n");
  const GlimberResult latin1 = run({"--import", "--replace", path("latin1"), "--encoding=latin1"});
  ASSERT_EQ(latin1.status, 0) << latin1.err;
  // The same letter has another byte in each set: 0xE9 in Latin-1 becomes 0x82 in CP437, 0xE8
  // becomes 0x8A and 0xBD becomes 0xAB.
  EXPECT_EQ(database(), "@@001\r\nCaf\x82 cr\x8ame \xab\r\n");

  // cp1252's quotes and dashes take today's stand-ins; its euro sign has no CP437 form, and
  // 0x81 is no character of it.
  dir.write("cp1252", "\x93q\x94 \x96 \x85 caf\xe9\n");
  const GlimberResult cp1252 = run({"--import", "--replace", path("cp1252"), "--encoding=cp1252"});
  ASSERT_EQ(cp1252.status, 0) << cp1252.err;
  EXPECT_EQ(database(), "@@001\r\n\"q\" - ... caf\x82\r\n");
  dir.write("euro", "5 \x80\n");
  dir.write("undefined", "5\nok\n\x81\n");
  const auto before = snapshot();
  // The option's value is accepted in capitals here and in small letters in the calls around it.
  const GlimberResult undefined = run({"--import", path("undefined"), "--encoding=CP1252"});
  EXPECT_EQ(undefined.status, 1);
  EXPECT_EQ(undefined.err,
            "glimber: " + path("undefined") + ":3:1: byte 0x81 is no character of CP1252\n");
  // This byte does decode, to U+20AC, and fails only at the step to CP437; hence the report shows
  // the character and not the byte, as it does for 0x81.
  const GlimberResult noForm = run({"--import", path("euro"), "--encoding=cp1252"});
  EXPECT_EQ(noForm.status, 1);
  EXPECT_EQ(noForm.err,
            "glimber: " + path("euro") + ":1:3: \"\xe2\x82\xac\" (U+20AC) has no CP437 form\n");
  EXPECT_EQ(snapshot(), before);
}

// No --encoding is given, so the bytes decide. The box's high bytes touch spaces, line ends or
// other high bytes, and the text is stored byte for byte.
TEST_F(RealFiles, TheGuessTakesADosBoxAsCp437AndRefusesLatin1) {
  const std::string box =
      "\xc9\xcd\xcd\xcd\xcd\xbb\r\n\xba Hi \xba\r\n\xc8\xcd\xcd\xcd\xcd\xbc\r\n";
  dir.write("box", box);
  const GlimberResult dos = run({"--import", "--replace", path("box")});
  ASSERT_EQ(dos.status, 0) << dos.err;
  EXPECT_EQ(database(), "@@001\r\n" + box);

  dir.write("latin1", "Caf\xe9 cr\xe8me\n");
  const auto before = snapshot();
  const GlimberResult refused = run({"--import", path("latin1")});
  EXPECT_EQ(refused.status, 1);
  // Column 8 is the second accented letter, with "r" and "m" on its sides. The one in column 4 has
  // a letter only before it, so it is not the one reported.
  EXPECT_EQ(refused.err, "glimber: " + path("latin1") +
                             ":1:8: a letter byte between two letters reads as Latin-1 text: "
                             "give --encoding=latin1 if it is, or --encoding=cp437 if it is DOS "
                             "text\n");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(RealFiles, ALineLongerThan64KiBIsRefusedWithItsPlace) {
  // One byte over the limit of 65536. The short line ahead of it shows that the report counts
  // lines up to the long one.
  dir.write("long", "short\n" + std::string(65537, 'x') + "\n");
  const auto before = snapshot();
  const GlimberResult result = run({"--import", path("long")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "glimber: " + path("long") +
                            ":2: the line is longer than 65536 bytes, the most one line may "
                            "hold\n");
  EXPECT_EQ(snapshot(), before);
}

// Renames as they are asked for.
class RecordingOps : public FileOps {
 public:
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // Noted before the real rename, so a rename that throws is listed as well. Only the file names
    // are kept, which spares the tests the temporary directory's path.
    renames.emplace_back(from.filename().string(), to.filename().string());
    FileOps::rename(from, to);
  }
  std::vector<std::pair<std::string, std::string>> renames;
};

TEST_F(RealFiles, ImportReplaceWritesTheDatabaseOnceAsItsStage) {
  dir.write("two", kTwo);
  RecordingOps ops;
  std::ostringstream out, err;
  // Built by hand because run() uses the host's own file operations, and this test has to see the
  // renames. The text comes from a file, so there is no input stream.
  GlimberIo io{out, err, ops, 7, nullptr};
  io.environment = readEnvironment();
  ASSERT_EQ(runGlimber({"--import", "--replace", path("two")}, io), 0) << err.str();
  EXPECT_EQ(database(), kTwoStored);
  ASSERT_GE(ops.renames.size(), 2u);
  // The order matters: the database is put in place first, straight from the stage it was written
  // to, and the configuration after it.
  EXPECT_TRUE(TempFile::isStageName(ops.renames[0].first, "GLIMBER.DAT")) << ops.renames[0].first;
  EXPECT_EQ(ops.renames[0].second, "GLIMBER.DAT");
  EXPECT_EQ(ops.renames[1],
            (std::pair<std::string, std::string>{".GLIMBER.CFG.new", "GLIMBER.CFG"}));
  for (const std::string& name : dir.names()) {
    EXPECT_FALSE(TempFile::isStageName(name, "GLIMBER.DAT")) << name;
  }
  // A sample is numbered only once it is chosen: copied under the lock as before.
  ops.renames.clear();
  // The same io and ops serve again, with the list emptied, so entry 0 is this import's first
  // rename. It comes from the fixed ".new" name and not from a stage.
  ASSERT_EQ(runGlimber({"--import", "--replace", path("two"), "--sample=1"}, io), 0);
  EXPECT_EQ(ops.renames[0].first, ".GLIMBER.DAT.new");
}

TEST_F(RealFiles, TheStageOfAKilledImportIsSettledAndALiveOneIsLeftAlone) {
  dir.write(".GLIMBER.DAT.k1lled.stage", "@@001\r\nhalf");
  // Has to stay in scope until the end of the test: it is the living owner whose stage the command
  // must not touch.
  TempFile live(dir.path() / "GLIMBER.DAT", TempFile::Stage{});
  const std::string liveName = live.path().filename().string();
  // A plain --add does the settling, so a leftover stage does not have to wait for another import.
  const GlimberResult result = run({"--add"}, "a new one\n");
  ASSERT_EQ(result.status, 0) << result.err;
  std::vector<std::string> stages;
  for (const std::string& name : dir.names()) {
    if (TempFile::isStageName(name, "GLIMBER.DAT")) stages.push_back(name);
  }
  // Comparing the whole list checks both halves at once: the abandoned stage is gone and the
  // living one is still there.
  EXPECT_EQ(stages, std::vector<std::string>{liveName});
}

// A text without any line end is read in bounded memory, as one with lines is.
TEST_F(RealFiles, ATextWithoutLineEndsIsReadInBoundedMemory) {
  {
    // The inner scope closes the stream, so all 64 MiB are in the file before the child opens it.
    std::ofstream text(dir.path() / "endless", std::ios::binary);
    const std::string block(1 << 20, 'y');
    for (int i = 0; i < 64; ++i) text << block;
  }
  // The peak in ru_maxrss never falls, so in this process a high peak left by earlier work could
  // hide the import's own use. The child measures itself and hands the result back as its exit
  // status.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const GlimberResult result = run({"--import", path("endless")});
    ::getrusage(RUSAGE_SELF, &after);
    // The exit status has only eight bits. Growth in MB is capped at 200, which leaves 255 free to
    // mean that the import was not refused in the expected way.
    const bool refused =
        result.status == 1 && result.err.find(":1: the line is longer than") != std::string::npos;
    ::_exit(refused
                ? static_cast<int>(std::min<long>((after.ru_maxrss - before.ru_maxrss) / 1024, 200))
                : 255);
  }
  int wait = 0;
  ASSERT_EQ(::waitpid(child, &wait, 0), child);
  // An exit status has a meaning only if the child ended by itself and not by a signal.
  ASSERT_TRUE(WIFEXITED(wait));
  EXPECT_NE(WEXITSTATUS(wait), 255) << "not refused with its place";
  // Half the size of the text: holding all 64 MiB in memory would break the limit.
  EXPECT_LT(WEXITSTATUS(wait), 32) << "MB more at the peak";
}

}  // namespace
}  // namespace glim::test
