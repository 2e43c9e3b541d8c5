// The tool's command line as parsed and checked: one record per run, filled
// by ParseCommandLine and only read afterwards. Everything here has already
// been validated except what needs the files themselves (PNGs, presets).
#pragma once

#include "hostkit/ColourGradient.h"
#include "hostkit/HostSession.h"
#include "hostkit/HostText.h"
#include "hostkit/PixelConvert.h"
#include "hostkit/RangeFile.h"
#include "hostkit/SettingItems.h"
#include "hostkit/png/PngCodec.h"
#include "tools/farm/FarmOptions.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace solvanetool {

// Exit statuses.
constexpr int ExitDone = 0;
constexpr int ExitStopped = 1;  // the user stopped the render
constexpr int ExitBadInput = 2; // nothing was written
// A write failed or met a file in its way after the run began: the lines
// said name what was written and kept, and what was not.
constexpr int ExitIncomplete = 3;

// Says why the run cannot go on, in one line "solvane: LINE" on stderr, and
// answers ExitBadInput.
int Refuse(const std::string &line);

enum class Command { Render, PresetSave, PresetShow, About, Panel, FarmSlurm };

// The settings' keys and panel items, shared with the studio.
using hostkit::FindSettingItem;
using hostkit::ItemKind;
using hostkit::SettingItem;
using hostkit::SettingItems;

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
  std::vector<hostkit::StrokePoint> Stroke;
  bool HaveStroke = false;
  hostkit::ChannelOrder Channels;
  hostkit::AlphaMode Alpha = hostkit::AlphaMode::Straight;
  int32_t Threads = 0; // 0: all processors
  bool ThreadsGiven = false;
  int32_t HostMajor = 6, HostMinor = 0;
  std::optional<std::pair<int32_t, int32_t>> Frames;
  std::string Language;        // "", "en" or "fr"
  std::string PreferencesPath; // empty: a store of this run alone
  bool Quiet = false;
  bool Yes = false; // an existing output or preset is replaced without asking
  // Outputs already whole are left and not counted as in the way; a cut-off
  // or empty PNG under an output's name is replaced.
  bool SkipExisting = false;
  bool Stats = false;
  FarmOptions Farm;             // farm slurm only
  hostkit::PngWriteOptions Png; // how the lit frames are written
};

// Parses argv. On a bad command line prints one line to stderr and returns
// ExitBadInput; for --help prints the help and returns ExitDone; otherwise
// returns -1 and fills options.
int ParseCommandLine(int argc, char **argv, ToolOptions &options);

// The frames first … last that --frames chooses of the inputs (all without
// it); false with the refusal's line when --frames goes past the last one.
bool ChosenFrames(const ToolOptions &options, int32_t &first, int32_t &last, std::string &error);

} // namespace solvanetool
