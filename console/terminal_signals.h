#pragma once

#include <termios.h>

#include <csignal>
#include <string_view>

namespace glim {

// The signals of the terminal back end. A fatal signal (TERM, INT, QUIT, SEGV, ...) puts the
// terminal back, once it is armed, and then ends the program as the signal asks. A hang-up, a
// resize and a continue are written to a wake descriptor for the input pump. SIGTSTP from
// outside is ignored: a stop there would leave the terminal raw (Ctrl-Z is a key; see
// stopUntilContinued).
class TerminalSignals {
 public:
  void install(int wakeFd);
  void remove();

 private:
  static constexpr std::size_t kCount = 12;
  struct sigaction oldActions_[kCount] = {};
};

// From now on a fatal signal restores `saved` and writes `resetBytes` (attributes, cursor,
// normal screen). Armed before the terminal leaves its modes, so that no signal finds it raw.
void armTerminalRestore(const termios& saved, std::string_view resetBytes);
void disarmTerminalRestore();

// What the wake signals said since the last look.
bool hangupSignalled();
bool repaintSignalled();  // resized or continued
void clearRepaintSignal();

// Stops the process group as the terminal's Ctrl-Z does; returns when continued.
void stopUntilContinued();

}  // namespace glim
