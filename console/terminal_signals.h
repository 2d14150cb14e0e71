#pragma once

#include <termios.h>

#include <csignal>
#include <string_view>
#include <utility>
#include <vector>

namespace glim {

// The signals of the terminal back end.
// - A crash (SEGV, BUS, ILL, FPE, ABRT) puts the terminal back, once it is armed, and ends the
//   program as the signal asks.
// - Every other signal that ends a program (HUP, TERM, INT, QUIT, USR1, PIPE, ALRM, the real-time
//   ones, ...) and that was not ignored when the program started is only noted and written to a
//   wake descriptor: the input pump ends the input, so that the program ends the way it does on
//   a hang-up, keeping what it must, and then dies of the signal (endingSignal). The same signal
//   again before that puts the terminal back and ends the program at once.
// - A resize and a continue are written to the wake descriptor too.
// - SIGTSTP from outside is ignored: a stop there would leave the terminal raw (Ctrl-Z is a key;
//   see stopUntilContinued).
class TerminalSignals {
 public:
  void install(int wakeFd);
  void remove();

 private:
  std::vector<std::pair<int, struct sigaction>> oldActions_;
};

// From now on a fatal signal restores `saved` and writes `resetBytes` (attributes, cursor,
// normal screen). Armed before the terminal leaves its modes, so that no signal finds it raw.
void armTerminalRestore(const termios& saved, std::string_view resetBytes);
void disarmTerminalRestore();

// The signal that asked the program to end, or 0.
int endingSignal();
bool repaintSignalled();  // resized or continued
void clearRepaintSignal();

// Stops the process group as the terminal's Ctrl-Z does; returns when continued.
void stopUntilContinued();

}  // namespace glim
