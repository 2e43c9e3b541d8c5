// File names for saving, and the stroke file. No state.
#include "studio/StudioFiles.h"

#include <charconv>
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

bool WriteStrokeFile(const std::string &path, const std::vector<hostkit::StrokePoint> &points,
                     std::string &error) {
  std::string text;
  for (const hostkit::StrokePoint &point : points) {
    char line[64];
    char *end = std::to_chars(line, line + 30, point.X).ptr;
    *end++ = ' ';
    end = std::to_chars(end, line + 62, point.Y).ptr;
    *end++ = '\n';
    text.append(line, end);
  }
  const std::string temporary = path + ".tmp";
  FILE *file = std::fopen(temporary.c_str(), "wb");
  bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file != nullptr && std::fclose(file) != 0) written = false;
  std::error_code code;
  if (written) std::filesystem::rename(temporary, path, code);
  if (!written || code) {
    std::filesystem::remove(temporary, code);
    error = "Cannot write the stroke to " + path;
    return false;
  }
  return true;
}

} // namespace studio
