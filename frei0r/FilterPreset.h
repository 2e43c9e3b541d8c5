// Reading a .light preset file for the filter. No state.
#pragma once

#include <string>

#include "hostkit/HostSession.h"

namespace solvanefrei0r {

// Reads the whole file into the store; false, the store empty, with the
// reason when it cannot be read, is not a regular file, is over 1 MiB, or
// holds no KEY=value line in a [Solvane] section. Other lines are skipped.
bool ReadPresetFile(const std::string &path, hostkit::IniStore &store, std::string &reason);

} // namespace solvanefrei0r
