// A plug-in library as a host finds it: the ten entry points, from a library
// loaded by path or from linked symbols. Each PluginLibrary owns its handle.
#pragma once

#include "platform/interface/HostInterface.h"

#include <string>
#include <vector>

namespace hostkit {

// The ten exported entry points of a plug-in. Fill from linked symbols
// (tests/common/LinkedPlugin.h) or with PluginLibrary::Load.
struct PluginEntryPoints {
  PI_OpenFunction Open = nullptr;
  PI_CloseFunction Close = nullptr;
  PI_AboutFunction About = nullptr;
  PI_WorkFunction Work = nullptr;
  PI_SequenceStartFunction SequenceStart = nullptr;
  PI_StartFunction Start = nullptr;
  PI_FinishFunction Finish = nullptr;
  PI_SequenceFinishFunction SequenceFinish = nullptr;
  PI_ParametersFunction Parameters = nullptr;
  PI_MsgFunction Msg = nullptr;
};

// The exported names, in the order of PluginEntryPoints.
extern const char *const EntryPointNames[10];

// Names of the entry points still null, in the order above.
std::vector<std::string> MissingEntryPoints(const PluginEntryPoints &entry);

// A plug-in library loaded by path (dlopen / LoadLibraryA). Unloads on
// destruction. Move-only.
class PluginLibrary {
public:
  PluginLibrary() = default;
  ~PluginLibrary();
  PluginLibrary(PluginLibrary &&other) noexcept;
  PluginLibrary &operator=(PluginLibrary &&other) noexcept;
  PluginLibrary(const PluginLibrary &) = delete;
  PluginLibrary &operator=(const PluginLibrary &) = delete;

  // Loads the library and resolves all ten entry points. On failure returns
  // false, loads nothing and puts one line into error: the library that
  // could not be loaded (with the system's reason), or every missing entry
  // point by name ("libfoo.so lacks PI_Start, PI_Msg").
  bool Load(const std::string &path, std::string &error);
  void Unload();
  bool Loaded() const { return Handle != nullptr; }
  const PluginEntryPoints &Entry() const { return EntryPoints; }
  const std::string &Path() const { return LibraryPath; }

private:
  void *Handle = nullptr;
  PluginEntryPoints EntryPoints;
  std::string LibraryPath;
};

// The plug-in library beside the running program: Solvane.dll on Windows,
// libSolvane.so elsewhere.
std::string DefaultPluginPath();

} // namespace hostkit
