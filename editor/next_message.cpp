#include "editor/next_message.h"

#include <string>

#include "base/pc_colors.h"
#include "editor/line_input.h"

namespace glim {
namespace {

// The decimal value of an entry: an optional minus sign and digits (the preset may carry a
// hand-edited negative number). Anything else, the empty entry included, is 0.
long entryValue(const std::string& entry) {
  std::size_t i = 0;
  const bool negative = !entry.empty() && entry[0] == '-';
  if (negative) i = 1;
  long value = 0;
  for (; i < entry.size(); ++i) {
    if (entry[i] < '0' || entry[i] > '9') return 0;
    value = value * 10 + (entry[i] - '0');
    if (value > 100000) break;  // far beyond any accepted number
  }
  return negative ? -value : value;
}

}  // namespace

Next nextMessageCommand(EditorState& state) {
  Console& console = state.console;
  ConfigRecord& record = state.record;
  for (;;) {
    const PromptBox box = openPromptBox(console, 20);
    console.setColor(pc::kLightGray, pc::kBlack);
    console.locate(PromptBox::kTextRow, 24);
    console.write("Enter Next GLIMBER # (1-" + std::to_string(record.messageCount) + "): ");
    LineInputOptions options;
    options.preset = std::to_string(record.nextMessage);
    options.digitsOnly = true;
    options.maxLength = 3;
    const long value = entryValue(lineInput(state, options));
    if (value < 1 || value > record.messageCount) {
      box.clear();
      continue;
    }
    if (value != record.nextMessage) {
      record.nextMessage = static_cast<std::int16_t>(value);
      state.settingChanged[kNextMessageSetting] = true;
    }
    return Next::MainScreen;
  }
}

}  // namespace glim
