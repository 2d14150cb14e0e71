// glimber --edit N: the message in the operator's editor (a script here, through /bin/sh -c), as
// UTF-8 in a private file of TMPDIR, then through --add's rules under the lock; the round trip of
// the text (exported, read back: the same bytes) for the kinds of line a database holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "messages/message_store.h"
#include "store/message_input.h"
#include "store/store_commands.h"
#include "store/store_support.h"
#include "tests/generator/glimber_fixture.h"

namespace glim::test {
namespace {

// Runs runEdit in this process against an installation of three messages, with a shell script as
// the editor and string streams as input and output. The scripts and the TMPDIR each have a
// directory of their own, so a test can tell what the command left behind.
class Edit : public GlimberFixture {
 protected:
  void SetUp() override {
    ConfigRecord r = residentRecord();
    r.messageCount = 3;
    // The count matches the three messages installed; nextMessage is set so that a test can see an
    // edit leave it alone.
    r.nextMessage = 3;
    install(r, threeLineMessages(3));
  }

  // An editor: a shell script that runs `body` with the file as "$1".
  std::string editor(const std::string& name, const std::string& body) {
    const std::filesystem::path script = scripts.write(name, "#!/bin/sh\n" + body + "\n");
    // The script is started by its path, so it needs the execute permission.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script.string();
  }

  // `answers` is what the operator types at the questions. With `terminal` false no question may
  // be asked, whatever the input holds.
  GlimberResult edit(int number, const std::string& editorCommand, const std::string& answers = "",
                     bool terminal = false) {
    std::ostringstream out, err;
    std::istringstream in(answers);
    GlimberIo io{out, err, hostFileOps(), 7, &in};
    io.inIsTerminal = terminal;
    io.environment = readEnvironment();
    // A VISUAL set where the tests run could be taken instead of the script, so it is cleared and
    // EDITOR alone names the editor.
    io.environment.visual.reset();
    io.environment.editor = editorCommand;
    // The private file is made under `scratch`, where the tests look for what is left of it.
    io.environment.tmpDir = scratch.path().string();
    GlimberResult result;
    result.status = runEdit(number, io);
    result.out = out.str();
    result.err = err.str();
    return result;
  }

  // The file that a refusal names as keeping the text.
  static std::filesystem::path keptFile(const std::string& err) {
    const std::string marker = "the text is kept in ";
    // The last mention counts, since several refusals in one run may each write to the same
    // stream.
    const std::size_t at = err.rfind(marker);
    if (at == std::string::npos) return {};
    // The path runs from the end of the marker to the end of the line. With the marker at 10 and
    // the newline at 45, it is 45 - 10 - 20 = 15 characters from position 30. If no newline
    // follows, the length becomes huge and substr stops at the end of the text.
    return err.substr(at + marker.size(), err.find('\n', at) - at - marker.size());
  }

  // Scripts stay out of `scratch`, because a test expects that directory to be empty after a
  // successful edit.
  TempDir scripts;
  TempDir scratch;
};

TEST_F(Edit, AnEditorThatChangesALineReplacesTheMessageAndKeepsNextMessage) {
  // sed -i puts a new file in place of the old one, so the edit is seen only if the text is read
  // again by its name, not through a descriptor opened earlier.
  const GlimberResult result = edit(2, editor("sed", "sed -i 's/line 2.2/line two/' \"$1\""));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "replaced message 002 with the edited text (glimber --undo puts it back)\n");
  std::string expected = threeLineMessages(3);
  expected.replace(expected.find("line 2.2"), 8, "line two");
  EXPECT_EQ(read("GLIMBER.DAT"), expected);
  EXPECT_EQ(readBack().nextMessage, 3);
  EXPECT_EQ(readBack().messageCount, 3);
  // After a successful edit neither the private file nor its directory may remain.
  EXPECT_TRUE(scratch.names().empty());
  ASSERT_EQ(glimber({"--undo"}).status, 0);
  EXPECT_EQ(read("GLIMBER.DAT"), threeLineMessages(3));
}

TEST_F(Edit, TheEditorGetsAPrivateUtf8FileAndTheCommandMayHaveWords) {
  // In CP437 \x81 is ü and \xe1 is ß. The literal is split before the "e" because a hex escape
  // takes every hex digit that follows it, and "e" is one.
  install(residentRecord(),
          "@@001\r\nGr\x81\xe1"
          "e\r\n@@002\r\ntwo\r\n@@003\r\nthree\r\n");
  const std::string seen = (scripts.path() / "seen").string();
  // "look word": the file comes after the command's own words.
  const std::string look =
      editor("look", "cp \"$2\" " + seen + "; stat -c %a \"$2\" \"${2%/*}\" >> " + seen +
                         ".modes; test \"$1\" = word");
  // The script's last command tests that "$1" is "word", so a command split wrongly ends with a
  // failure status and the edit fails too.
  const GlimberResult result = edit(1, look + " word");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "no change\n");
  // The editor sees the body alone, without its "@@001" line, in UTF-8 and with LF instead of
  // CRLF.
  EXPECT_EQ(TempDir::readFile(seen), "Grüße\n");
  // First the mode of the file, then that of the directory it lies in: nobody but the owner has
  // access to either.
  EXPECT_EQ(TempDir::readFile(seen + ".modes"), "600\n700\n");
}

TEST_F(Edit, RefusalsKeepTheTextInTmpdirAndAskOnATerminal) {
  const auto before = snapshot();
  struct Row {
    const char* name;
    std::string script;
    const char* says;
  };
  const Row rows[] = {
      {"an emoji", "printf 'Party \\360\\237\\216\\211\\n' > \"$1\"",
       ":1:7: \"\xf0\x9f\x8e\x89\" (U+1F389) has no CP437 form"},
      {"emptied", ": > \"$1\"", "the text is empty: use --remove 2 to take the message out"},
      {"blank lines only", "printf '\\n  \\n' > \"$1\"", "use --remove 2"},
      {"the editor failed", "exit 3", "ended with status 3"},
      {"changed meanwhile",
       "printf 'x\\n' >> \"$1\"; sed -i 's/line 2.1/by hand/' " +
           (dir.path() / "GLIMBER.DAT").string(),
       "message 002 was changed meanwhile: nothing was written"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const GlimberResult result = edit(2, editor("e", row.script));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(row.says), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Edit again?"), std::string::npos) << result.err;
    const std::filesystem::path kept = keptFile(result.err);
    ASSERT_FALSE(kept.empty()) << result.err;
    // The text lies in a directory of its own directly under TMPDIR, so TMPDIR is two levels up.
    EXPECT_EQ(kept.parent_path().parent_path(), scratch.path());
    EXPECT_TRUE(std::filesystem::exists(kept));
    // In that row the script itself changed the database, so the installation cannot equal the
    // earlier snapshot.
    if (std::string(row.name) != "changed meanwhile") {
      EXPECT_EQ(snapshot(), before);
    }
    // Each row starts with an empty TMPDIR and the original three messages, or the hand edit would
    // carry over into later checks.
    std::filesystem::remove_all(kept.parent_path());
    dir.write("GLIMBER.DAT", threeLineMessages(3));
  }
  // On a terminal: asked after each refusal; yes edits again, no keeps the text.
  const GlimberResult asked = edit(2, editor("e", ": > \"$1\""), "\ny\nn\n", true);
  EXPECT_EQ(asked.status, 1);
  std::size_t questions = 0;
  // Stepping one past each match keeps find from returning the same question forever.
  for (std::size_t at = 0; (at = asked.err.find("Edit again? (Y/n) ", at)) != std::string::npos;
       ++at) {
    ++questions;
  }
  // The script empties the text each time. The empty answer counts as yes, "y" is yes and "n" ends
  // it: three refusals, three questions.
  EXPECT_EQ(questions, 3u) << asked.err;
  EXPECT_FALSE(keptFile(asked.err).empty()) << asked.err;
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Edit, AMessageTallerThanTheScreenIsWarnedOf) {
  // Thirty lines are more than the 24 rows, but this is only a warning: the status stays 0.
  const GlimberResult result =
      edit(1, editor("tall", "for i in $(seq 30); do echo \"line $i\"; done > \"$1\""));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("glimber: warning: message 1: its bulletin is "), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("taller than the 24 rows of a caller's screen"), std::string::npos);
}

// The lines a database holds, as --edit writes them out and reads them back: the same bytes.
class Collect : public MessageSink {
 public:
  void startMessage() override { ++messages; }
  void bodyLines(std::string_view lines) override { bytes += lines; }
  // Text may arrive as a range of a file instead of in memory; both end up in `bytes` in the order
  // of the calls. On a short read the ASSERT leaves only this method, so the chunk is not added
  // and the later comparison fails as well.
  void bodyLinesOf(int fd, std::uint64_t offset, std::uint64_t length) override {
    std::string chunk(length, '\0');
    ASSERT_EQ(::pread(fd, chunk.data(), length, static_cast<off_t>(offset)),
              static_cast<ssize_t>(length));
    bytes += chunk;
  }
  int messages = 0;
  std::string bytes;
};

TEST(EditRoundTrip, ExportedAndReadBackTheBytesAreTheSame) {
  // Each body could be damaged on the way in its own manner: bytes above 0x7f by the conversion,
  // escape and control bytes by filtering, indentation and blank lines by trimming, the 100
  // characters by wrapping, and "@@" within a line by being taken for a separator.
  const std::string bodies[] = {
      "plain\r\n",
      "Gr\x81\xe1"
      "e \xb0\xb1\xb2\xdb box \xc9\xcd\xbb\r\n",
      "\x1b[1;31mred\x1b[0m \x01 \x7f\r\n",
      "  indented\r\n\r\nafter a blank line\r\n",
      std::string(100, 'x') + "\r\n",
      "mail@@host further on\r\n",
      "\xff\xfe\x80\x9b\r\n",
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    std::istringstream in(exportedMessage(body));
    ReadChoices choices;
    // The whole input is one message's text, with no separator line ahead of it.
    choices.shape = InputShape::OneMessage;
    choices.scratchDirectory = std::filesystem::temp_directory_path().string();
    IncomingMessages text(choices);
    std::vector<std::string> report;
    ASSERT_TRUE(text.read({"edit", std::nullopt, &in}, report));
    Collect back;
    text.send(back);
    // A blank line inside the text must not start a second message.
    EXPECT_EQ(back.messages, 1);
    EXPECT_EQ(back.bytes, body);
  }
}

}  // namespace
}  // namespace glim::test
