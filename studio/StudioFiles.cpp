// File names for saving. No state.
#include "studio/StudioFiles.h"

#include <cstdio>
#include <filesystem>

namespace studio {

std::string SequenceFramePath(const std::string &folder, const std::string &input, int32_t frame) {
  std::filesystem::path name = std::filesystem::path(input).filename();
  if (name.empty()) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "frame%04d.png", int(frame));
    name = buffer;
  }
  return (std::filesystem::path(folder) / name).string();
}

std::vector<std::string> ExistingTargets(const std::vector<std::string> &paths) {
  std::vector<std::string> existing;
  std::error_code code;
  for (const std::string &path : paths)
    if (std::filesystem::exists(path, code)) existing.push_back(path);
  return existing;
}

} // namespace studio
