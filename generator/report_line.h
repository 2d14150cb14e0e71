#pragma once

#include <string>

namespace glim {

// A text for a one-line report that sends no control to the terminal: C0 bytes, DEL and the
// UTF-8 form of a C1 control (C2 80 to C2 9F) show as "?".
std::string printableReport(std::string text);

}  // namespace glim
