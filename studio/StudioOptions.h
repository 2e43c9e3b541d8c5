// The studio's command line, parsed once at start and only read afterwards.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace studio {

struct StudioOptions {
  std::vector<std::string> Images;
  std::string PresetPath;
  std::optional<std::pair<std::string, std::string>> Light; // as typed into X and Y
  std::string Language;                                     // "", "en" or "fr"
  std::string PreferencesPath;
  std::string PluginPath;
  std::string StrokePath;
  std::string SnapshotPath;
  int32_t Threads = 0; // 0: all processors
  float UiScale = 0;   // --ui-scale; 0: the store's
};

// Parses argv; on a bad command line or --help prints to stderr / stdout and
// returns the exit status, else -1.
int ParseStudioOptions(int argc, char **argv, StudioOptions &options);

// $XDG_CONFIG_HOME/solvane/studio.ini, or ~/.config/solvane/studio.ini.
std::string DefaultStudioPreferences();

} // namespace studio
