#pragma once

#include "store/glimber_io.h"

namespace glim {

// glimber --cat: the bulletin as the last run wrote it, on io.out in UTF-8 with LF line ends.
// With `colour` the colour file, its SGR sequences as they stand and every other byte as its
// glyph; without, the mono file. Returns the exit status: 1 with one line on io.err when there
// is no bulletin yet or it cannot be read.
int catBulletin(bool colour, GlimberIo& io);

}  // namespace glim
