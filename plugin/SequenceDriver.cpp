// The sequence entry points: the bookkeeping of the time-left estimate and
// the light following the stroke recorded in the host. Writes the sequence
// state of RenderDriver.h and the light's position, on the host's thread.
#include "base/HostServices.h"
#include "base/MessageCatalogue.h"
#include "base/PluginState.h"
#include "base/TextFormat.h"
#include "plugin/EntryPoints.h"
#include "plugin/FrameMemory.h"
#include "plugin/RenderDriver.h"
#include "render/FloatingPointHold.h"
#include "settings/PanelItems.h"
#include "settings/RenderSettings.h"

namespace {

constexpr int32_t MessageNoStroke = 66;
constexpr int32_t PositionFromStroke = 1;

int32_t StartFrame(FilterRecord *record, double position) {
  SequenceFrame = position * SequenceFrames;
  if (Settings.PositionSource != PositionFromStroke) return 1;
  // The point index is a real: no stroke size can overflow it.
  double point = position * (static_cast<double>(StrokeSize) - 1.0);
  FormatText(CommandBuffer, sizeof CommandBuffer, "TV_StrokePoint %lf", point);
  SendHostCommand(record, CommandBuffer, CommandBuffer);
  // "%lf %lf %d %d": the two integers after x and y are not used. An answer
  // without both reals leaves the light where it was.
  double x = 0.0, y = 0.0;
  const char *cursor = CommandBuffer;
  if (ScanRealField(cursor, &x, &cursor) && ScanRealField(cursor, &y, &cursor)) {
    Settings.LightX = x;
    Settings.LightY = y;
  }
  if (PanelDialog != nullptr) {
    TBRedisplayItem(PanelDialog, ItemLightX);
    TBRedisplayItem(PanelDialog, ItemLightY);
  }
  return 1;
}

} // namespace

extern "C" int32_t SOLVANE_CDECL PI_SequenceStart(FilterRecord *record, int32_t frames) {
  SequenceFrames = static_cast<double>(frames);
  SequenceElapsed = 0.0;
  ClearStatusLine();
  SendHostCommand(record, "TV_StrokeSize", CommandBuffer);
  StrokeSize = ParseDecimalInteger(CommandBuffer);
  SequenceRunning = !(Settings.PositionSource == PositionFromStroke && StrokeSize == 0);
  if (!SequenceRunning) {
    ShowMessage(record, RecordMessage(record, MessageNoStroke));
    return 0;
  }
  return 1;
}

extern "C" int32_t SOLVANE_CDECL PI_Start(FilterRecord *record, double position, int32_t, int32_t) {
  // The host's position is multiplied out: with its floating-point traps
  // enabled, an overflow must not fire inside the plug-in.
  FloatingPointHold hold;
  HoldFloatingPointTraps(hold);
  const int32_t result = StartFrame(record, position);
  ReleaseFloatingPointTraps(hold);
  return result;
}

extern "C" void SOLVANE_CDECL PI_Finish(FilterRecord *) {}

extern "C" void SOLVANE_CDECL PI_SequenceFinish(FilterRecord *) {
  // The sequence is over: its frames' memory goes, the panel open or not.
  SequenceRunning = false;
  FreeFrameMemory();
}
