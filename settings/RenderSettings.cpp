// The settings record, its preference keys and default texts, and the colour
// ramp's text form. Owns Settings, PresetDirectory and PresetFileName, all
// written on the host's thread only; each render band copies Settings.
#include "settings/RenderSettings.h"

#include <cstring>

#include "base/HostServices.h"
#include "base/TextFormat.h"

RenderSettings Settings;
char PresetDirectory[PresetDirectorySize];
char PresetFileName[PresetFileNameSize];

namespace {

// Room for the value texts: 255 characters for a parameter, 10239 for the
// ramp, each with its terminating zero.
constexpr int32_t ParameterTextSize = 255;
constexpr int32_t RampTextRoom = 10239;

struct IntegerKey {
  const char *Key;
  int32_t RenderSettings::*Field;
  const char *Default;
};

struct RealKey {
  const char *Key;
  double RenderSettings::*Field;
  const char *Default;
};

// The order in which presets and preferences keep the parameters.
constexpr IntegerKey IntegerKeys[] = {
    {"FORCE", &RenderSettings::Force, "20"},
    {"SHADOW", &RenderSettings::Shadow, "10"},
    {"SAMPLESIZE", &RenderSettings::SampleSize, "0"},
    {"POSITIONSOURCE", &RenderSettings::PositionSource, "0"},
    {"FALLOFF", &RenderSettings::Falloff, "250"},
    {"DISTANCEFADE", &RenderSettings::DistanceFade, "0"},
    {"GLOW", &RenderSettings::Glow, "0"},
    {"RAYS", &RenderSettings::Rays, "0"},
    {"DARKEN", &RenderSettings::Darken, "0"},
    {"LIGHTEN", &RenderSettings::Lighten, "0"},
    {"RENDERMODE", &RenderSettings::RenderMode, "0"},
};

constexpr RealKey RealKeys[] = {
    {"MULTIPLIER", &RenderSettings::Multiplier, "1"},
    {"FADEMULTIPLIER", &RenderSettings::FadeMultiplier, "1"},
    {"SHADEFORCE", &RenderSettings::ShadeForce, "1"},
};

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

void GrabHostRange(FilterRecord *record) {
  int32_t positions[4];
  ChannelPositions(record, positions);
  for (int32_t i = 0; i < RampEntries; ++i) {
    char command[64];
    FormatText(command, sizeof command, "tv_rangegrab %d", i);
    char reply[HostReplySize];
    reply[0] = '\0';
    SendHostCommand(record, command, reply);

    // A reply that runs short of four numbers leaves the missing ones at 0:
    // no answer at all gives a transparent black entry, which adds no light.
    int32_t channels[4] = {0, 0, 0, 0};
    const char *cursor = reply;
    for (int32_t c = 0; c < 4; ++c)
      if (!ScanIntegerField(cursor, &channels[c], &cursor)) break;

    // 64-bit products: a reply's numbers may be as large as 32 bits allow.
    const int64_t alpha = channels[3];
    for (int32_t c = 0; c < 3; ++c)
      Settings.ColourRamp[i][positions[c]] = static_cast<uint8_t>(channels[c] * alpha / 255);
    Settings.ColourRamp[i][positions[3]] = static_cast<uint8_t>(alpha);
  }
}

void ParseRampText(const char *text, const FilterRecord *record) {
  int32_t positions[4];
  ChannelPositions(record, positions);
  for (int32_t i = 0; i < RampEntries; ++i) {
    for (int32_t c = 0; c < 4; ++c) {
      char group[4];
      std::memcpy(group, text + 12 * i + 3 * c, 3);
      group[3] = '\0';
      Settings.ColourRamp[i][positions[c]] = static_cast<uint8_t>(ParseDecimalInteger(group));
    }
  }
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

void ReadParameterKeys(FilterRecord *record, SettingsKeyReader reader, void *context) {
  char value[ParameterTextSize + 1];
  for (const IntegerKey &key : IntegerKeys) {
    value[0] = '\0';
    reader(context, key.Key, value, key.Default, ParameterTextSize);
    value[ParameterTextSize] = '\0';
    StoreIntegerText(value, &(Settings.*key.Field));
  }
  for (const RealKey &key : RealKeys) {
    value[0] = '\0';
    reader(context, key.Key, value, key.Default, ParameterTextSize);
    value[ParameterTextSize] = '\0';
    StoreRealText(value, &(Settings.*key.Field));
  }

  char rampText[RampTextRoom + 1];
  rampText[0] = '\0';
  reader(context, RampKey, rampText, "", RampTextRoom);
  rampText[RampTextRoom] = '\0';
  if (std::strlen(rampText) == static_cast<size_t>(RampTextLength))
    ParseRampText(rampText, record);
  else
    GrabHostRange(record);
}

void WriteParameterKeys(const FilterRecord *record, SettingsKeyWriter writer, void *context) {
  char value[ParameterTextSize + 1];
  for (const IntegerKey &key : IntegerKeys) {
    FormatText(value, sizeof value, "%d", Settings.*key.Field);
    writer(context, key.Key, value);
  }
  for (const RealKey &key : RealKeys) {
    FormatText(value, sizeof value, "%lf", Settings.*key.Field);
    writer(context, key.Key, value);
  }
  char rampText[RampTextLength + 1];
  FormatRampText(record, rampText);
  writer(context, RampKey, rampText);
}
