#pragma once

#include "config/config_record.h"

namespace glim {

// The record to save when GLIMBER.CFG may have changed on disk since it was read: every field
// the operator changed (it differs from `asRead`) takes the operator's value, every other field
// keeps the value the file holds now.
ConfigRecord mergeSettings(const ConfigRecord& asRead, const ConfigRecord& edited,
                           const ConfigRecord& onDisk);

}  // namespace glim
