/*
 * Reads terminfo strings with tigetstr, which answers from curses' current terminal.
 * checkTerminalDescription loads a description for its own lookups and frees it again, so
 * describedKeyStrings needs a terminal to be set up anew before it runs. Both go through
 * appendCap, which adds nothing for a missing capability.
 */
#include "terminal_description.h"

#include <curses.h>
#include <unistd.h>

#include <stdexcept>

#include "keys.h"

// Last: <term.h> defines a macro for every capability name.
#include <term.h>

namespace glim {
namespace {}  // namespace

void appendCap(std::string& out, const char* name) {
  const char* cap = tigetstr(name);
  // tigetstr gives null for an absent capability and -1 for a name that is no string capability;
  // neither may be read as text.
  if (cap != nullptr && cap != reinterpret_cast<const char*>(-1)) out += cap;
}

std::string capOrEmpty(const char* name) {
  std::string out;
  appendCap(out, name);
  return out;
}

std::string unusableTerminalText(const std::string& term) {
  if (term.empty()) return "TERM is not set";
  return "cannot use the terminal type \"" + term + "\"";
}

std::string checkTerminalDescription(const std::string& term) {
  int error = 0;
  // Given an error pointer, setupterm returns on failure; with null it would print a message and
  // exit.
  if (term.empty() || setupterm(term.c_str(), STDOUT_FILENO, &error) != OK)
    throw std::runtime_error(unusableTerminalText(term));
  // A terminal whose description cannot place the cursor (dumb) cannot show a screen.
  bool addressable = !capOrEmpty("cup").empty();
  std::string reset = "\x18";  // CAN: cancels an escape sequence cut off by the signal
  appendCap(reset, "sgr0");
  appendCap(reset, "op");
  appendCap(reset, "cnorm");
  appendCap(reset, "rmcup");
  // The strings belong to the description, so they are copied before this frees it; freeing before
  // the throw covers both ways out.
  del_curterm(cur_term);
  if (!addressable)
    throw std::runtime_error(unusableTerminalText(term) + ": it cannot place the cursor");
  return reset;
}

std::vector<KeyString> describedKeyStrings() {
  static constexpr struct {
    const char* name;
    std::uint8_t scan;
  } kKeys[] = {
      {"kf1", keys::kScanF1},       {"kf2", keys::kScanF1 + 1},   {"kf3", keys::kScanF1 + 2},
      {"kf4", keys::kScanF1 + 3},   {"kf5", keys::kScanF1 + 4},   {"kf6", keys::kScanF1 + 5},
      {"kf7", keys::kScanF1 + 6},   {"kf8", keys::kScanF1 + 7},   {"kf9", keys::kScanF1 + 8},
      {"kf10", keys::kScanF1 + 9},  {"kf11", keys::kScanF11},     {"kf12", keys::kScanF12},
      {"kcuu1", keys::kScanUp},     {"kcud1", keys::kScanDown},   {"kcub1", keys::kScanLeft},
      {"kcuf1", keys::kScanRight},  {"khome", keys::kScanHome},   {"kend", keys::kScanEnd},
      {"kich1", keys::kScanInsert}, {"kdch1", keys::kScanDelete}, {"kpp", keys::kScanPageUp},
      {"knp", keys::kScanPageDown},
  };
  std::vector<KeyString> out;
  // A key the description lacks is left out, so no entry has empty bytes.
  for (const auto& key : kKeys)
    if (std::string bytes = capOrEmpty(key.name); !bytes.empty())
      out.push_back({bytes, keys::extended(key.scan)});
  return out;
}

}  // namespace glim
