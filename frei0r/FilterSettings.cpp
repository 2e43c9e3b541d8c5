// An instance's settings record from its parameters, its preset and its
// gradient, as the tool derives them: the defaults of a fresh preference
// store, the preset read over them, the gradient, then what the host set.
// No state of its own beyond each FilterInstance.
#include "frei0r/FilterSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "frei0r/FilterPreset.h"
#include "hostkit/ColourGradient.h"

namespace solvanefrei0r {

namespace {

// The gradient's stops as the tool's syntax has them: an editor's colour
// control gives one colour, "#RRGGBB", "#RRGGBBAA" or MLT's "0xRRGGBBAA",
// which lights in that one colour throughout.
std::string GradientStops(const std::string &text) {
  std::string stops = text;
  if (stops.size() == 10 && (stops.compare(0, 2, "0x") == 0 || stops.compare(0, 2, "0X") == 0))
    stops = "#" + stops.substr(2);
  if (stops.find(',') == std::string::npos) stops += "," + stops;
  return stops;
}

// An editor's colour control left at its white: the plug-in's own white
// light, which under preset first leaves the preset's ramp.
bool IsPlainWhite(const std::string &text) {
  std::string lower;
  for (char c : text)
    lower += char(std::tolower(static_cast<unsigned char>(c)));
  return lower == "#ffffff" || lower == "#ffffffff" || lower == "0xffffffff";
}

bool UsesGradient(const FilterInstance &instance) {
  return instance.HaveGradient && !(PresetFirst(instance) && IsPlainWhite(instance.GradientText));
}

// The stored text of a key, as the host kit's keyed files give it.
void CopyValue(const std::string &value, char *buffer, int32_t size) {
  const size_t length = std::min(value.size(), size_t(size > 0 ? size : 0));
  std::memcpy(buffer, value.data(), length);
  buffer[length] = '\0';
}

void ReadDefaults(void *, const char *, char *buffer, const char *defaultText, int32_t size) {
  CopyValue(defaultText, buffer, size);
}

void ReadFromPreset(void *context, const char *key, char *buffer, const char *defaultText,
                    int32_t size) {
  const hostkit::IniStore &store = *static_cast<const hostkit::IniStore *>(context);
  CopyValue(store.Get(SettingsSection, key, defaultText), buffer, size);
}

// The value a new instance shows for a tick or a box of the old fractions.
double DefaultShown(const ParameterInfo &info, const RenderSettings &defaults) {
  switch (info.Kind) {
  case ParameterKind::Flag: return (defaults.*info.IntegerField) != 0 ? 1.0 : 0.0;
  case ParameterKind::IntegerBox: return BoxFraction(info, defaults.*info.IntegerField);
  case ParameterKind::RealBox: return BoxFraction(info, defaults.*info.RealField);
  default: return 0.0;
  }
}

// The settings in pixels made for a frame of the reference width, scaled to
// this one and held to their boxes' ranges; a Sampling of 0 stays 0.
void ScaleToReferenceWidth(const FilterInstance &instance, RenderSettings &settings) {
  const double reference =
      instance.Explicit[ParamReferenceWidth] ? instance.Values[ParamReferenceWidth] : 0.0;
  if (!(reference >= 1.0)) return;
  const double scale = double(instance.Width) / reference;
  auto scaled = [scale](int32_t value, int32_t lowest, int32_t highest) {
    const double v = std::lround(double(value) * scale);
    return int32_t(v < lowest ? lowest : v > highest ? highest : v);
  };
  settings.Falloff = scaled(settings.Falloff, 1, 32768);
  settings.Shadow = scaled(settings.Shadow, 1, 100);
  if (settings.SampleSize > 0) settings.SampleSize = scaled(settings.SampleSize, 1, 10);
}

// The host's colour range: the gradient's entries, or white throughout.
void GradientEntry(void *context, int32_t index, int32_t channels[4]) {
  const auto *gradient = static_cast<const ColourRange *>(context);
  for (int32_t c = 0; c < 4; ++c)
    channels[c] = gradient != nullptr ? (*gradient)[size_t(index)][size_t(c)] : 255;
}

} // namespace

void LoadPreset(FilterInstance &instance) {
  instance.Preset = PresetState::None;
  if (instance.PresetPath.empty()) return;
  std::string reason;
  if (ReadPresetFile(instance.PresetPath, instance.PresetStore, reason)) {
    instance.Preset = PresetState::Good;
    return;
  }
  instance.Preset = PresetState::Bad;
  ShowFilterMessage("preset \"" + instance.PresetPath + "\" cannot be used (" + reason +
                    "): frames pass through unchanged");
}

bool PresetFirst(const FilterInstance &instance) {
  return instance.Explicit[ParamPresetFirst] && instance.Values[ParamPresetFirst] >= 0.5;
}

void TakeGradient(FilterInstance &instance) {
  if (instance.GradientText.empty()) {
    instance.HaveGradient = false;
    return;
  }
  std::vector<std::array<uint8_t, 4>> range;
  std::string error;
  if (!hostkit::ParseGradient(GradientStops(instance.GradientText), range, error) ||
      range.size() != 256) {
    // The option's name in the tool's message is this parameter here.
    const std::string prefix = "--gradient: ";
    if (error.compare(0, prefix.size(), prefix) == 0) error.erase(0, prefix.size());
    ShowFilterMessage("gradient \"" + instance.GradientText + "\" ignored: " + error);
    return;
  }
  for (size_t i = 0; i < 256; ++i)
    instance.Gradient[i] = range[i];
  instance.HaveGradient = true;
}

// As the tool does it: the panel opens on the defaults of a fresh preference
// store, File > Load reads the preset over them, Colors takes the gradient,
// and the boxes and ticks the host set are typed in last, all into the
// instance's own record.
void DeriveSettings(FilterInstance &instance) {
  const bool gradient = UsesGradient(instance);
  void *range = gradient ? &instance.Gradient : nullptr;
  RenderSettings settings{};
  ReadParameterKeysInto(settings, RgbaPositions, ReadDefaults, nullptr, GradientEntry, range);
  const RenderSettings defaults = settings;
  if (instance.Preset == PresetState::Good)
    ReadParameterKeysInto(settings, RgbaPositions, ReadFromPreset, &instance.PresetStore,
                          GradientEntry, range);
  if (gradient) FillRampFromRange(settings, RgbaPositions, GradientEntry, range);
  const bool presetFirst = PresetFirst(instance);
  for (int32_t i = 0; i < ParameterCount; ++i) {
    const ParameterInfo &info = Parameters[i];
    if (!instance.Explicit[i]) continue;
    const double d = instance.Values[i];
    // What a new instance shows for a box or a tick is its default; a host
    // that sets every parameter sends exactly that for the ones nobody gave.
    switch (info.Kind) {
    case ParameterKind::Flag:
      if (presetFirst && d == DefaultShown(info, defaults)) break;
      settings.*info.IntegerField = d >= 0.5 ? 1 : 0;
      break;
    case ParameterKind::IntegerBox:
      if (presetFirst && d == DefaultShown(info, defaults)) break;
      settings.*info.IntegerField = IntegerBoxValue(info, d);
      break;
    case ParameterKind::RealBox:
      if (presetFirst && d == DefaultShown(info, defaults)) break;
      settings.*info.RealField = RealBoxValue(info, d);
      break;
    default: break;
    }
  }
  // The boxes in their own units come last: they are what an editor shows.
  for (int32_t i = 0; i < ParameterCount; ++i) {
    const ParameterInfo &info = Parameters[i];
    const double d = instance.Values[i];
    if (!instance.Explicit[i] || d == 0.0) continue;
    if (info.Kind == ParameterKind::UnitInteger) {
      const int32_t value = UnitIntegerValue(info, d);
      if (!(presetFirst && value == defaults.*info.IntegerField))
        settings.*info.IntegerField = value;
    } else if (info.Kind == ParameterKind::UnitReal) {
      const double value = UnitRealValue(info, d);
      if (!(presetFirst && value == defaults.*info.RealField)) settings.*info.RealField = value;
    }
  }
  ScaleToReferenceWidth(instance, settings);
  settings.PositionSource = 0;
  instance.Derived = settings;
  instance.Stale = false;
}

double Reach(const FilterInstance &instance) {
  if (!instance.Explicit[ParamReach]) return 0.0;
  const double r = instance.Values[ParamReach];
  return r > 0.0 ? std::min(r, 100.0) : 0.0;
}

} // namespace solvanefrei0r
