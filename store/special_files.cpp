#include "store/special_files.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <system_error>

#include "base/run_time_error.h"
#include "config/recovery_record.h"
#include "files/presence.h"
#include "files/replace_file.h"
#include "files/temp_file.h"
#include "files/transaction.h"
#include "messages/undo_state.h"

namespace glim {
namespace {

// Where a name of the table stands for this installation; none where it cannot be told. A name
// with a number in it (GLIMCFG-n) stands for each file of that form there is.
using Finder = std::function<std::vector<std::filesystem::path>(const InstallationFiles&)>;
// What becomes of the file; empty when nothing does (a file of the installation itself).
using Fate = std::function<std::string(const std::filesystem::path&, const HalfDonePlan&)>;

struct SpecialName {
  SpecialKind kind;
  const char* what;
  Finder where;
  Fate fate;
};

// The fixed new file of a replacement of `target` (".<name>.new" where its links end).
Finder newFileOf(std::filesystem::path InstallationFiles::*target) {
  return [target](const InstallationFiles& files) -> std::vector<std::filesystem::path> {
    try {
      return {TempFile::fixedPathFor(followLinks(files.*target))};
    } catch (const RunTimeError&) {
      return {};
    }
  };
}

// The backup of `target` during a commit (".<name>.old.tmp" where its links end).
Finder backupOf(std::filesystem::path InstallationFiles::*target) {
  return [target](const InstallationFiles& files) -> std::vector<std::filesystem::path> {
    try {
      return {FileTransaction::backupPathFor(followLinks(files.*target))};
    } catch (const RunTimeError&) {
      return {};
    }
  };
}

// The undo backup in `slot`, beside the database where its links end (messages/undo_state.h).
Finder undoBackupOf(int slot) {
  return [slot](const InstallationFiles& files) -> std::vector<std::filesystem::path> {
    try {
      return {undoBackupPath(followLinks(files.databaseHostPath), slot)};
    } catch (const RunTimeError&) {
      return {};
    }
  };
}

std::string backupFate(const std::filesystem::path& path, const HalfDonePlan& plan) {
  if (std::find(plan.backups.begin(), plan.backups.end(), path) == plan.backups.end()) return "";
  return "the next run removes it";
}

std::string pairFate(const std::filesystem::path& path, const HalfDonePlan& plan) {
  if (plan.renamed && plan.renamed->first == path) {
    return "the next run puts it in place of " + plan.renamed->second.filename().string() +
           ", as the database holds the messages it counts";
  }
  if (std::find(plan.removed.begin(), plan.removed.end(), path) != plan.removed.end()) {
    return "the next run removes it, as the change did not reach the database";
  }
  return "";
}

Fate always(const char* fate) {
  return [fate](const std::filesystem::path&, const HalfDonePlan&) { return std::string(fate); };
}

// The one table of the installation's special names, by kind and fate, for --check. Programs that
// keep a file under a name of their own add it here, with its kind; the names themselves, and the
// name-clash rule that keeps a database or bulletin off them, are in messages/special_names.h.
const std::vector<SpecialName>& specialNames() {
  static const std::vector<SpecialName> names = {
      {SpecialKind::Leftover, "the new GLIMBER.CFG of a change that was killed",
       newFileOf(&InstallationFiles::configHostPath), pairFate},
      {SpecialKind::Leftover, "the new database of a change that was killed",
       newFileOf(&InstallationFiles::databaseHostPath), pairFate},
      {SpecialKind::Leftover, "the backup of GLIMBER.CFG of a change that was killed",
       backupOf(&InstallationFiles::configHostPath), backupFate},
      {SpecialKind::Leftover, "the backup of the database of a change that was killed",
       backupOf(&InstallationFiles::databaseHostPath), backupFate},
      {SpecialKind::Leftover, "the new colour bulletin of a run that was killed",
       newFileOf(&InstallationFiles::colourPath),
       always("the next run removes it and writes the bulletin anew")},
      {SpecialKind::Leftover, "the new mono bulletin of a run that was killed",
       newFileOf(&InstallationFiles::monoPath),
       always("the next run removes it and writes the bulletin anew")},
      {SpecialKind::Leftover, "the old colour bulletin of a run that could not put it back",
       backupOf(&InstallationFiles::colourPath),
       always("the next run writes over it, and removes it when it is done")},
      {SpecialKind::Leftover, "the old mono bulletin of a run that could not put it back",
       backupOf(&InstallationFiles::monoPath),
       always("the next run writes over it, and removes it when it is done")},
      {SpecialKind::KeptOnPurpose, "the undo record of the last change",
       [](const InstallationFiles& files) -> std::vector<std::filesystem::path> {
         try {
           return {undoRecordPath(installationHostDirectory(files.installDir, files.drives))};
         } catch (const RunTimeError&) {
           return {};
         }
       },
       always("glimber --undo puts back the state it names")},
      {SpecialKind::KeptOnPurpose, "an undo backup: the database before the last change",
       undoBackupOf(0), always("glimber --undo puts it back")},
      {SpecialKind::KeptOnPurpose, "an undo backup: the database before the last change",
       undoBackupOf(1), always("glimber --undo puts it back")},
      {SpecialKind::EditorsOwn, "the work file of a command 9 that was cut short",
       [](const InstallationFiles& files) { return std::vector{files.workFileHostPath}; },
       always("the next command 9 writes it anew")},
      {SpecialKind::EditorsOwn, "changes that glimcfg kept when it ended without saving",
       [](const InstallationFiles& files) -> std::vector<std::filesystem::path> {
         try {
           return recoveryFiles(installationHostDirectory(files.installDir, files.drives));
         } catch (const RunTimeError&) {
           return {};
         }
       },
       always("the next start of glimcfg offers them")},
  };
  return names;
}

}  // namespace

std::vector<SpecialFile> specialFiles(const InstallationFiles& files, const HalfDonePlan& plan) {
  std::vector<SpecialFile> found;
  for (const SpecialName& name : specialNames()) {
    for (const std::filesystem::path& path : name.where(files)) {
      if (!isPresentQuietly(path)) continue;
      std::string fate = name.fate(path, plan);
      if (fate.empty()) continue;
      found.push_back({name.kind, path, name.what, std::move(fate)});
    }
  }
  // An import's stages have names of their own, any number of them: the plan holds those whose
  // import was killed, and never a live one.
  for (const std::filesystem::path& stage : plan.stages) {
    if (isPresentQuietly(stage)) {
      found.push_back({SpecialKind::Leftover, stage, "the stage of an import that was killed",
                       "the next run removes it"});
    }
  }
  return found;
}

}  // namespace glim
