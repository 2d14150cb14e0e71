#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/glimber_io.h"

namespace glim {

// How the text that comes in through --add and --import is read.
enum class InputEncoding { Guess, Utf8, Cp437 };

// The options that keep the database from the shell. Each returns the exit status as runGlimber
// does: 0 done, 1 a problem with the files (one line per problem on io.err, nothing changed).
int runInit(GlimberIo& io);
int runList(GlimberIo& io, bool colour);
// No file: the message is read from io.in (standard input when null).
int runAdd(const std::optional<std::string>& file, InputEncoding encoding, GlimberIo& io);
int runImport(const std::vector<std::string>& files, bool replace, InputEncoding encoding,
              GlimberIo& io);
int runExport(GlimberIo& io);
int runRemove(int number, GlimberIo& io);
// Message `number` in the operator's editor, then replaced by what it holds.
int runEdit(int number, GlimberIo& io);
// Swaps the database, messageCount and nextMessage with the state kept before the last change.
int runUndo(GlimberIo& io);

}  // namespace glim
