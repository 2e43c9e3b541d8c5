// PI_Msg: the host's messages for the panel window. Most go straight on to
// the toolbox; the canvas-position messages move the light and its marker.
// Owns no state of its own (it writes PickingActive and the light position).
#include "base/PluginState.h"
#include "panel/MarkerCoordinate.h"
#include "panel/PanelEvents.h"
#include "panel/PanelLayout.h"
#include "plugin/EntryPoints.h"
#include "settings/RenderSettings.h"

namespace {

// Canvas positions come as signed 16.16 fixed-point pixels.
constexpr double FixedPointOne = 65536.0;

// |value| with the host's 32-bit wrap-around for the one value that has no
// positive counterpart, instead of undefined behaviour.
int32_t AbsoluteWord(int32_t value) {
  if (value >= 0) return value;
  return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
}

// Data word k of a message; a host that sends no block gets zeros. Each code
// reads only the words it has.
int32_t Word(const int32_t *data, int32_t k) { return data != nullptr ? data[k] : 0; }

} // namespace

extern "C" int32_t SOLVANE_CDECL PI_Msg(FilterRecord *record, int32_t code, int32_t window,
                                        int32_t *data) {
  TBDialog *dialog = TBFindDialog(window, 0);
  switch (code) {
  case MessageOpen:
    TBManageOpen(dialog, window, Word(data, 0), Word(data, 1), Word(data, 2), Word(data, 3));
    break;
  case MessageClose:
    TBManageClose(dialog, Word(data, 0), Word(data, 1), Word(data, 2), Word(data, 3),
                  Word(data, 4));
    break;
  case MessageStore: TBStoreDialog(dialog, Word(data, 0), Word(data, 1)); break;
  case MessageBoxes: TBManageBoxes(dialog, window, Word(data, 0), MessageBoxes, 0, 0, 0); break;
  case MessageUpdateMarker: UpdateMarker(PanelDialog, 0); break;
  case MessageBoxes200:
  case MessageBoxes201:
  case MessageBoxes202:
    TBManageBoxes(dialog, window, Word(data, 0), code, Word(data, 1), Word(data, 2),
                  AbsoluteWord(Word(data, 3)));
    break;
  case MessageMiniSlider:
    TBManageMiniSliders(dialog, window, Word(data, 0), MessageMiniSlider,
                        static_cast<double>(Word(data, 1)));
    break;
  case MessagePickingEnded:
    DrawMarker(record, MarkerCoordinate(Settings.LightX), MarkerCoordinate(Settings.LightY), 0);
    TBDeselectButton(PanelDialog, ItemSet);
    PickingActive = 0;
    break;
  case MessageCanvasPosition:
    // Taken whether or not picking is on: the host decides when it reports.
    Settings.LightX = Word(data, 0) / FixedPointOne;
    Settings.LightY = Word(data, 1) / FixedPointOne;
    UpdateMarker(PanelDialog, 0);
    TBRedisplayItem(PanelDialog, ItemLightX);
    TBRedisplayItem(PanelDialog, ItemLightY);
    break;
  default: break;
  }
  return 1;
}
