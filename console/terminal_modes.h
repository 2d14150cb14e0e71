#pragma once

#include <termios.h>

#include <string_view>

namespace glim {

// The terminal marks pasted text (bracketed paste): asked for whenever the program has the
// screen, since a shell turns it off before it starts or continues a program.
inline constexpr std::string_view kBracketedPasteOn = "\x1b[?2004h";
inline constexpr std::string_view kBracketedPasteOff = "\x1b[?2004l";
// Writes one of them to standard output at once (after what stdio holds).
void sendTerminalMode(std::string_view mode);

// The terminal's line modes: as the program found them, and the raw modes it works in.
class TerminalModes {
 public:
  // Remembers the modes as they are now; throws std::runtime_error when standard input is no
  // terminal.
  void save();
  const termios& saved() const { return saved_; }
  // Raw bytes, no echo, no signals from keys, no flow control (Ctrl-S, Ctrl-Q and Ctrl-Y
  // arrive as keys), no CR/LF translation on input. Remembered for reapplyRaw.
  void enterRaw();
  // After a stop and continue the modes may differ.
  void reapplyRaw();
  // The modes as they were found; input not yet read is dropped.
  void restore();

 private:
  termios saved_{};
  termios raw_{};
};

}  // namespace glim
