#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "messages/half_done_pair.h"
#include "store/installation_files.h"

namespace glim {

// The installation's special files that are there now, for --check: each name of the one list
// (messages/special_names.h, glimber(1) FILES) sorted by what it is for, with its fate.
enum class SpecialKind {
  Leftover,       // left by a program that was killed; the next run settles it
  KeptOnPurpose,  // kept by a program, to be used later
  EditorsOwn,     // glimcfg's own
};

// One special file that is there now: where, what it is, and what becomes of it.
struct SpecialFile {
  SpecialKind kind;
  std::filesystem::path path;
  std::string what;  // "the new GLIMBER.CFG of a change that was killed"
  std::string fate;  // "the next run removes it"
};

// The special files of the installation that exist, in the order of the one table of special
// names. `plan` is what settling the half-done pair would do (planHalfDonePair): it tells the
// fate of the pair's new files, and a new file that it would leave is a file of the
// installation that only looks like a leftover.
std::vector<SpecialFile> specialFiles(const InstallationFiles& files, const HalfDonePlan& plan);

}  // namespace glim
