// The recently opened images and sequences, kept in the studio's section of
// the preference store as RECENT1 (the latest) to RECENT8, each the frames'
// absolute paths joined by '|'. No state: the store is the caller's.
#pragma once

#include "hostkit/HostSession.h"

#include <string>
#include <vector>

namespace studio {

constexpr size_t RecentLimit = 8;

// The entries, latest first; paths that are gone are kept (the menu says so).
std::vector<std::vector<std::string>> ReadRecent(const hostkit::IniStore &store);
// These frames become the latest entry; the same frames further down go,
// and the oldest beyond the limit. Frames whose paths hold '|' or a line
// break cannot be kept in one value and are not remembered.
void AddRecent(hostkit::IniStore &store, const std::vector<std::string> &frames);
// A menu line: the file name, and "+N" for the further frames of a sequence.
std::string RecentLabel(const std::vector<std::string> &frames);

} // namespace studio
