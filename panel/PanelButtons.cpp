// The Apply and Colors buttons: running the filter from the panel, taking the
// ramp again from the host, and drawing the ramp on the Colors button's face.
// Owns no state (Apply ends the picking in PickingActive).
#include "base/HostServices.h"
#include "base/MessageCatalogue.h"
#include "base/PluginState.h"
#include "panel/EnablingRules.h"
#include "panel/PanelEvents.h"
#include "settings/RenderSettings.h"

namespace {

constexpr int32_t MessageNoRenderOption = 10;
// The ramp strips keep two pixels of the button's border free on each side.
constexpr int32_t FaceInset = 2;

uint32_t PackedRampEntry(int32_t index) {
  const uint8_t *entry = Settings.ColourRamp[index];
  return uint32_t(entry[0]) | uint32_t(entry[1]) << 8 | uint32_t(entry[2]) << 16 |
         uint32_t(entry[3]) << 24;
}

} // namespace

int32_t SOLVANE_CDECL OnApplyClicked(TBDialog *dialog, int32_t item) {
  FilterRecord *record = DialogRecord(dialog);
  if (!AnyLightingOption()) {
    ShowMessage(record, RecordMessage(record, MessageNoRenderOption));
    return 1;
  }
  EndPicking(record);
  // The button shows pressed for as long as the host renders.
  TBSelectButton(dialog, item);
  ApplyFilterNow(record);
  TBDeselectButton(dialog, item);
  return 1;
}

int32_t SOLVANE_CDECL OnColorsClicked(TBDialog *dialog, int32_t item) {
  GrabHostRange(DialogRecord(dialog));
  TBRedisplayItem(dialog, item);
  return 1;
}

int32_t SOLVANE_CDECL DrawRampButton(TBDialog *dialog, int32_t, int32_t x, int32_t y, int32_t width,
                                     int32_t height) {
  if (dialog == nullptr || width < 2 * FaceInset + 1) return 1;
  FilterRecord *record = dialog->Filter;
  const int64_t span = int64_t(width) - 2 * FaceInset;
  const int64_t last = int64_t(x) + width - FaceInset;
  for (int64_t i = int64_t(x) + FaceInset; i <= last; ++i) {
    const int32_t index = static_cast<int32_t>((i - x - FaceInset) * (RampEntries - 1) / span);
    const int32_t column = static_cast<int32_t>(i);
    FillPanelRectangle(record, dialog->Window, column, y + FaceInset, column,
                       y + height - FaceInset, 0, PackedRampEntry(index));
  }
  return 1;
}
