#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/glimber_io.h"

namespace glim {

// How the text that comes in through --add and --import is read: guessed from its bytes, as
// UTF-8, as CP437, or in another character set that the system's iconv knows (Named), which is
// made into UTF-8 first.
struct InputEncoding {
  enum Kind { Guess, Utf8, Cp437, Named };
  // InputEncoding::Utf8 stands for the encoding itself.
  InputEncoding(Kind k = Guess) : kind(k) {}  // NOLINT(google-explicit-constructor)
  bool operator==(Kind other) const { return kind == other; }
  bool operator==(const InputEncoding&) const = default;

  Kind kind;
  std::string charset;  // Named: iconv's name of it
};

// The encoding that --encoding=NAME names: utf-8 (utf8) and cp437 (ibm437, 437) in any letter
// case, or any other character set that iconv knows; none for a name it does not know.
std::optional<InputEncoding> inputEncodingNamed(const std::string& name);

// What --import takes beside its files.
struct ImportChoices {
  bool replace = false;
  InputEncoding encoding;
  // --sample=N: N of the messages, chosen at random, each equally likely, kept in file order.
  std::optional<int> sample;
  // --seed=S: the same choice every time, on every build.
  std::optional<std::uint64_t> seed;
  // --skip-refused: a refused message is left out (and named), the rest go in.
  bool skipRefused = false;
};

// The options that keep the database from the shell. Each returns the exit status as runGlimber
// does: 0 done, 1 a problem with the files (one line per problem on io.err, nothing changed).
int runInit(GlimberIo& io);
int runList(GlimberIo& io, bool colour);
// No file: the message is read from io.in (standard input when null).
int runAdd(const std::optional<std::string>& file, InputEncoding encoding, GlimberIo& io);
// A FILE "-" is standard input (io.in, or standard input when null).
int runImport(const std::vector<std::string>& files, const ImportChoices& choices, GlimberIo& io);
int runImport(const std::vector<std::string>& files, bool replace, InputEncoding encoding,
              GlimberIo& io);
int runExport(GlimberIo& io);
int runRemove(int number, GlimberIo& io);
// Message `number` in the operator's editor, then replaced by what it holds.
int runEdit(int number, GlimberIo& io);
// Swaps the database, messageCount and nextMessage with the state kept before the last change.
int runUndo(GlimberIo& io);

}  // namespace glim
