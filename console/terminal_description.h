#pragma once

#include <string>
#include <vector>

#include "key_decoder.h"

namespace glim {

// Reads the description of the terminal type `term` (TERM; empty when unset) and checks that it
// can show a screen. Throws std::runtime_error when TERM is not set, unknown, or cannot place
// the cursor (dumb).
// Returns the bytes that put the terminal back from anything the back end may have sent:
// attributes, colours, cursor and the normal screen, for the signal handlers.
std::string checkTerminalDescription(const std::string& term);

// A capability of the current description, or the empty text.
std::string capOrEmpty(const char* name);
void appendCap(std::string& out, const char* name);

// The key strings of the current description for the keys the programs know.
std::vector<KeyString> describedKeyStrings();

// The reason newterm gave up on the terminal type `term`.
std::string unusableTerminalText(const std::string& term);

}  // namespace glim
