// The tool's command line as parsed and checked: one record per run, filled
// by ParseCommandLine and only read afterwards. Everything here has already
// been validated except what needs the files themselves (PNGs, presets).
#pragma once

#include "hostkit/ColourGradient.h"
#include "hostkit/HostSession.h"
#include "hostkit/PixelConvert.h"
#include "tools/farm/FarmOptions.h"
#include "hostkit/png/PngCodec.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace solvanetool {

// Exit statuses.
constexpr int ExitDone = 0;
constexpr int ExitStopped = 1;  // the user stopped the render
constexpr int ExitBadInput = 2; // nothing was written

// Says why the run cannot go on, in one line "solvane: LINE" on stderr, and
// answers ExitBadInput.
int Refuse(const std::string &line);

enum class Command { Render, PresetSave, PresetShow, About, Panel, FarmSlurm };

// How a setting is typed into the panel.
enum class ItemKind { IntegerBox, RealBox, CheckBox, Popup };

// One preference key of the settings and the panel item bound to it, with
// the item's English label and what it takes, for the help.
struct SettingItem {
  const char *Key;
  int32_t Item;
  ItemKind Kind;
  const char *Label;
  const char *Values; // "1 to 100 %", "0 Low, 1 High", ...
  const char *Default;
};

// The fourteen keys in the order the plug-in keeps them.
extern const SettingItem SettingItems[14];
const SettingItem *FindSettingItem(const std::string &key); // any letter case

struct SettingValue {
  const SettingItem *Setting;
  std::string Text; // as typed into the item
};

struct ToolOptions {
  Command Which = Command::Render;
  std::vector<std::string> Inputs;
  std::string Output;
  std::string PluginPath; // empty: the library beside the tool
  std::string PresetPath; // --preset
  std::string PresetFile; // preset save / show
  std::vector<SettingValue> Settings;
  std::optional<std::array<std::string, 2>> Light;
  // The host's colour range, straight RGBA; empty when none was given.
  std::vector<std::array<uint8_t, 4>> Range;
  std::vector<standin::StrokePoint> Stroke;
  bool HaveStroke = false;
  standin::ChannelOrder Channels;
  AlphaMode Alpha = AlphaMode::Straight;
  int32_t Threads = 0; // 0: all processors
  bool ThreadsGiven = false;
  int32_t HostMajor = 6, HostMinor = 0;
  std::optional<std::pair<int32_t, int32_t>> Frames;
  std::string Language;        // "", "en" or "fr"
  std::string PreferencesPath; // empty: a store of this run alone
  bool Quiet = false;
  bool Yes = false; // an existing output or preset is replaced without asking
  bool Stats = false;
  FarmOptions Farm;    // farm slurm only
  PngWriteOptions Png; // how the lit frames are written
};

// Parses argv. On a bad command line prints one line to stderr and returns
// ExitBadInput; for --help prints the help and returns ExitDone; otherwise
// returns -1 and fills options.
int ParseCommandLine(int argc, char **argv, ToolOptions &options);

// The frames first … last that --frames chooses of the inputs (all without
// it); false with the refusal's line when --frames goes past the last one.
bool ChosenFrames(const ToolOptions &options, int32_t &first, int32_t &last, std::string &error);

// A whole text as a 32-bit integer / a real, in the "C" form whatever the locale.
bool IntegerText(const std::string &text, int32_t &value);
bool RealText(const std::string &text, double &value);

// Readers of the option files; false with one line naming the file.
bool ReadRangeFile(const std::string &path, std::vector<std::array<uint8_t, 4>> &range,
                   std::string &error);
using standin::ParseGradient;
bool ReadStrokeFile(const std::string &path, std::vector<standin::StrokePoint> &stroke,
                    std::string &error);

} // namespace solvanetool
