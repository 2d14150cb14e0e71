// --edit N: one message in the operator's editor, as UTF-8, then back through --add's rules.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>

#include "base/host_errors.h"
#include "base/printable.h"
#include "base/run_time_error.h"
#include "bulletin/frame.h"
#include "files/child_process.h"
#include "files/descriptor.h"
#include "messages/message_database.h"
#include "messages/message_store.h"
#include "store/message_input.h"
#include "store/run_refusals.h"
#include "store/store_commands.h"
#include "store/store_support.h"
#include "store/store_transaction.h"

namespace glim {
namespace {

// A private directory of TMPDIR (mode 700) with the message's text in it (mode 600). Removed
// when it goes, unless kept: then the refusal names the file.
class EditFile {
 public:
  EditFile(const std::filesystem::path& tmpDir, int number, const std::string& text) {
    std::string pattern = (tmpDir / "glimber-edit-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) raiseHostError(errno, tmpDir);
    directory_ = pattern;
    path_ = directory_ / ("message-" + formatMessageNumber(number) + ".txt");
    Descriptor file = Descriptor::tryOpen(path_, O_WRONLY | O_CREAT | O_EXCL, 0600);
    int err = file.valid() ? file.writeAll(text) : errno;
    const int closed = file.valid() ? file.close() : 0;
    if (err == 0) err = closed;
    if (err != 0) {
      std::error_code ignored;
      std::filesystem::remove_all(directory_, ignored);
      raiseHostError(err, path_);
    }
  }
  ~EditFile() {
    if (kept_) return;
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  EditFile(const EditFile&) = delete;
  EditFile& operator=(const EditFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string read() const {
    std::ifstream in(path_, std::ios::binary);
    if (!in) raiseHostError(errno, path_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The text stays for the operator; the words that say where.
  std::string keep() {
    kept_ = true;
    return "the text is kept in " + path_.string();
  }

 private:
  std::filesystem::path directory_;
  std::filesystem::path path_;
  bool kept_ = false;
};

// $VISUAL, else $EDITOR, else sensible-editor where it exists, else vi.
std::string editorCommand(const GlimberIo& io) {
  const Environment& env = io.environment;
  if (env.visual && !env.visual->empty()) return *env.visual;
  if (env.editor && !env.editor->empty()) return *env.editor;
  if (programExists("sensible-editor", env.path.value_or("/usr/bin:/bin"))) {
    return "sensible-editor";
  }
  return "vi";
}

// Message `number`'s body lines as the database holds them (CR LF ends), and whether it is there.
struct StoredMessage {
  bool found = false;
  int count = 0;
  std::string body;
};

StoredMessage storedMessage(const InstallationFiles& files, int number) {
  StoredMessage stored;
  try {
    readMessageLines(files.databaseHostPath, [&](int message, std::string_view line, bool sep) {
      if (sep) {
        stored.count = message;
        stored.found = stored.found || message == number;
      } else if (message == number) {
        stored.body.append(line).append("\r\n");
      }
    });
  } catch (const RunTimeError& error) {
    throw GlimberFailure(unreadableDatabase(files, error.code()));
  }
  return stored;
}

// Asks on standard error; an empty answer is yes.
bool editAgain(GlimberIo& io) {
  io.err << "Edit again? (Y/n) ";
  io.err.flush();
  std::istream& in = io.in != nullptr ? *io.in : std::cin;
  std::string answer;
  if (!std::getline(in, answer)) return false;
  return answer.empty() || answer[0] == 'y' || answer[0] == 'Y';
}

// Puts the edited text in place of message `number`, under the lock, when the message is still
// the one that was edited (`before`); reports the change.
int replaceEdited(int number, const IncomingText& text, const std::string& before,
                  const InstallationFiles& files, EditFile& file, GlimberIo& io) {
  // Under the lock: the message must still be the one that was edited.
  auto stillTheSame = [&] {
    if (storedMessage(files, number).body != before) {
      throw GlimberFailure("message " + formatMessageNumber(number) +
                           " was changed meanwhile: nothing was written; " + file.keep());
    }
  };
  const MessageLines lines = [&](MessageSink& sink) { text.send(sink); };
  StoreChange change;
  change.write = [&](const std::filesystem::path& database, FileOps& ops) {
    stillTheSame();
    return replaceMessage(database, number, lines, ops);
  };
  change.count = [&](const DatabaseSurvey& survey) {
    stillTheSame();
    return survey.count;
  };
  change.nextMessage = [](const ConfigRecord& old, int) { return old.nextMessage; };
  StoreResult result;
  try {
    result = changeDatabase(change, io);
  } catch (const GlimberPartlyDone&) {
    throw;
  } catch (const GlimberFailure& failure) {
    const std::string what = failure.what();
    if (what.find("the text is kept in") != std::string::npos) throw;
    throw GlimberFailure(what + "; " + file.keep());
  }
  warnTallMessages(text, number, result.after, io);
  const std::string shown = "message " + formatMessageNumber(number);
  if (io.dryRun) {
    io.out << "would replace " << shown << " with the edited text\n";
  } else {
    io.change = "replaced " + shown + " with the edited text";
    io.out << io.change << " (glimber --undo puts it back)" << backupNote(result.backupCopied)
           << "\n";
  }
  return 0;
}

}  // namespace

int runEdit(int number, GlimberIo& io) {
  return reportingFailures(io, [&] {
    const Installation installation = readNumberedInstallation(io.environment);
    const StoredMessage before = storedMessage(installation.files, number);
    if (!before.found) {
      return storeFailure(io, "there is no message " + std::to_string(number) + ": " +
                                  installation.files.databaseHostPath.string() + " holds " +
                                  messagesText(before.count));
    }
    const std::string exported = exportedMessage(before.body);
    EditFile file(scratchDirectory(io.environment), number, exported);
    const std::string command = editorCommand(io);
    for (;;) {
      // The lock is not held while the operator edits.
      const int status = runShellCommand(command, file.path());
      if (status != 0) {
        return storeFailure(io, "the editor (" + command + ") ended with status " +
                                    std::to_string(status) + ": " + file.keep());
      }
      const std::string edited = file.read();
      if (edited == exported) {
        io.out << "no change\n";
        return 0;
      }
      IncomingText text(scratchDirectory(io.environment));
      std::vector<std::string> report;
      bool ok = false;
      if (edited.find_first_not_of(" \t\r\n") == std::string::npos) {
        // Emptied: that is a removal, which renumbers the rest; it is asked for by its name.
        report.push_back(file.path().string() + ": the text is empty: use --remove " +
                         std::to_string(number) + " to take the message out");
      } else {
        ok = text.read({file.path().string(), file.path(), nullptr}, InputShape::OneMessage,
                       InputEncoding::Guess, report);
      }
      for (const std::string& line : report) reportLine(io, line);
      if (!ok) {
        if (io.inIsTerminal && editAgain(io)) continue;
        return storeFailure(
            io, "message " + formatMessageNumber(number) + " was not changed: " + file.keep());
      }
      return replaceEdited(number, text, before.body, installation.files, file, io);
    }
  });
}

}  // namespace glim
