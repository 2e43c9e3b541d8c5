// Placing the light on the host's canvas: the picking state, the marker (a
// cross and a circle of the falloff radius drawn with host ghost lines) and
// the Set button. Owns PickingActive and the marker state, host's thread only.
#include "panel/PanelEvents.h"

#include "base/HostServices.h"
#include "base/PluginState.h"
#include "base/TextFormat.h"
#include "panel/MarkerCoordinate.h"
#include "panel/PanelLayout.h"
#include "settings/RenderSettings.h"

// 1 while the user points at the canvas. Written by the Set and Apply
// buttons, code 1000, preset loading and the panel's closing.
int32_t PickingActive = 0;
// Where and how large the marker was last drawn (picking) or last seen (idle).
double MarkerX = 0.0;
double MarkerY = 0.0;
int32_t MarkerRadius = 0;

namespace {

constexpr int32_t CrossHalfSize = 5;

void SendGhostLine(FilterRecord *record, int32_t mode, int32_t x1, int32_t y1, int32_t x2,
                   int32_t y2) {
  char command[128];
  FormatText(command, sizeof command, "tv_ghostline %d %d %d %d %d", mode, x1, y1, x2, y2);
  SendHostCommand(record, command, nullptr);
}

struct MarkerPoint {
  int32_t X, Y;
};

MarkerPoint CirclePoint(int32_t x, int32_t y, int32_t radius, int32_t degrees) {
  return {MarkerCoordinate(x + radius * SineTable[degrees]),
          MarkerCoordinate(y + radius * CosineTable[degrees])};
}

void DrawMarkerWithRadius(FilterRecord *record, int32_t x, int32_t y, int32_t radius,
                          int32_t mode) {
  const double cx = x, cy = y;
  SendGhostLine(record, mode, MarkerCoordinate(cx - CrossHalfSize), y,
                MarkerCoordinate(cx + CrossHalfSize), y);
  SendGhostLine(record, mode, x, MarkerCoordinate(cy - CrossHalfSize), x,
                MarkerCoordinate(cy + CrossHalfSize));
  // The circle starts with a zero-length segment at 0 degrees; every later
  // chord starts where the one before ended.
  MarkerPoint previous = CirclePoint(x, y, radius, 0);
  for (int32_t a = 0; a < 360; a += 60) {
    for (int32_t step = 0; step <= 40; step += 20) {
      const MarkerPoint next = CirclePoint(x, y, radius, a + step);
      SendGhostLine(record, mode, previous.X, previous.Y, next.X, next.Y);
      previous = next;
    }
  }
  const MarkerPoint first = CirclePoint(x, y, radius, 0);
  SendGhostLine(record, mode, previous.X, previous.Y, first.X, first.Y);
}

} // namespace

void DrawMarker(FilterRecord *record, int32_t x, int32_t y, int32_t mode) {
  DrawMarkerWithRadius(record, x, y, Settings.Falloff, mode);
}

void EndPicking(FilterRecord *record) {
  if (!PickingActive) return;
  PickingActive = 0;
  StopPositionPicking(record);
}

int32_t SOLVANE_CDECL UpdateMarker(TBDialog *dialog, int32_t) {
  FilterRecord *record = DialogRecord(dialog);
  if (PickingActive) {
    DrawMarkerWithRadius(record, MarkerCoordinate(MarkerX), MarkerCoordinate(MarkerY), MarkerRadius,
                         0);
  }
  MarkerX = Settings.LightX;
  MarkerY = Settings.LightY;
  MarkerRadius = Settings.Falloff;
  if (PickingActive) {
    DrawMarkerWithRadius(record, MarkerCoordinate(Settings.LightX),
                         MarkerCoordinate(Settings.LightY), Settings.Falloff, 1);
  }
  return 1;
}

int32_t SOLVANE_CDECL OnSetClicked(TBDialog *dialog, int32_t item) {
  FilterRecord *record = DialogRecord(dialog);
  // A second click ends the picking; the host's code 1000 then takes the
  // marker away and releases the button.
  if (PickingActive) {
    EndPicking(record);
    return 1;
  }
  TBSelectButton(dialog, ItemSet);
  StartPositionPicking(record);
  PickingActive = 1;
  UpdateMarker(dialog, item);
  return 1;
}
