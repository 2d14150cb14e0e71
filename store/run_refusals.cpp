#include "store/run_refusals.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "base/host_errors.h"
#include "base/run_time_error.h"
#include "bulletin/message_scan.h"
#include "files/host_path.h"
#include "files/replace_file.h"
#include "files/same_file.h"
#include "messages/half_done_pair.h"
#include "messages/message_format.h"
#include "messages/special_names.h"

namespace glim {
namespace {

struct LabelledFile {
  std::string label;  // "the colour bulletin /srv/bbs/BLT.ANS"
  const ResolvedFile* file;
  const char* fix;  // the glimcfg command that renames it; null: none
  bool replaced;    // written through a temporary file beside it
};

std::vector<LabelledFile> labelledFiles(const InstallationFiles& files,
                                        const ResolvedInstallation& resolved) {
  return {
      {"the colour bulletin " + files.colourPath.string(), &resolved.colour, "command 1", true},
      {"the mono bulletin " + files.monoPath.string(), &resolved.mono, "command 2", true},
      {"the database " + files.databaseHostPath.string(), &resolved.database, "command 4", true},
      {"GLIMBER.CFG " + files.configHostPath.string(), &resolved.config, nullptr, true},
      {"the work file " + files.workFileHostPath.string(), &resolved.workFile, nullptr, false},
  };
}

// Whether two names are one file, and whether `a` is the temporary file of `b`. A name whose
// links loop is neither here: bulletinProblems reports it.
bool sameFile(const LabelledFile& a, const LabelledFile& b) { return isSameFile(*a.file, *b.file); }

bool tempFileOf(const LabelledFile& a, const LabelledFile& b) {
  return b.replaced && isTempFileOf(*a.file, *b.file);
}

// Whether the file lies in the installation directory `installHost`, where the special names are
// kept. A name in it as mapped needs no look at the disk.
bool inInstallationDirectory(const LabelledFile& file, const std::filesystem::path& installHost) {
  std::filesystem::path directory = file.file->named.parent_path();
  if (directory.empty()) directory = ".";
  if (directory.lexically_normal() == installHost.lexically_normal()) return true;
  try {
    return isSameFile(directory, installHost);
  } catch (const RunTimeError&) {
    return false;
  }
}

std::string withFix(std::string problem, const LabelledFile& file) {
  if (file.fix != nullptr) {
    problem += std::string(": give it another name with ") + file.fix + " of glimcfg";
  }
  return problem;
}

const std::string kCountFix = std::string(": ") + kCountAdvice;

bool writable(const std::filesystem::path& path) { return ::access(path.c_str(), W_OK) == 0; }

// The errno of asking to write in `path`; 0 when the process may.
int writeAccess(const std::filesystem::path& path) { return writable(path) ? 0 : errno; }

// The file that GLIMBER.CFG's links end at; as named when it is not there. `freed`: in its
// directory freed of links too, for the words of a report.
std::filesystem::path configTarget(const InstallationFiles& files,
                                   const ResolvedInstallation& resolved, bool freed) {
  if (!resolved.config.exists()) return files.configHostPath;
  return freed ? resolvedName(resolved.config) : resolved.config.target;
}

std::filesystem::path directoryOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// The rights an existing bulletin lacks: to be replaced, and to be read.
void addRightsProblems(const ResolvedFile& file, std::vector<std::string>& problems) {
  const std::filesystem::path& bulletin = file.named;
  const std::filesystem::path& target = file.target;
  // As the replacement refuses it: no write bit at all is read-only, whoever runs the program.
  const bool readOnly = isReadOnlyMode(file.status.st_mode);
  // Read and written as it is, in one look; else each right on its own, for its words.
  const bool bothRights = !readOnly && ::access(target.c_str(), R_OK | W_OK) == 0;
  if (bothRights) return;
  if (readOnly) {
    problems.push_back("the bulletin " + bulletin.string() + " cannot be replaced (read-only)");
  } else if (!writable(target)) {
    const int code = runTimeCodeOf(errno, target);
    problems.push_back("the bulletin " + bulletin.string() +
                       " cannot be replaced: " + describeError(code));
  }
  if (::access(target.c_str(), R_OK) != 0) {
    const int code = runTimeCodeOf(errno, target);
    problems.push_back("the bulletin " + bulletin.string() +
                       " cannot be read: " + describeError(code));
  }
}

}  // namespace

std::string installationDirectoryProblem(const std::string& installDir, const RunTimeError& error) {
  const auto* unmapped = dynamic_cast<const UnmappedDrive*>(&error);
  return "cannot open the installation directory " + (installDir.empty() ? "." : installDir) +
         ": " + (unmapped != nullptr ? unmapped->description() : describeError(error.code())) +
         "; check GLM";
}

std::vector<std::string> messageCountProblems(const ConfigRecord& record) {
  if (record.messageCount >= 1) return {};
  return {std::string("GLIMBER.CFG counts no messages") + kCountFix};
}

std::string unreadableDatabase(const InstallationFiles& files, int code) {
  return "the database " + files.databaseHostPath.string() +
         " cannot be read: " + describeError(code);
}

std::vector<std::string> databaseProblems(const InstallationFiles& files,
                                          const ConfigRecord& record) {
  const std::string database = "the database " + files.databaseHostPath.string();
  int separators = 0;
  int firstOutOfOrder = 0;
  try {
    forEachDatabaseLine(
        files.databaseHostPath,
        [&](std::string_view line) {
          if (!isSeparatorLine(line)) return true;
          ++separators;
          if (firstOutOfOrder == 0 && (line.size() != 5 || separatorNumber(line) != separators)) {
            firstOutOfOrder = separators;
          }
          return true;
        },
        true);
  } catch (const RunTimeError& error) {
    return {unreadableDatabase(files, error.code())};
  }
  if (separators == 0) return {database + " holds no messages" + kCountFix};
  std::vector<std::string> problems;
  if (firstOutOfOrder != 0) {
    problems.push_back("separator " + std::to_string(firstOutOfOrder) +
                       " of the database is not @@" + formatMessageNumber(firstOutOfOrder) +
                       ": run command 9 of glimcfg");
  }
  if (record.messageCount != separators) {
    problems.push_back(database + " holds " + messagesText(separators) + ", GLIMBER.CFG counts " +
                       std::to_string(record.messageCount) + kCountFix);
  }
  return problems;
}

std::vector<std::string> blankLineProblems(const ConfigRecord& record) {
  std::vector<std::string> problems;
  for (const auto& [label, value] : {std::pair{"leading", record.leadingBlankLines},
                                     std::pair{"trailing", record.trailingBlankLines}}) {
    if (value < 0 || value > 6) {
      problems.push_back(std::string("the ") + label + " blank lines " + std::to_string(value) +
                         " are outside 0-6: set them with command 7 of glimcfg");
    }
  }
  return problems;
}

ResolvedInstallation resolveInstallation(const InstallationFiles& files) {
  std::vector<ResolvedFile> all = resolveFiles(
      {files.colourPath, files.monoPath, files.databaseHostPath, files.configHostPath,
       files.workFileHostPath},
      {files.colourLook, files.monoLook, files.databaseLook, files.configLook, files.workFileLook});
  ResolvedInstallation resolved;
  resolved.colour = std::move(all[0]);
  resolved.mono = std::move(all[1]);
  resolved.database = std::move(all[2]);
  resolved.config = std::move(all[3]);
  resolved.workFile = std::move(all[4]);
  try {
    resolved.destination = destinationDirectory(files);
    resolved.destinationAccess = writeAccess(*resolved.destination);
  } catch (const GlimberFailure&) {
  }
  resolved.configDirectory = directoryOf(configTarget(files, resolved, false));
  resolved.configDirectoryAccess = writeAccess(resolved.configDirectory);
  return resolved;
}

std::vector<std::string> nameClashes(const InstallationFiles& files) {
  return nameClashes(files, resolveInstallation(files));
}

std::vector<std::string> nameClashes(const InstallationFiles& files,
                                     const ResolvedInstallation& resolved) {
  std::vector<std::string> problems;
  const std::vector<LabelledFile> all = labelledFiles(files, resolved);
  // The first of a pair is the one with a name to change: bulletins, then the database.
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      if (sameFile(all[i], all[j])) {
        problems.push_back(withFix(all[i].label + " is the same file as " + all[j].label, all[i]));
      }
    }
  }
  for (const LabelledFile& file : all) {
    for (const LabelledFile& target : all) {
      if (&file != &target && tempFileOf(file, target)) {
        problems.push_back(withFix(file.label + " is the temporary file of " + target.label, file));
      }
    }
  }
  // A file in the installation directory under one of the names the programs keep there for
  // their own use (the undo record and backups, glimcfg's recovery files, an import's stage)
  // would be overwritten or removed by them.
  const std::string database = files.databaseHostPath.filename().string();
  // GLIMBER.CFG lies in the installation directory: the directory of its mapped name is the one
  // that installationHostDirectory maps.
  const std::filesystem::path installHost = files.configHostPath.has_parent_path()
                                                ? files.configHostPath.parent_path()
                                                : std::filesystem::path(".");
  for (const LabelledFile& file : all) {
    if (!file.fix || !inInstallationDirectory(file, installHost)) continue;
    const SpecialName* special = specialNameOf(file.file->named.filename().string(), database);
    if (special == nullptr || !special->kept || file.file->named == files.workFileHostPath)
      continue;
    if (std::string(special->pattern) == kWorkFileName) continue;  // the work file: above
    problems.push_back(withFix(
        file.label + " has the name of " + special->what + " (" + special->pattern + ")", file));
  }
  return problems;
}

std::vector<std::string> bulletinProblems(const InstallationFiles& files) {
  return bulletinProblems(files, resolveInstallation(files));
}

std::vector<std::string> bulletinProblems(const InstallationFiles&,
                                          const ResolvedInstallation& resolved) {
  std::vector<std::string> problems;
  for (const ResolvedFile* file : {&resolved.colour, &resolved.mono}) {
    const std::filesystem::path& bulletin = file->named;
    if (file->linkCode != 0) {
      problems.push_back("the links of the bulletin " + bulletin.string() +
                         " do not end at a file: " + describeError(file->linkCode));
      continue;
    }
    const std::filesystem::path& target = file->target;
    // The replacement is made as ".<name>.new" beside the file: a name the host takes, too.
    if (target.filename().string().size() + 5 > NAME_MAX) {
      problems.push_back("the bulletin " + bulletin.string() + " cannot be replaced: its name is " +
                         "too long, " + describeError(runTimeCodeOf(ENAMETOOLONG, target)));
      continue;
    }
    if (file->statErrno != 0 && file->statErrno != ENOENT) {
      problems.push_back("the bulletin " + bulletin.string() + " cannot be replaced: " +
                         describeError(runTimeCodeOf(file->statErrno, target)));
      continue;
    }
    if (file->statErrno == 0) {
      if (!S_ISREG(file->status.st_mode))
        problems.push_back("the bulletin " + target.string() + " is not a file");
      continue;
    }
    // Not there yet: the new file is made in the directory the links end in.
    std::filesystem::path directory = target.parent_path();
    if (directory.empty()) directory = ".";
    struct stat dir {};
    if (target != bulletin && (::stat(directory.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))) {
      problems.push_back("the bulletin " + bulletin.string() + " is a link to " + target.string() +
                         ", in a directory that does not exist");
    }
  }
  return problems;
}

std::vector<std::string> replacementProblems(const InstallationFiles& files) {
  return replacementProblems(files, resolveInstallation(files));
}

std::vector<std::string> replacementProblems(const InstallationFiles&,
                                             const ResolvedInstallation& resolved) {
  std::vector<std::string> problems;
  if (!resolved.destination) return problems;
  const std::filesystem::path& destination = *resolved.destination;
  bool destinationListed = false;
  for (const ResolvedFile* file : {&resolved.colour, &resolved.mono}) {
    if (file->linkCode != 0) continue;  // bulletinProblems lists it
    const std::filesystem::path& bulletin = file->named;
    const std::filesystem::path& target = file->target;
    if (file->statErrno == 0 && S_ISREG(file->status.st_mode)) addRightsProblems(*file, problems);
    // The new file is made beside the file the links end at.
    if (target == bulletin) {
      if (!destinationListed && resolved.destinationAccess != 0) {
        problems.push_back("the destination " + destination.string() + " is not writable");
        destinationListed = true;
      }
      continue;
    }
    const std::filesystem::path where = target.parent_path();
    struct stat st {};
    if (!where.empty() && ::stat(where.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        !writable(where)) {
      problems.push_back("the bulletin " + bulletin.string() + " is a link into " + where.string() +
                         ", which is not writable");
    }
  }
  return problems;
}

std::vector<std::string> configurationSaveProblems(const InstallationFiles& files) {
  return configurationSaveProblems(files, resolveInstallation(files));
}

std::vector<std::string> configurationSaveProblems(const InstallationFiles& files,
                                                   const ResolvedInstallation& resolved) {
  std::vector<std::string> problems;
  const ResolvedFile& file = resolved.config;
  // No write bit at all is a read-only file, which both programs refuse, whoever runs them.
  if (file.exists() && (isReadOnlyMode(file.status.st_mode) || !writable(file.target))) {
    problems.push_back(configTarget(files, resolved, true).string() +
                       " is read-only: the next message cannot be saved");
  }
  if (resolved.configDirectoryAccess != 0) {
    problems.push_back("the installation directory " +
                       directoryOf(configTarget(files, resolved, true)).string() +
                       " is not writable: the next message cannot be saved");
  }
  return problems;
}

std::string messagesText(int count) {
  return std::to_string(count) + (count == 1 ? " message" : " messages");
}

}  // namespace glim
