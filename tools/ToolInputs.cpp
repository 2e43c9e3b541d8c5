// The tool's setting keys and their panel items, and the frames --frames
// chooses. No state beyond the constant key table.
#include "tools/ToolOptions.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace solvanetool {

const SettingItem SettingItems[14] = {
    {"FORCE", 4, ItemKind::IntegerBox, "Strength", "1 to 100 %", "20"},
    {"SHADOW", 5, ItemKind::IntegerBox, "Size", "1 to 100", "10"},
    {"SAMPLESIZE", 18, ItemKind::IntegerBox, "Sampling", "1 to 10", "0"},
    {"POSITIONSOURCE", 7, ItemKind::Popup, "Path", "0 Static, 1 Stroke", "0"},
    {"FALLOFF", 9, ItemKind::IntegerBox, "Falloff", "1 to 32768", "250"},
    {"DISTANCEFADE", 12, ItemKind::CheckBox, "Fade", "0 or 1", "0"},
    {"GLOW", 13, ItemKind::CheckBox, "Volumic Haze", "0 or 1", "0"},
    {"RAYS", 14, ItemKind::CheckBox, "Raytracing", "0 or 1", "0"},
    {"DARKEN", 11, ItemKind::CheckBox, "Shaded", "0 or 1", "0"},
    {"LIGHTEN", 10, ItemKind::CheckBox, "Lighted", "0 or 1", "0"},
    {"RENDERMODE", 6, ItemKind::Popup, "Quality", "0 Low, 1 High", "0"},
    {"MULTIPLIER", 15, ItemKind::RealBox, "Density", "0 to 100 %", "1"},
    {"FADEMULTIPLIER", 16, ItemKind::RealBox, "Mult.", "0.1 to 10 X", "1"},
    {"SHADEFORCE", 17, ItemKind::RealBox, "Power", "0.1 to 100 %", "1"},
};

const SettingItem *FindSettingItem(const std::string &key) {
  for (const SettingItem &setting : SettingItems)
    if (hostkit::SameIgnoringCase(key, setting.Key)) return &setting;
  return nullptr;
}

bool ChosenFrames(const ToolOptions &options, int32_t &first, int32_t &last, std::string &error) {
  const int32_t n = int32_t(options.Inputs.size());
  first = 0;
  last = n - 1;
  if (!options.Frames) return true;
  first = options.Frames->first;
  last = options.Frames->second;
  if (last < n) return true;
  error = "--frames " + std::to_string(first) + "-" + std::to_string(last) + ": the sequence has " +
          std::to_string(n) + " frame" + (n == 1 ? "" : "s") + ", 0 to " + std::to_string(n - 1);
  return false;
}

} // namespace solvanetool
