#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "config/config_record.h"

namespace glim {

// What the messages of a database hold that callers will not see as it was meant: UTF-8 text
// (shown as callers see it, with the way to mend it), body lines longer than the bulletin shows,
// and TABs. One line for each message and finding, naming the first body line that has it and
// counting the others; the lines as shown by the preview and the bulletin, so up to the first
// line that holds "@@". Reads the file once, in large blocks. A database that cannot be read
// gives none: the check lists that as a problem of its own. The lines hold no control byte.
// With `frame`, the settings that frame the bulletin, also each message whose bulletin is taller
// than a caller's screen, up to kListedTallMessages of them and then their number.
std::vector<std::string> messageWarnings(const std::filesystem::path& database,
                                         const ConfigRecord* frame = nullptr);

// How many messages too tall are named one by one.
inline constexpr int kListedTallMessages = 50;

}  // namespace glim
