// The settings' table. No state beyond the constant table.
#include "hostkit/SettingItems.h"

#include "hostkit/HostText.h"

namespace hostkit {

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

} // namespace hostkit
