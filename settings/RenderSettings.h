// The settings record that every render copies and every panel item edits,
// its preference keys and default texts, and the colour ramp's text form.
// Owns Settings, PresetDirectory and PresetFileName: written on the host's
// thread only; each render band takes its own copy of Settings.
#pragma once

#include "platform/interface/HostInterface.h"

constexpr int32_t RampEntries = 256;
constexpr int32_t RampTextLength = 3072;

struct RenderSettings {
  uint8_t ColourRamp[RampEntries][4]; // host pixel byte order, premultiplied
  double LightX;
  double LightY;
  int32_t Force;
  int32_t Shadow;
  int32_t PositionSource;
  int32_t SampleSize;
  int32_t RenderMode;
  int32_t Falloff;
  int32_t DistanceFade;
  double FadeMultiplier;
  int32_t Glow;
  int32_t Rays;
  double Multiplier;
  int32_t Darken;
  int32_t Lighten;
  double ShadeForce;
};

// The module's one settings record; all zero when the library is loaded.
extern RenderSettings Settings;

constexpr int32_t PresetDirectorySize = 1024; // 1023 characters and the zero
constexpr int32_t PresetFileNameSize = 256;   // 255 characters and the zero
extern char PresetDirectory[PresetDirectorySize];
extern char PresetFileName[PresetFileNameSize];

// The preference section of every key of the plug-in.
inline constexpr const char SettingsSection[] = "Solvane";

// Takes the whole ramp from the host's current colour range ("tv_rangegrab").
void GrabHostRange(FilterRecord *record);
// text: RampTextLength characters (the caller checks the length).
void ParseRampText(const char *text, const FilterRecord *record);
// out: at least RampTextLength + 1 bytes.
void FormatRampText(const FilterRecord *record, char *out);

// The fourteen parameters and the ramp, in the order presets and preferences
// keep them. A reader fills buffer (size + 1 bytes) with the key's stored text
// or the default text; a writer stores a value text under a key.
typedef void (*SettingsKeyReader)(void *context, const char *key, char *buffer,
                                  const char *defaultText, int32_t size);
typedef void (*SettingsKeyWriter)(void *context, const char *key, const char *value);

// Reads the integer keys, then the real keys, then "COLORS" (ParseRampText
// when 3072 characters long, otherwise GrabHostRange) into Settings.
void ReadParameterKeys(FilterRecord *record, SettingsKeyReader reader, void *context);

// The same reading and ramp arithmetic for hosts other than the paint host,
// into a record of the caller's: positions are the byte positions of red,
// green, blue and alpha in a ramp entry, and range gives entry index of the
// host's colour range as straight red, green, blue and alpha (channels come
// zeroed; what it leaves stays 0).
typedef void (*RangeEntryReader)(void *context, int32_t index, int32_t channels[4]);
void ReadParameterKeysInto(RenderSettings &settings, const int32_t positions[4],
                           SettingsKeyReader reader, void *context, RangeEntryReader range,
                           void *rangeContext);
void FillRampFromRange(RenderSettings &settings, const int32_t positions[4], RangeEntryReader range,
                       void *context);
void ParseRampTextInto(RenderSettings &settings, const int32_t positions[4], const char *text);
// Writes them in the same order: "%d", "%lf", ramp text.
void WriteParameterKeys(const FilterRecord *record, SettingsKeyWriter writer, void *context);

// Integer keys: decimal conversion. Real keys: "%lf", unchanged on failure.
void StoreIntegerText(const char *text, int32_t *field);
void StoreRealText(const char *text, double *field);
