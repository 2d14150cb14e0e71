#pragma once

#include <memory>

#include "backend.h"
#include "base/environment.h"

namespace glim {

// Both standard input and standard output are terminals.
bool onTerminal();

// The real terminal (ncursesw): CP437 glyphs, the 16 PC colours, PC keys, signals handled and
// the terminal restored on every way out. Throws std::runtime_error when the terminal cannot
// be used (standard input no terminal, an unknown TERM). TERM, ESCDELAY and the locale come
// from `env`.
std::unique_ptr<Backend> openTerminalBackend(const Environment& env);

// After a signal that asked the program to end, the input ends (InputClosed). Once the program
// has done what it does then and its back end is shut down, this makes it die of that signal,
// as it would have; a hang-up only ends the input, and so does nothing here.
void dieOfEndingSignal();

}  // namespace glim
