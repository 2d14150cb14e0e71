#include "config/config_merge.h"

namespace glim {

ConfigRecord mergeSettings(const ConfigRecord& asRead, const ConfigRecord& edited,
                           const ConfigRecord& onDisk) {
  ConfigRecord merged = onDisk;
  auto take = [&](auto ConfigRecord::*field) {
    if (edited.*field != asRead.*field) merged.*field = edited.*field;
  };
  take(&ConfigRecord::colorOutputFile);
  take(&ConfigRecord::monoOutputFile);
  take(&ConfigRecord::destinationPath);
  take(&ConfigRecord::databaseFile);
  take(&ConfigRecord::prefaceText);
  take(&ConfigRecord::displayOptions);
  take(&ConfigRecord::leadingBlankLines);
  take(&ConfigRecord::trailingBlankLines);
  take(&ConfigRecord::retrievalMode);
  take(&ConfigRecord::messageCount);
  take(&ConfigRecord::nextMessage);
  return merged;
}

}  // namespace glim
