/*
 * Switches standard input between the modes that save found and the raw ones that enterRaw builds
 * from the current modes. save must come before restore, and enterRaw before reapplyRaw, since
 * each writes back a stored copy.
 */
#include "terminal_modes.h"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace glim {

void sendTerminalMode(std::string_view mode) {
  std::fflush(stdout);
  std::size_t done = 0;
  while (done < mode.size()) {
    // write may take only part of the bytes, so the next turn resumes at done.
    ssize_t n = ::write(STDOUT_FILENO, mode.data() + done, mode.size() - done);
    if (n <= 0) break;  // a terminal that is gone takes no mode
    done += static_cast<std::size_t>(n);
  }
}

void TerminalModes::save() {
  if (tcgetattr(STDIN_FILENO, &saved_) != 0)
    throw std::runtime_error("standard input is not a terminal");
}

void TerminalModes::enterRaw() {
  tcgetattr(STDIN_FILENO, &raw_);
  raw_.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP |
                                         BRKINT | PARMRK | INPCK);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  // A read waits for one byte, then returns without a timer.
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
#ifdef VDSUSP
  raw_.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  tcsetattr(STDIN_FILENO, TCSANOW, &raw_);
}

void TerminalModes::reapplyRaw() { tcsetattr(STDIN_FILENO, TCSANOW, &raw_); }

void TerminalModes::restore() { tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_); }

}  // namespace glim
