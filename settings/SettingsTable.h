// The one table of the fourteen stored settings: for each, its preference
// and preset key, the settings field, the panel item bound to it with its
// label and help, what the panel offers (range, step, shown form, unit),
// the text form of that, and the default text. The settings record reads and
// writes its keys from it, the panel lays its boxes out from it, and the
// hosts (the tool's --set, the frei0r parameters) and the tests take ranges
// and defaults from it. No state: a constant table.
#pragma once

#include <cstdint>

#include "settings/PanelItems.h"
#include "settings/RenderSettings.h"

// How a setting is typed into the panel.
enum class SettingKind { IntegerBox, RealBox, CheckBox, Popup };

struct SettingEntry {
  const char *Key; // in the preference section and in preset files
  int32_t Item;    // its panel item (a PanelItem)
  SettingKind Kind;
  int32_t RenderSettings::*IntegerField; // every kind but RealBox
  double RenderSettings::*RealField;     // RealBox
  int32_t LabelMessage, HelpMessage;     // catalogue numbers of the item's texts
  const char *Label;                     // the English label
  // What the panel offers: a box's range and step, 0 … 1 for a check box or
  // a popup of two entries; a box's shown form and unit.
  double Minimum, Maximum, Step;
  const char *Format, *Unit;
  const char *Values;  // the same in words: "1 to 100 %", "0 Low, 1 High"
  const char *Default; // the default text of the key
};

// In the order presets and preferences keep them: the integer keys, then
// the real keys.
// clang-format off
inline constexpr SettingEntry SettingEntries[] = {
  {"FORCE", ItemStrength, SettingKind::IntegerBox, &RenderSettings::Force, nullptr,
   34, 35, "Strength", 1, 100, 1, "%d", "%", "1 to 100 %", "20"},
  {"SHADOW", ItemSize, SettingKind::IntegerBox, &RenderSettings::Shadow, nullptr,
   55, 56, "Size", 1, 100, 1, "%d", "", "1 to 100", "10"},
  {"SAMPLESIZE", ItemSampling, SettingKind::IntegerBox, &RenderSettings::SampleSize, nullptr,
   45, 46, "Sampling", 1, 10, 1, "%d", "", "1 to 10", "0"},
  {"POSITIONSOURCE", ItemPath, SettingKind::Popup, &RenderSettings::PositionSource, nullptr,
   28, 29, "Path", 0, 1, 1, "", "", "0 Static, 1 Stroke", "0"},
  {"FALLOFF", ItemFalloff, SettingKind::IntegerBox, &RenderSettings::Falloff, nullptr,
   36, 37, "Falloff", 1, 32768, 1, "%d", "", "1 to 32768", "250"},
  {"DISTANCEFADE", ItemFade, SettingKind::CheckBox, &RenderSettings::DistanceFade, nullptr,
   57, 58, "Fade", 0, 1, 1, "", "", "0 or 1", "0"},
  {"GLOW", ItemHaze, SettingKind::CheckBox, &RenderSettings::Glow, nullptr,
   61, 62, "Volumic Haze", 0, 1, 1, "", "", "0 or 1", "0"},
  {"RAYS", ItemRaytracing, SettingKind::CheckBox, &RenderSettings::Rays, nullptr,
   47, 48, "Raytracing", 0, 1, 1, "", "", "0 or 1", "0"},
  {"DARKEN", ItemShaded, SettingKind::CheckBox, &RenderSettings::Darken, nullptr,
   51, 52, "Shaded", 0, 1, 1, "", "", "0 or 1", "0"},
  {"LIGHTEN", ItemLighted, SettingKind::CheckBox, &RenderSettings::Lighten, nullptr,
   49, 50, "Lighted", 0, 1, 1, "", "", "0 or 1", "0"},
  {"RENDERMODE", ItemQuality, SettingKind::Popup, &RenderSettings::RenderMode, nullptr,
   40, 41, "Quality", 0, 1, 1, "", "", "0 Low, 1 High", "0"},
  {"MULTIPLIER", ItemDensity, SettingKind::RealBox, nullptr, &RenderSettings::Multiplier,
   63, 64, "Density", 0.0, 100.0, 1.0, "%.0lf", "%", "0 to 100 %", "1"},
  {"FADEMULTIPLIER", ItemMultiplier, SettingKind::RealBox, nullptr, &RenderSettings::FadeMultiplier,
   59, 60, "Mult.", 0.1, 10.0, 0.1, "%.1lf", "X", "0.1 to 10 X", "1"},
  {"SHADEFORCE", ItemPower, SettingKind::RealBox, nullptr, &RenderSettings::ShadeForce,
   53, 54, "Power", 0.1, 100.0, 1.0, "%.0lf", "%", "0.1 to 100 %", "1"},
};
// clang-format on

// The light's X and Y boxes, whose values are not stored.
struct LightBoxRange {
  double Minimum, Maximum;
};
inline constexpr LightBoxRange LightPositionRange{-32768.0, 32767.0};

inline constexpr int32_t SettingCount = sizeof SettingEntries / sizeof SettingEntries[0];

// The entry bound to a panel item; null for an item no setting is typed
// into (asked in a constant expression, that fails to compile).
constexpr const SettingEntry *SettingOfItem(int32_t item) {
  for (const SettingEntry &entry : SettingEntries)
    if (entry.Item == item) return &entry;
  return nullptr;
}
