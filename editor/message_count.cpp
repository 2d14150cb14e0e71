#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "config/host_path.h"
#include "config/message_database.h"
#include "config/text_file.h"
#include "console/pc_colors.h"
#include "editor/commands.h"
#include "editor/line_input.h"

namespace glim {
namespace {

void removeQuietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// Nothing has been changed: say why in a frame and wait for a key.
void refuseCount(EditorState& state, const PromptBox& questionBox, const char* reason) {
  Console& console = state.console;
  questionBox.clear();
  openPromptBox(console, 23);
  console.setColor(pc::kLightGray, pc::kBlack);
  console.locate(PromptBox::kTextRow, 25);
  console.write(reason);
  beep(console);
  waitEditorKey(state);
}

// A database of more than 999 messages cannot be numbered with three digits.
void refuseTooManyMessages(EditorState& state, const PromptBox& questionBox) {
  refuseCount(state, questionBox, "Over 999 msgs: not renumbered!");
}

// True when the two host paths name one existing file (in any letter case, or through a link).
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

Next messageCountCommand(EditorState& state) {
  Console& console = state.console;
  console.setColor(pc::kLightGray, pc::kBlack);
  const PromptBox questionBox = openPromptBox(console, 26);

  DatabaseFiles files{state.databasePath, state.workFilePath, &state.fileBeingOpened, state.files};
  std::unique_ptr<TextReader> database =
      openDatabaseReader(state.databasePath, state.fileBeingOpened);
  state.fileBeingOpened = state.workFilePath;
  const std::filesystem::path workHost = toHostPath(state.workFilePath);
  // A database named TEMP.DAT is the work file itself: opening the work file would empty it.
  if (sameFile(toHostPath(state.databasePath), workHost)) {
    database.reset();
    refuseCount(state, questionBox, "TEMP.DAT can't be the database!");
    return Next::MainScreen;
  }
  auto workFile = std::make_unique<TextWriter>(workHost, TextWriter::Mode::Create);

  bool randomOrder = false;
  RenumberResult pass;
  try {
    console.locate(PromptBox::kTextRow, 30);
    console.write("Random Sort (y/N)? ");
    randomOrder = askYesNo(state, false) == YesNoAnswer::Yes;

    questionBox.clear();
    drawBox(console, BoxStyle::Single, 30, 50, PromptBox::kTopRow, PromptBox::kBottomRow);
    console.locate(PromptBox::kTextRow, 34);
    console.write("GLIMBER #");

    std::string shown;
    pass = renumberToWorkFile(
        *database, *workFile,
        [&](const std::string& label) {
          // The same label again would change nothing on the screen.
          if (label.empty() || label == shown) return;
          shown = label;
          console.locate(PromptBox::kTextRow, 44);
          console.write(label);
          console.newLine();
        },
        !randomOrder);
  } catch (...) {
    // Esc at the question or a failed copy: the database is untouched and the work file holds
    // nothing of use.
    database.reset();
    workFile.reset();
    removeQuietly(workHost);
    throw;
  }

  if (pass.overLimit) {
    removeQuietly(workHost);
    refuseTooManyMessages(state, questionBox);
    return Next::MainScreen;
  }
  state.record.messageCount = static_cast<std::int16_t>(pass.count);

  if (!randomOrder) {
    replaceDatabase(files);
  } else {
    std::vector<std::int16_t> order = drawRandomOrder(pass.count, state.randomSeed);
    questionBox.clear();
    drawBox(console, BoxStyle::Single, 23, 57, PromptBox::kTopRow, PromptBox::kBottomRow);
    console.locate(PromptBox::kTextRow, 27);
    console.write("Random Read/Write: #");
    writeReordered(files, pass, order,
                   [&](const std::string& oldLabel, const std::string& newLabel) {
                     console.locate(PromptBox::kTextRow, 47);
                     console.write(oldLabel + "|" + newLabel);
                   });
  }

  beep(console);
  state.record.messageCount = static_cast<std::int16_t>(pass.count);
  state.record.nextMessage = 1;
  state.settingChanged[kMessageCountSetting] = true;
  state.settingChanged[kNextMessageSetting] = true;
  return Next::MainScreen;
}

}  // namespace glim
