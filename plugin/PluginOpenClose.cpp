// PI_Open, PI_Close and PI_About: the toolbox, the processor count, the
// marker's sine and cosine tables, the plug-in's name and version and its
// data block; the About box itself is the panel's.
// Writes ProcessorCount and the tables (PluginState) on the host's thread.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/PluginState.h"
#include "base/ProcessorCount.h"
#include "base/TextFormat.h"
#include "panel/AboutBox.h"
#include "plugin/EntryPoints.h"
#include "plugin/FrameMemory.h"
#include "plugin/PanelOpenClose.h"

namespace {

// One degree in radians, with pi taken as 3.14159265359.
constexpr double RadiansPerDegree = 0.017453292519944444;

} // namespace

extern "C" int32_t SOLVANE_CDECL PI_Open(FilterRecord *record) {
  if (record == nullptr) return 0;
  TBInit(record, 1.0);
  // A host that confines itself to fewer processors than the machine has
  // is obeyed.
  ProcessorCount = AllowedProcessorCount();
  for (int32_t d = 0; d < 360; ++d) {
    double angle = d * RadiansPerDegree;
    SineTable[d] = std::sin(angle);
    CosineTable[d] = std::cos(angle);
  }
  CopyText(record->PluginName, sizeof record->PluginName, PluginNameText);
  record->PluginVersionMajor = PluginVersionMajorNumber;
  record->PluginVersionMinor = PluginVersionMinorNumber;
  if (record->PluginData == nullptr) {
    void *block = alloue_memoire(PluginDataBlockSize);
    if (block == nullptr) return 0;
    std::memset(block, 0, PluginDataBlockSize);
    record->PluginData = block;
    record->PluginDataSize = PluginDataBlockSize;
  }
  ReopenPanelIfWasOpen(record);
  return 1;
}

extern "C" int32_t SOLVANE_CDECL PI_Close(FilterRecord *record) {
  if (record == nullptr) return 0;
  SequenceRunning = false;
  FreeFrameMemory();
  TBExit(record);
  if (record->PluginData != nullptr) {
    libere_memoire(record->PluginData);
    record->PluginData = nullptr;
  }
  return verifie_memoire(record);
}

extern "C" int32_t SOLVANE_CDECL PI_About(FilterRecord *record) { return ShowAboutBox(record); }
