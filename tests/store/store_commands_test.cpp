// The database kept from the shell: --init, --add, --import, --export, --list and --remove, called
// as the command line calls them, on an installation named by GLM.
#include "store/store_commands.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "base/environment.h"
#include "tests/generator/glimber_fixture.h"
#include "tests/support/failing_file_ops.h"

namespace glim::test {
namespace {

// The fixture calls the command functions directly, without a command line to parse. Its helpers
// all pass through call(), which builds the streams and the environment, runs one command and
// gives back the status and both texts. Nothing is installed until a test asks for it, so --init
// can be tried on an empty directory.
class StoreCommands : public GlimberFixture {
 protected:
  // An installation of n three-line messages, next message `next`.
  void installMessages(int n, int next = 1) {
    // The count in the record and the messages in the database come from the same n, so the two
    // files agree from the start.
    ConfigRecord r = residentRecord();
    r.messageCount = static_cast<std::int16_t>(n);
    r.nextMessage = static_cast<std::int16_t>(next);
    install(r, threeLineMessages(n));
  }

  // The command is a callable that receives the GlimberIo built here. A test can thus change a
  // field, such as inIsTerminal, just before the command runs, or pass file operations that fail.
  template <class Call>
  GlimberResult call(Call command, const std::string& input = "", FileOps& files = hostFileOps()) {
    std::ostringstream out, err;
    std::istringstream in(input);
    GlimberIo io{out, err, files, 7, &in};
    // Read at each call and not once for the fixture, so a ScopedEnv set in the middle of a test
    // takes effect.
    io.environment = readEnvironment();
    GlimberResult result;
    result.status = command(io);
    result.out = out.str();
    result.err = err.str();
    // After a read to the end the stream's state makes tellg return -1, which as a size_t would be
    // a huge number. Clearing the state first gives the true position.
    in.clear();
    // A position of 0 shows that the command refused before it read anything of its input.
    inputRead = static_cast<std::size_t>(in.tellg());
    return result;
  }
  // How much of standard input the last call read.
  std::size_t inputRead = 0;

  GlimberResult add(const std::string& input, InputEncoding encoding = InputEncoding::Guess) {
    // Without a file name the message comes from standard input, which is the text given here.
    return call([&](GlimberIo& io) { return runAdd(std::nullopt, encoding, io); }, input);
  }
  // Names are taken relative to the test's directory and become full paths, which is why the
  // reports that tests compare hold the full path.
  GlimberResult import(const std::vector<std::string>& names, bool replace = false,
                       FileOps& files = hostFileOps()) {
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back((dir.path() / name).string());
    return call([&](GlimberIo& io) { return runImport(paths, replace, InputEncoding::Guess, io); },
                "", files);
  }
  GlimberResult exportAll() {
    return call([](GlimberIo& io) { return runExport(io); });
  }
  GlimberResult remove(int n) {
    return call([&](GlimberIo& io) { return runRemove(n, io); });
  }

  std::string database() const { return read("GLIMBER.DAT"); }
};

// A fortune file as Debian's packages ship them: LF lines, "%" between messages, one empty.
const std::string kFortunes =
    "A backup you have never restored\n"
    "is only a hope.\n"
    "%\n"
    "Caf\xc3\xa9 \xe2\x80\x94 \xe2\x80\x9cquotes\xe2\x80\x9d\n"
    "\tindented\n"
    "%\n"
    "%\n"
    "  \n"
    "%\n"
    "Last words\n";

// The text has five stretches between separators, but the empty one and the one of two spaces make
// no message, so three are added, 003 to 005. Each has its lines turned to CR LF.
TEST_F(StoreCommands, ImportsAFortuneFileAsTheLastMessages) {
  installMessages(2, 2);
  dir.write("quotes", kFortunes);
  const GlimberResult result = import({"quotes"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "added messages 003 to 005; the database holds 5 messages, the next is #002\n");
  // Characters that CP437 lacks are replaced by plain ones, the long dash by "--" and the curly
  // quotes by straight ones; the accented letter becomes 0x82 and the leading tab eight spaces.
  EXPECT_EQ(database(), threeLineMessages(2) +
                            "@@003\r\nA backup you have never restored\r\nis only a hope.\r\n"
                            "@@004\r\nCaf\x82 -- \"quotes\"\r\n        indented\r\n"
                            "@@005\r\nLast words\r\n");
  EXPECT_EQ(readBack().messageCount, 5);
  // Messages added at the end do not move the place where the rotation stands.
  EXPECT_EQ(readBack().nextMessage, 2);
  // The full listing also proves that no temporary file stays behind: beyond the two files and the
  // text there are only the two backups.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"GLIMBER.CFG", "GLIMBER.DAT", "GLIMBER.UND",
                                                   "UNDO1.DAT", "quotes"}));
}

// The numbers in the text are not kept: "@@7" becomes 002. The title after "@@001" is dropped and
// the blank message under the bare "@@" makes no entry, but the spaces around "two b" stay.
TEST_F(StoreCommands, ImportsAnAtAtTextAndReplaceMakesItTheWholeDatabase) {
  installMessages(3, 3);
  dir.write("m.txt", "@@001 first\r\none\r\n@@\r\n\r\n@@7\r\ntwo a\r\n  two b  \r\n");
  const GlimberResult result = import({"m.txt"}, true);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(database(), "@@001\r\none\r\n@@002\r\ntwo a\r\n  two b  \r\n");
  EXPECT_EQ(readBack().messageCount, 2);
  // The next message was 3, which the new database of two does not have; a replacement starts
  // again at 1.
  EXPECT_EQ(readBack().nextMessage, 1);
}

TEST_F(StoreCommands, ExportThenImportReplaceGivesBackTheSameBytes) {
  ConfigRecord r = residentRecord();
  r.messageCount = 3;
  // Chosen for what a round trip could lose: escape codes, control bytes, bytes above 0x7F, a
  // blank line at the end of a message, a line of one space at the start of another, and "@@" in
  // the middle of a line. The literal is split after \x01 because the "A" would otherwise be read
  // as a hex digit.
  const std::string bytes =
      "@@001\r\n\x1b[1;31mred\x1b[0m \x01"
      "A\r\n\xc9\xcd\xbb \x82\xff\x7f\r\n"
      "@@002\r\nplain\r\n\r\n"
      "@@003\r\n \r\nafter a blank line, \"@@\" and 'quotes'\r\n";
  install(r, bytes);
  const GlimberResult exported = exportAll();
  ASSERT_EQ(exported.status, 0) << exported.err;
  // The 27 bytes end just after the first box character: 24 for the separator and the first line
  // with their line ends, then the three UTF-8 bytes for 0xC9. They show that the export uses LF
  // and UTF-8 while the database holds CR LF and CP437.
  EXPECT_EQ(exported.out.substr(0, 27),
            "@@001\n\x1b[1;31mred\x1b[0m \x01"
            "A\n\xe2\x95\x94");
  dir.write("m.txt", exported.out);
  const GlimberResult imported = import({"m.txt"}, true);
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(database(), bytes);
}

TEST_F(StoreCommands, ExportLeavesOutTheLinesAheadAndSaysSo) {
  ConfigRecord r = residentRecord();
  r.messageCount = 1;
  install(r, "old title\r\nsecond\r\n@@001\r\nbody\r\n");
  const GlimberResult result = exportAll();
  // Lines left out are worth a note on standard error but are no failure, and standard output
  // holds only the messages, ready to be imported again.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "@@001\nbody\n");
  EXPECT_EQ(
      result.err,
      "glimber: 2 lines ahead of the first separator belong to no message and were left out\n");
}

// The input has no line end after its last line, yet the stored message does. Without one the next
// separator would be joined to that line.
TEST_F(StoreCommands, AddTakesOneMessageFromStandardInput) {
  installMessages(1);
  const GlimberResult result = add("Hello \xe2\x80\xa6 world\nsecond line");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "added message 002; the database holds 2 messages, the next is #001\n");
  EXPECT_EQ(database(), threeLineMessages(1) + "@@002\r\nHello ... world\r\nsecond line\r\n");
  EXPECT_EQ(readBack().messageCount, 2);
}

TEST_F(StoreCommands, ReadsTextsLargerThanItsBuffers) {
  installMessages(0);
  // Five-byte lines put a CR at the last byte of the first 256 KiB read, its LF in the next;
  // the longest line a text may hold spans the end of the second.
  std::string lines;
  // At five bytes a line, 52428 lines fill 262140 bytes; the next line's a, b, c and CR end
  // exactly at 262144. All lines take 500000 bytes and the separator 3, so the long line starts
  // before the second read ends at 524288 and runs past it.
  for (int i = 0; i < 100000; ++i) lines += "abc\r\n";
  const std::string longLine(65536, 'z');
  dir.write("big", lines + "%\r\n" + longLine + "\r\n");
  const GlimberResult result = import({"big"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(database(), "@@001\r\n" + lines + "@@002\r\n" + longLine + "\r\n");
  // The long line is accepted at exactly 65536 bytes but is warned about. Its number is the 100000
  // lines, the separator and then itself.
  EXPECT_NE(result.err.find(":100002: the line is 65536 columns long"), std::string::npos);
}

// However many blank lines wait for a message's text and however many lines are warned about,
// the import's memory stays flat and its report short.
TEST_F(StoreCommands, AHugeTextIsReadInBoundedMemory) {
  installMessages(1);
  const std::string longLine(77, 'x');
  {
    std::ofstream text(dir.path() / "huge", std::ios::binary);
    // The first message is nothing but blank lines, so it is dropped. The second starts with a
    // million of them, which cannot be dropped or kept until "words" shows that there is a
    // message.
    text << std::string(2'000'000, '\n') << "%\n" << std::string(1'000'000, '\n') << "words\n";
    for (int i = 0; i < 200'000; ++i) text << longLine << '\n';
  }
  const std::filesystem::path report = dir.path() / "report";
  // The child's exit status is taken up by the memory figure, so its result and its warnings go
  // back to the parent through this file.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    std::ostringstream out, err;
    GlimberIo io{out, err, hostFileOps(), 7, nullptr};
    io.environment = readEnvironment();
    const int status = runImport({(dir.path() / "huge").string()}, false, InputEncoding::Guess, io);
    ::getrusage(RUSAGE_SELF, &after);
    // The temporary stream is closed at the end of this statement. That has to happen before
    // _exit, which runs no destructors and would lose what is still in a buffer.
    std::ofstream(report) << status << "\n" << err.str();
    ::_exit(static_cast<int>(std::min<long>((after.ru_maxrss - before.ru_maxrss) / 1024, 255)));
  }
  int wait = 0;
  ASSERT_EQ(::waitpid(child, &wait, 0), child);
  ASSERT_TRUE(WIFEXITED(wait));
  EXPECT_LT(WEXITSTATUS(wait), 32) << "MB more at the peak";
  std::ifstream in(report);
  std::string status, line;
  std::getline(in, status);
  EXPECT_EQ(status, "0");
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  // 50 lines of the long-line warnings, their summary, and the message taller than the screen.
  ASSERT_EQ(lines.size(), 52u);
  // The line number follows from the text: 2000000 blank lines, the separator, 1000000 more and
  // "words" make 3000002, so the next line is the first long one. At 77 columns it is one over the
  // 76 that the bulletin shows.
  EXPECT_NE(lines[0].find(":3000003: the line is 77 columns long"), std::string::npos) << lines[0];
  // 200000 long lines less the 50 that were listed.
  EXPECT_EQ(lines[50], "glimber: warning: " + (dir.path() / "huge").string() +
                           ": 199950 more lines warned about");
  EXPECT_EQ(lines[51].rfind("glimber: warning: message 2: its bulletin is ", 0), 0u) << lines[51];
  const std::string database = read("GLIMBER.DAT");
  // Only the start is compared: the old message unchanged, then the seven bytes of the new
  // separator. Number 002 confirms that the stretch of blank lines took no number.
  EXPECT_EQ(database.substr(0, threeLineMessages(1).size() + 7),
            threeLineMessages(1) + "@@002\r\n");
  EXPECT_EQ(readBack().messageCount, 2);
}

TEST_F(StoreCommands, NamesTheScratchDirectoryWhenItFails) {
  installMessages(1);
  const auto before = snapshot();
  // Stays in force until the end of the test, so the scratch directory is missing while the
  // command runs.
  ScopedEnv tmp("TMPDIR", dir.text() + "/no-such-directory");
  const GlimberResult result = add("hello\n");
  EXPECT_EQ(result.status, 1);
  // The report names the directory and the variable that chooses it, since the user's own message
  // and files are not at fault.
  EXPECT_EQ(result.err,
            "glimber: cannot keep standard input in the scratch directory " + dir.text() +
                "/no-such-directory: path not found (error 76); TMPDIR names another\n");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(StoreCommands, WarnsOfLinesTheBulletinCutsOrEndsEarly) {
  installMessages(1);
  // These are warnings and the message is still added. The "@@" stands inside the line; at the
  // start of a line it would be a refusal, as it would split the message.
  const GlimberResult result = add("short\n" + std::string(80, 'x') + "\nmail me @@ home\n");
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "glimber: warning: standard input:2: the line is 80 columns long; the bulletin shows "
            "the first 76\n"
            "glimber: warning: standard input:3: the line holds \"@@\"; the preview and the "
            "bulletin end the message there\n");
}

// One pass reports all three faults, so the user need not mend them one at a time, and the hint
// about the encoding comes once at the end.
TEST_F(StoreCommands, RefusalsNameFileLineAndColumnAndChangeNothing) {
  installMessages(2);
  dir.write("bad", "fine\n%\nParty \xf0\x9f\x8e\x89 and \xe2\x99\xa5\n@@002 inside\n");
  const auto before = snapshot();
  const GlimberResult result = import({"bad"});
  EXPECT_EQ(result.status, 1);
  const std::string name = (dir.path() / "bad").string();
  // Columns count characters, not bytes: the four bytes of the first symbol are one column, which
  // puts the heart at 13 and not 16.
  EXPECT_EQ(result.err, "glimber: " + name +
                            ":3:7: \"\xf0\x9f\x8e\x89\" (U+1F389) has no CP437 form\n"
                            "glimber: " +
                            name +
                            ":3:13: \"\xe2\x99\xa5\" (U+2665) stands at a control position "
                            "in CP437: callers would get a control code\n"
                            "glimber: " +
                            name +
                            ":4: a line that begins with \"@@\" would split the message\n"
                            "glimber: " +
                            name + " was read as UTF-8; give --encoding=cp437 if it is DOS text\n");
  EXPECT_EQ(snapshot(), before);
}

// Each kind of refusal is listed up to a cap, then counted: a fortune file of many lines that
// begin with "@@" gives a report of bounded length, the split lines as the characters.
TEST_F(StoreCommands, ManySplittingLinesAreCappedLikeOtherRefusals) {
  installMessages(1);
  std::string text;
  for (int i = 0; i < 60; ++i) text += "fine\n@@" + std::to_string(i) + " splits\n%\n";
  dir.write("many", text);
  const auto before = snapshot();
  const GlimberResult result = import({"many"});
  EXPECT_EQ(result.status, 1);
  const std::string name = (dir.path() / "many").string();
  // Fifty refusals are listed and one line counts the other ten, which makes 51 lines for 60
  // faults.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 51) << result.err;
  EXPECT_NE(result.err.find(name + ":5: a line that begins with \"@@\" would split the message\n"),
            std::string::npos);
  EXPECT_TRUE(
      result.err.ends_with("glimber: " + name + ": 10 more lines that begin with \"@@\" refused\n"))
      << result.err;
  EXPECT_EQ(snapshot(), before);
}

TEST_F(StoreCommands, ImportOfADirectorySaysSo) {
  installMessages(1);
  std::filesystem::create_directory(dir.path() / "fortunes");
  const auto before = snapshot();
  // The answer is a plain sentence and not an error number, and files inside the directory are not
  // imported by themselves.
  const GlimberResult result = import({"fortunes"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "glimber: " + (dir.path() / "fortunes").string() +
                            " is a directory: name the files in it\n");
  EXPECT_EQ(snapshot(), before);
}

// On a terminal the person is told how to end the message, before it is read, on standard error;
// from a pipe or a file nothing is said.
TEST_F(StoreCommands, AddOnATerminalSaysHowToEndTheMessage) {
  installMessages(1);
  for (const bool onTerminal : {true, false}) {
    SCOPED_TRACE(onTerminal);
    const GlimberResult result = call(
        [&](GlimberIo& io) {
          // Set inside the callable because call() builds the GlimberIo; the command sees it
          // before it reads anything.
          io.inIsTerminal = onTerminal;
          return runAdd(std::nullopt, InputEncoding::Guess, io);
        },
        "typed\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, onTerminal ? "Type the message; end it with Ctrl-D\n" : "");
  }
  dir.write("note.txt", "from a file\n");
  // With a file named there is nothing to type, so the hint stays away even though standard input
  // is a terminal.
  const GlimberResult fromFile = call([&](GlimberIo& io) {
    io.inIsTerminal = true;
    return runAdd((dir.path() / "note.txt").string(), InputEncoding::Guess, io);
  });
  EXPECT_EQ(fromFile.status, 0);
  EXPECT_EQ(fromFile.err, "");
}

TEST_F(StoreCommands, ChoosesTheEncodingFromTheWholeText) {
  installMessages(0);
  // DOS text: no valid UTF-8 sequence, so the bytes stand as they are.
  EXPECT_EQ(add("Caf\x82 \xb0\xb1\xb2\r\n").status, 0);
  // None of the four high bytes forms UTF-8 with its neighbours, so they are stored unchanged.
  EXPECT_EQ(database(), "@@001\r\nCaf\x82 \xb0\xb1\xb2\r\n");
  // A stray byte in UTF-8 text is refused with its place.
  const auto before = snapshot();
  // The valid pair in the first line marks the text as UTF-8; only then is the lone 0xEF in the
  // next line a fault. In a text without such a pair it would be judged as DOS text.
  const GlimberResult mixed = add("Caf\xc3\xa9\nna\xefve\n");
  EXPECT_EQ(mixed.status, 1);
  EXPECT_EQ(mixed.err,
            "glimber: standard input:2:3: a byte that is not UTF-8 in a text that holds UTF-8: "
            "mend it, or give --encoding=cp437 if the file is DOS text\n");
  EXPECT_EQ(snapshot(), before);
  // Every byte counts, those of separator lines too.
  dir.write("titled", "@@001 Caf\x82\r\nna\xc3\xafve\r\n");
  const auto withTitled = snapshot();
  // The stray byte is in the title after the separator, which an import throws away. It still
  // counts for the guess, at column 10 after "@@001 Caf".
  const GlimberResult titled = import({"titled"});
  EXPECT_EQ(titled.status, 1);
  EXPECT_NE(titled.err.find("titled:1:10: a byte that is not UTF-8"), std::string::npos)
      << titled.err;
  EXPECT_EQ(snapshot(), withTitled);
  // The choice overrides the guess.
  EXPECT_EQ(add("\xc3\xa9\n", InputEncoding::Cp437).status, 0);
  // As CP437 the two bytes are two characters and stay as they are; as UTF-8 they would have
  // become the single byte 0x82.
  EXPECT_EQ(database(), "@@001\r\nCaf\x82 \xb0\xb1\xb2\r\n@@002\r\n\xc3\xa9\r\n");
}

// The limit is on the database as it would become, so 998 stored and 2 new are refused though each
// number is small enough alone. The sample offered is the room that is left, 999 less 998.
TEST_F(StoreCommands, MoreThan999MessagesInAllAreRefused) {
  installMessages(998);
  std::string two = "one\n%\ntwo\n";
  dir.write("two", two);
  const auto before = snapshot();
  const GlimberResult result = import({"two"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "glimber: the database holds 998 messages and the texts 2: that makes 1000, more than "
            "999 in all: nothing was written; --sample=1 takes 1 of them at random\n");
  EXPECT_EQ(snapshot(), before);
  std::string many;
  for (int i = 0; i < 1000; ++i) many.append("m").append(std::to_string(i)).append("\n%\n");
  dir.write("many", many);
  const auto before2 = snapshot();
  // With --replace the 998 old messages do not count: the text alone is over the limit, and the
  // sample offered is the full 999.
  const GlimberResult alone = import({"many"}, true);
  EXPECT_EQ(alone.status, 1);
  EXPECT_EQ(alone.err, "glimber: " + (dir.path() / "many").string() +
                           " holds 1000 messages, more than 999: nothing was written; "
                           "--sample=999 takes 999 of them at random\n");
  EXPECT_EQ(snapshot(), before2);
  // One more still fits.
  EXPECT_EQ(add("the last\n").status, 0);
  // Exactly 999 is allowed, so the limit is reached and not passed.
  EXPECT_EQ(readBack().messageCount, 999);
  const GlimberResult over = add("one too many\n");
  EXPECT_EQ(over.status, 1);
  // Someone at a terminal should not type a whole message only to have it turned down, so the
  // count is checked before the input is read.
  EXPECT_EQ(inputRead, 0u) << "a full database is refused before the message is typed";
  EXPECT_EQ(readBack().messageCount, 999);
}

TEST_F(StoreCommands, RefusesADatabaseThatIsNotNumberedExceptToReplaceIt) {
  ConfigRecord r = residentRecord();
  r.messageCount = 2;
  // The count of two is right, but the second separator reads @@005 where @@002 is due. Adding or
  // removing relies on the numbers running on, so both refuse.
  install(r, "@@001\r\na\r\n@@005\r\nb\r\n");
  const auto before = snapshot();
  const GlimberResult added = add("text\n");
  EXPECT_EQ(inputRead, 0u) << "the database is refused before the message is typed";
  for (const GlimberResult& result : {added, remove(1)}) {
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(oneLine(result.err));
    EXPECT_NE(result.err.find("does not read @@002: count the messages with command 9 of glimcfg"),
              std::string::npos)
        << result.err;
  }
  EXPECT_EQ(snapshot(), before);
  dir.write("new", "fresh\n");
  // A replacement takes nothing over from the old database, so its bad numbering does not matter.
  // This also gives the user a way out.
  EXPECT_EQ(import({"new"}, true).status, 0);
  EXPECT_EQ(database(), "@@001\r\nfresh\r\n");
}

// The next message is to stay the same message, not the same number, whenever it survives the
// removal.
TEST_F(StoreCommands, RemoveRenumbersAndKeepsTheNextMessage) {
  struct Row {
    int messages, next, removed, wantNext;
  };
  // Before the removed one, after it, on it, on the last one.
  for (const Row& row : {Row{4, 2, 3, 2}, Row{4, 4, 3, 3}, Row{4, 3, 3, 3}, Row{4, 4, 4, 1}}) {
    installMessages(row.messages, row.next);
    const GlimberResult result = remove(row.removed);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readBack().messageCount, row.messages - 1);
    EXPECT_EQ(readBack().nextMessage, row.wantNext) << row.next << " " << row.removed;
  }
  installMessages(3);
  ASSERT_EQ(remove(2).status, 0);
  // The bodies show which message went: the lines of the third now stand under @@002.
  EXPECT_EQ(database(),
            "@@001\r\nline 1.1\r\nline 1.2\r\nline 1.3\r\n"
            "@@002\r\nline 3.1\r\nline 3.2\r\nline 3.3\r\n");
  const GlimberResult missing = remove(9);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("there is no message 9"), std::string::npos);
  // The last message left stays: without one the installation cannot run.
  installMessages(1);
  const auto before = snapshot();
  const GlimberResult only = remove(1);
  EXPECT_EQ(only.status, 1);
  EXPECT_EQ(only.err,
            "glimber: message 001 is the only one, and tonight's run needs a message: add another "
            "first\n");
  EXPECT_EQ(snapshot(), before);
  // The refusal leaves an installation that still passes its own check.
  EXPECT_EQ(glimber({"--check"}).status, 0);
}

TEST_F(StoreCommands, ListShowsEachMessageOnOneLineWithoutRawControls) {
  ConfigRecord r = residentRecord();
  r.messageCount = 3;
  // The three messages cover the cases of a preview: control bytes and a second line, no body at
  // all, and a line too long to show.
  install(r, "@@001\r\n\x1b[31mred\x07 \x82\r\nsecond\r\n@@002\r\n@@003\r\n" +
                 std::string(100, 'y') + "\r\n");
  const GlimberResult result = call([](GlimberIo& io) { return runList(io, false); });
  EXPECT_EQ(result.status, 0);
  // Control bytes appear as the signs CP437 draws for them, an arrow for ESC and a dot for BEL, so
  // the terminal obeys none of them. Only the first line of a message is shown. The number and its
  // two spaces take 5 columns and the text at most 75, which makes 80.
  EXPECT_EQ(result.out, "001  \xe2\x86\x90[31mred\xe2\x80\xa2 \xc3\xa9\n002  \n003  " +
                            std::string(75, 'y') + "\n");
}

TEST_F(StoreCommands, ListColoursOnlyTheLabel) {
  installMessages(1);
  const GlimberResult result = call([](GlimberIo& io) { return runList(io, true); });
  // The reset comes before the two spaces, so the message text is printed in the terminal's normal
  // colour.
  EXPECT_EQ(result.out, "\x1b[1;36m001\x1b[0m  line 1.1\n");
}

TEST_F(StoreCommands, InitMakesAnInstallationThatCheckPasses) {
  const GlimberResult made = call([](GlimberIo& io) { return runInit(io); });
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.out.find("glimber --add"), std::string::npos);
  // Just the two files, with no backups, since there was nothing before them to keep.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"GLIMBER.CFG", "GLIMBER.DAT"}));
  EXPECT_EQ(readBack().messageCount, 1);
  EXPECT_EQ(readBack().nextMessage, 1);
  const GlimberResult checked = glimber({"--check"});
  EXPECT_EQ(checked.out, rootOwnerNote() + "ready for tonight's run\n");
  // A real run goes through too, so the new installation holds a message that can be shown at
  // once.
  EXPECT_EQ(glimber({}).status, 0);
  // A second time it refuses and changes nothing.
  const auto before = snapshot();
  // By now the directory holds an installation; a second --init that went on would put its
  // starting database over the user's messages.
  const GlimberResult again = call([](GlimberIo& io) { return runInit(io); });
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(StoreCommands, WithoutGlimberCfgTheyPointToInit) {
  const GlimberResult result = add("hello\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(oneLine(result.err)) << result.err;
  EXPECT_NE(result.err.find("make a new installation with glimber --init"), std::string::npos);
  // The refusal leaves the directory empty: no lock, backup or temporary file is left by a command
  // that found nothing to work on.
  EXPECT_TRUE(dir.names().empty());
}

// A database named like another file of the installation (the bulletin, command 9's work file,
// GLIMBER.CFG's own new file) is refused as the run refuses it: writing it would overwrite that
// file, or put the messages in place of GLIMBER.CFG.
TEST_F(StoreCommands, ADatabaseNamedLikeAnotherFileIsRefused) {
  dir.write("two", "one\n%\ntwo\n");
  // The last name is the one GLIMBER.CFG is renamed from when it is rewritten, so messages written
  // there could end up as the configuration.
  for (const std::string name : {"BLT.ANS", "TEMP.DAT", ".GLIMBER.CFG.new"}) {
    ConfigRecord r = residentRecord();
    r.databaseFile = name;
    r.messageCount = 1;
    install(r, threeLineMessages(1));
    const auto before = snapshot();
    for (const GlimberResult& result :
         {import({"two"}, true), import({"two"}), add("text\n"), remove(1)}) {
      EXPECT_EQ(result.status, 1) << name;
      EXPECT_TRUE(oneLine(result.err)) << result.err;
      EXPECT_NE(result.err.find("give it another name with command"), std::string::npos)
          << result.err;
    }
    EXPECT_EQ(snapshot(), before) << name;
    // Cleared away so that the next name is tried without the previous one's database beside it.
    std::filesystem::remove(dir.path() / name);
  }
}

// Without its database every option names the file it cannot read.
TEST_F(StoreCommands, AMissingDatabaseIsNamed) {
  installMessages(2);
  // Only the database goes; the configuration still claims two messages, so the commands get as
  // far as opening it.
  std::filesystem::remove(dir.path() / "GLIMBER.DAT");
  dir.write("two", "one\n%\ntwo\n");
  const auto before = snapshot();
  for (const GlimberResult& result : {add("text\n"), import({"two"}), remove(1), exportAll(),
                                      call([](GlimberIo& io) { return runList(io, false); })}) {
    EXPECT_EQ(result.status, 1);
    // One exact text for all five commands, with the full path in it, so the user sees which file
    // is missing whichever option was used.
    EXPECT_EQ(result.err, "glimber: the database " + (dir.path() / "GLIMBER.DAT").string() +
                              " cannot be read: not found (error 53)\n");
  }
  EXPECT_EQ(snapshot(), before);
}

// A name with a control in it (a lone 0x9B is CSI to an 8-bit terminal) shows as "?".
TEST_F(StoreCommands, ReportsSendTheTerminalNoControlOfANameInThem) {
  // The literal is split after \x9b because the "2" would be read as part of the hex number. Three
  // bytes are controls, 0x9B, ESC and BEL, and each gives one "?" in the expected text.
  const std::string name =
      "\x9b"
      "2J\x1b]0;x\x07";
  const auto shown = [&](const GlimberResult& result) {
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(oneLine(result.err)) << result.err;
    EXPECT_NE(result.err.find("?2J?]0;x?"), std::string::npos) << result.err;
  };
  {
    // The name is in the installation's path here. The scope ends before the next installation is
    // made, so GLM names the fixture's own directory again by then.
    ScopedEnv glm("GLM", dir.text() + "/" + name);
    shown(call([](GlimberIo& io) { return runList(io, false); }));
    shown(call([](GlimberIo& io) { return runInit(io); }));
  }
  installMessages(1);
  // Now the name belongs to the text to add. No such file exists, so the command has to report the
  // path.
  const std::optional<std::string> file = dir.text() + "/" + name;
  shown(call([&](GlimberIo& io) { return runAdd(file, InputEncoding::Guess, io); }));
}

TEST_F(StoreCommands, InitNeedsTheDirectory) {
  ScopedEnv glm("GLM", dir.text() + "/missing");
  const GlimberResult result = call([](GlimberIo& io) { return runInit(io); });
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(oneLine(result.err)) << result.err;
  // --init fills a directory but does not create one, so a mistyped GLM leaves nothing new on the
  // disk.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

// A full disk (or a refused step) at each write and rename leaves both files as they were.
TEST_F(StoreCommands, AFailureAtEachStepLeavesBothFilesOld) {
  using Ops = FailingFileOps;
  installMessages(3, 2);
  dir.write("quotes", kFortunes);
  const auto before = snapshot();
  // Thrown in place of the chosen step, so each row looks like a disk that fills up at just that
  // point.
  const auto diskFull = [](const std::filesystem::path&) { throw RunTimeError(kDiskFull); };
  struct Step {
    unsigned ops;
    int nth;
  };
  // The two flushes, the two links to the backups, the two renames, the directory's flush.
  for (const Step& step :
       {Step{Ops::kSyncFile, 1}, Step{Ops::kSyncFile, 2}, Step{Ops::kLink, 1}, Step{Ops::kLink, 2},
        Step{Ops::kRename, 1}, Step{Ops::kRename, 2}, Step{Ops::kSyncDirectory, 1}}) {
    // nth counts calls of that kind, so {kRename, 2} lets the first rename through and fails the
    // second. By then one new file is already in place, and at the directory's flush both are;
    // passing means that they were put back.
    Ops failing(step.ops, step.nth, diskFull);
    const GlimberResult result = import({"quotes"}, false, failing);
    EXPECT_EQ(result.status, 1) << step.ops << "/" << step.nth;
    EXPECT_TRUE(oneLine(result.err)) << result.err;
    EXPECT_NE(result.err.find("disk full"), std::string::npos) << result.err;
    // The same snapshot serves every row, so a step that left something behind would also spoil
    // the start of the rows after it.
    EXPECT_EQ(snapshot(), before) << step.ops << "/" << step.nth;
  }
}

}  // namespace
}  // namespace glim::test
