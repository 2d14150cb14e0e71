#pragma once

#include <string>
#include <vector>

#include "config/config_record.h"
#include "generator/glimber_files.h"

namespace glim {

// What the run refuses and --check lists alike, in the same words: one line each, the fix
// named where there is one.

// Blank lines outside 0-6 (a hand-edited file).
std::vector<std::string> blankLineProblems(const ConfigRecord& record);

// Two files of the installation that are one file (after links, the drive mapping and letter
// case), or one that is another's temporary file: GLIMBER.CFG, the database, TEMP.DAT and the
// two bulletins. Each names the glimcfg command that renames the first of the pair.
std::vector<std::string> nameClashes(const GlimberFiles& files);

// A bulletin that cannot be replaced where its links end: a loop of links, a link into a
// directory that does not exist, something other than a file.
std::vector<std::string> bulletinProblems(const GlimberFiles& files);

// "holds 1 message", "holds 3 messages".
std::string messagesText(int count);

}  // namespace glim
