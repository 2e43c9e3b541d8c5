// The options of the commands that render, in one place: the raw texts that
// CLI11 fills, the functions that declare them on a command, and the checks
// that turn them into a ToolOptions record. Any command that runs or hands on
// a render (render itself, a farm's tasks) declares and checks them here.
#pragma once

#include "tools/ToolOptions.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace solvanetool {

// Raw texts as CLI11 leaves them, before the checks.
struct RawOptions {
  std::vector<std::string> Inputs;
  std::string Output, Plugin, Preset, PresetFile, Light, Range, Gradient, Stroke;
  std::vector<std::string> Sets;
  std::string Channels = "BGRA", Alpha = "straight", HostVersion = "6.0", Frames, Language;
  std::string Preferences;
  int32_t Threads = 0;
  int32_t PngLevel = hostkit::DefaultPngLevel;
  bool Quiet = false, Yes = false, SkipExisting = false, Stats = false;
};

// --plugin, --preset, --set, --light, --range, --gradient, --stroke, --lang,
// --prefs and --quiet: what sets up the plug-in and its panel.
void AddSettingOptions(CLI::App &command, RawOptions &raw);
// The inputs, -o and every option of render (the setting options included).
void AddRenderOptions(CLI::App &command, RawOptions &raw);
// The checks and conversions of every option given; one line on stderr and
// ExitBadInput for the first bad one, else -1.
int CheckOptions(const RawOptions &raw, ToolOptions &options);

// The --set help: one line a key, with its panel label, values and default.
std::string SettingKeysHelp();

} // namespace solvanetool
