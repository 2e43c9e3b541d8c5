// The settings record, its keys read and written in the order of the
// settings' table, and the colour ramp's text form. Owns Settings,
// PresetDirectory and PresetFileName, all written on the host's thread only;
// each render job copies Settings.
#include "settings/RenderSettings.h"

#include <cmath>
#include <cstring>

#include "base/HostServices.h"
#include "base/TextFormat.h"
#include "settings/SettingsTable.h"

RenderSettings Settings;
char PresetDirectory[PresetDirectorySize];
char PresetFileName[PresetFileNameSize];

namespace {

// Room for the value texts: 255 characters for a parameter, 10239 for the
// ramp, each with its terminating zero.
constexpr int32_t ParameterTextSize = 255;
constexpr int32_t RampTextRoom = 10239;

// A value loaded for a box is held to the box's range, as the box holds what
// a user types: a stored or hand-made value beyond it (a falloff of 0, a
// density that is not a number) would otherwise light the image in ways no
// user could set. The key's default passes as it is, below the range or not
// (the sampling's 0), so that an empty store loads what it always did; a real
// that is not a number takes the default. Check boxes and popups take what
// they are given.
void HoldToBox(int32_t *value, const SettingEntry &key) {
  if (key.Kind != SettingKind::IntegerBox || *value == ParseDecimalInteger(key.Default)) return;
  const int32_t minimum = static_cast<int32_t>(key.Minimum);
  const int32_t maximum = static_cast<int32_t>(key.Maximum);
  if (*value < minimum) *value = minimum;
  if (*value > maximum) *value = maximum;
}

void HoldToBox(double *value, const SettingEntry &key) {
  if (key.Kind != SettingKind::RealBox) return;
  if (std::isnan(*value)) {
    ScanRealField(key.Default, value, nullptr);
    return;
  }
  if (*value < key.Minimum) *value = key.Minimum;
  if (*value > key.Maximum) *value = key.Maximum;
}

constexpr const char RampKey[] = "COLORS";

// Byte positions of red, green, blue and alpha, in the order the ramp text
// lists them.
void ChannelPositions(const FilterRecord *record, int32_t positions[4]) {
  positions[0] = record->RedIndex;
  positions[1] = record->GreenIndex;
  positions[2] = record->BlueIndex;
  positions[3] = record->AlphaIndex;
}

} // namespace

namespace {

// Entry index of the host's current colour range through "tv_rangegrab".
void HostRangeEntry(void *context, int32_t index, int32_t channels[4]) {
  char command[64];
  FormatText(command, sizeof command, "tv_rangegrab %d", index);
  char reply[HostReplySize];
  reply[0] = '\0';
  SendHostCommand(static_cast<FilterRecord *>(context), command, reply);
  // A reply that runs short of four numbers leaves the missing ones at 0:
  // no answer at all gives a transparent black entry, which adds no light.
  const char *cursor = reply;
  for (int32_t c = 0; c < 4; ++c)
    if (!ScanIntegerField(cursor, &channels[c], &cursor)) break;
}

} // namespace

void FillRampFromRange(RenderSettings &settings, const int32_t positions[4], RangeEntryReader range,
                       void *context) {
  for (int32_t i = 0; i < RampEntries; ++i) {
    int32_t channels[4] = {0, 0, 0, 0};
    range(context, i, channels);
    // 64-bit products: a reply's numbers may be as large as 32 bits allow.
    const int64_t alpha = channels[3];
    for (int32_t c = 0; c < 3; ++c)
      settings.ColourRamp[i][positions[c]] = static_cast<uint8_t>(channels[c] * alpha / 255);
    settings.ColourRamp[i][positions[3]] = static_cast<uint8_t>(alpha);
  }
}

void GrabHostRange(FilterRecord *record) {
  int32_t positions[4];
  ChannelPositions(record, positions);
  FillRampFromRange(Settings, positions, HostRangeEntry, record);
}

void ParseRampTextInto(RenderSettings &settings, const int32_t positions[4], const char *text) {
  for (int32_t i = 0; i < RampEntries; ++i) {
    for (int32_t c = 0; c < 4; ++c) {
      char group[4];
      std::memcpy(group, text + 12 * i + 3 * c, 3);
      group[3] = '\0';
      settings.ColourRamp[i][positions[c]] = static_cast<uint8_t>(ParseDecimalInteger(group));
    }
  }
}

void ParseRampText(const char *text, const FilterRecord *record) {
  int32_t positions[4];
  ChannelPositions(record, positions);
  ParseRampTextInto(Settings, positions, text);
}

void FormatRampText(const FilterRecord *record, char *out) {
  int32_t positions[4];
  ChannelPositions(record, positions);
  out[0] = '\0';
  for (int32_t i = 0; i < RampEntries; ++i) {
    const uint8_t *entry = Settings.ColourRamp[i];
    FormatText(out + 12 * i, static_cast<size_t>(RampTextLength - 12 * i + 1), "%03d%03d%03d%03d",
               entry[positions[0]], entry[positions[1]], entry[positions[2]], entry[positions[3]]);
  }
}

void StoreIntegerText(const char *text, int32_t *field) {
  *field = text != nullptr ? ParseDecimalInteger(text) : 0;
}

void StoreRealText(const char *text, double *field) {
  if (text != nullptr) ScanRealField(text, field, nullptr);
}

void ReadParameterKeysInto(RenderSettings &settings, const int32_t positions[4],
                           SettingsKeyReader reader, void *context, RangeEntryReader range,
                           void *rangeContext) {
  char value[ParameterTextSize + 1];
  for (const SettingEntry &key : SettingEntries) {
    value[0] = '\0';
    reader(context, key.Key, value, key.Default, ParameterTextSize);
    value[ParameterTextSize] = '\0';
    if (key.RealField != nullptr) {
      // A text that is not a real leaves the field as it was: nothing was
      // loaded into it, so nothing is held.
      if (ScanRealField(value, &(settings.*key.RealField), nullptr))
        HoldToBox(&(settings.*key.RealField), key);
    } else {
      StoreIntegerText(value, &(settings.*key.IntegerField));
      HoldToBox(&(settings.*key.IntegerField), key);
    }
  }

  char rampText[RampTextRoom + 1];
  rampText[0] = '\0';
  reader(context, RampKey, rampText, "", RampTextRoom);
  rampText[RampTextRoom] = '\0';
  if (std::strlen(rampText) == static_cast<size_t>(RampTextLength))
    ParseRampTextInto(settings, positions, rampText);
  else
    FillRampFromRange(settings, positions, range, rangeContext);
}

void ReadParameterKeys(FilterRecord *record, SettingsKeyReader reader, void *context) {
  int32_t positions[4];
  ChannelPositions(record, positions);
  ReadParameterKeysInto(Settings, positions, reader, context, HostRangeEntry, record);
}

void WriteParameterKeys(const FilterRecord *record, SettingsKeyWriter writer, void *context) {
  char value[ParameterTextSize + 1];
  for (const SettingEntry &key : SettingEntries) {
    if (key.RealField != nullptr)
      FormatText(value, sizeof value, "%lf", Settings.*key.RealField);
    else
      FormatText(value, sizeof value, "%d", Settings.*key.IntegerField);
    writer(context, key.Key, value);
  }
  char rampText[RampTextLength + 1];
  FormatRampText(record, rampText);
  writer(context, RampKey, rampText);
}
