// The panel builder: every item of the control panel with its place, texts
// in the current language, bound settings field, range and callbacks, added
// in a fixed order; a setting's texts, field and range come from the
// settings' table. Owns no state; the items bind to Settings and
// FileMenuChoice.
#include "panel/PanelLayout.h"

#include "base/MessageCatalogue.h"
#include "panel/EnablingRules.h"
#include "panel/PanelEvents.h"
#include "panel/Presets.h"
#include "settings/RenderSettings.h"
#include "settings/SettingsTable.h"

namespace {

// Flags of the items' kinds, as the toolbox knows them.
constexpr int32_t SetButtonFlags = 0x10001;
constexpr int32_t ColorsButtonFlags = 0;
constexpr int32_t ApplyButtonFlags = 1;
constexpr int32_t FilePopupFlags = 0x200;
constexpr int32_t FrameBar = 0;
constexpr int32_t FrameGroup = 1;
// Keeps the separator's value apart from 0, 1 and 2, which the real entries of the File menu
// store.
constexpr int32_t FileMenuSeparatorValue = 100;

// Frames number from 500 up, apart from the controls.
enum PanelFrame : int32_t {
  FramePosition = 500,
  FrameLight = 501,
  FrameQuality = 502,
  FrameShading = 503,
  FrameFade = 504,
  FrameHaze = 505,
  FrameTopBar = 510,
  FrameStatusBar = 511,
};

// One row of TBAddFrame arguments in call order; the rows below are filled by position, so
// reordering the fields would silently swap coordinates.
struct FramePlace {
  int32_t Item, X, Y, Width, Height, Style;
};

// Columns and rows are 5 units apart: the left column ends at 5 + 150 = 155 and the right starts
// at 160; the first row ends at 25 + 85 = 110 and the next starts at 115. The lowest frame ends at
// 250, above the status bar at 255.
constexpr FramePlace GroupFrames[] = {
    {FramePosition, 5, 25, 150, 85, FrameGroup}, {FrameLight, 5, 115, 150, 65, FrameGroup},
    {FrameQuality, 5, 185, 150, 65, FrameGroup}, {FrameShading, 160, 25, 135, 85, FrameGroup},
    {FrameFade, 160, 115, 135, 45, FrameGroup},  {FrameHaze, 160, 165, 135, 45, FrameGroup},
};

// Message numbers of the texts that are not a setting's.
enum PanelText : int32_t {
  TextFile = 20,
  TextFileHelp = 21,
  TextLoad = 22,
  TextSave = 23,
  TextAbout = 24,
  TextPosition = 25,
  TextSet = 26,
  TextSetHelp = 27,
  TextStatic = 30,
  TextStroke = 31,
  TextXHelp = 32,
  TextYHelp = 33,
  TextColors = 38,
  TextColorsHelp = 39,
  TextLow = 42,
  TextHigh = 43,
  TextApply = 65,
  // This help text does not follow its label's number: 69, not 66.
  TextApplyHelp = 69,
};

// A setting's item at its place, width × 16 (a check box at its place
// alone), with the table's label, help, field, range, shown form and unit.
template <int32_t Item>
void AddSetting(TBDialog *dialog, int32_t x, int32_t y, int32_t width, TBItemCallback onChange) {
  constexpr const SettingEntry &s = *SettingOfItem(Item);
  const char *label = RecordMessage(dialog->Filter, s.LabelMessage);
  const char *help = RecordMessage(dialog->Filter, s.HelpMessage);
  switch (s.Kind) {
  case SettingKind::IntegerBox:
    TBAddIntBox(dialog, Item, x, y, width, 16, label, help, s.Format, s.Unit,
                &(Settings.*s.IntegerField), static_cast<int32_t>(s.Minimum),
                static_cast<int32_t>(s.Maximum), static_cast<int32_t>(s.Step), 1, onChange);
    break;
  case SettingKind::RealBox:
    TBAddDoubleBox(dialog, Item, x, y, width, 16, label, help, s.Format, s.Unit,
                   &(Settings.*s.RealField), s.Minimum, s.Maximum, s.Step, 1, onChange);
    break;
  case SettingKind::CheckBox:
    TBAddCheckBox(dialog, Item, x, y, label, help, &(Settings.*s.IntegerField), 0, onChange);
    break;
  case SettingKind::Popup:
    TBAddPopup(dialog, Item, x, y, width, 16, label, "", help, &(Settings.*s.IntegerField),
               onChange);
    break;
  }
}

} // namespace

int32_t SOLVANE_CDECL BuildPanel(TBDialog *dialog) {
  if (dialog == nullptr) return 1;
  const FilterRecord *record = dialog->Filter;
  auto text = [record](int32_t message) { return RecordMessage(record, message); };

  TBAddFrame(dialog, FrameTopBar, 0, 0, 299, 18, FrameBar);
  TBAddFrame(dialog, FrameStatusBar, 0, 255, 299, 18, FrameGroup);

  TBAddPopup(dialog, ItemFileMenu, 1, 1, 60, 16, "", text(TextFile), text(TextFileHelp),
             &FileMenuChoice, OnFileChosen);
  TBAddPopupItem(dialog, ItemFileMenu, text(TextLoad), 0, 0);
  TBAddPopupItem(dialog, ItemFileMenu, text(TextSave), 1, 0);
  TBAddPopupItem(dialog, ItemFileMenu, "", FileMenuSeparatorValue, 1);
  TBAddPopupItem(dialog, ItemFileMenu, text(TextAbout), 2, 0);
  TBChangeBoxFlags(dialog, ItemFileMenu, FilePopupFlags, 0);

  for (const FramePlace &f : GroupFrames)
    TBAddFrame(dialog, f.Item, f.X, f.Y, f.Width, f.Height, f.Style);

  // The light's position.
  TBAddButton(dialog, ItemSet, 70, 30, 50, 16, SetButtonFlags, text(TextPosition), text(TextSet),
              text(TextSetHelp), nullptr, 0, 0, OnSetClicked);
  AddSetting<ItemPath>(dialog, 70, 50, 80, OnPathChanged);
  TBAddPopupItem(dialog, ItemPath, text(TextStatic), 0, 0);
  TBAddPopupItem(dialog, ItemPath, text(TextStroke), 1, 0);
  TBAddDoubleBox(dialog, ItemLightX, 70, 70, 50, 16, "X", text(TextXHelp), "%.2lf", "",
                 &Settings.LightX, LightPositionRange.Minimum, LightPositionRange.Maximum, 0.5, 1,
                 UpdateMarker);
  TBAddDoubleBox(dialog, ItemLightY, 70, 90, 50, 16, "Y", text(TextYHelp), "%.2lf", "",
                 &Settings.LightY, LightPositionRange.Minimum, LightPositionRange.Maximum, 0.5, 1,
                 UpdateMarker);

  // The light itself.
  AddSetting<ItemStrength>(dialog, 70, 120, 40, nullptr);
  AddSetting<ItemFalloff>(dialog, 70, 140, 40, UpdateMarker);
  TBAddButton(dialog, ItemColors, 70, 160, 80, 16, ColorsButtonFlags, text(TextColors), "",
              text(TextColorsHelp), DrawRampButton, 0, 0, OnColorsClicked);

  // Rendering quality.
  AddSetting<ItemQuality>(dialog, 70, 190, 80, nullptr);
  TBAddPopupItem(dialog, ItemQuality, text(TextLow), 0, 0);
  TBAddPopupItem(dialog, ItemQuality, text(TextHigh), 1, 0);
  AddSetting<ItemSampling>(dialog, 70, 210, 40, nullptr);
  AddSetting<ItemRaytracing>(dialog, 114, 230, 0, nullptr);

  // Lighted and Shaded.
  AddSetting<ItemLighted>(dialog, 264, 30, 0, OnLightShadeChanged);
  AddSetting<ItemShaded>(dialog, 264, 50, 0, OnLightShadeChanged);
  AddSetting<ItemPower>(dialog, 220, 70, 40, nullptr);
  AddSetting<ItemSize>(dialog, 220, 90, 40, nullptr);

  // Fade.
  AddSetting<ItemFade>(dialog, 264, 120, 0, OnFadeChanged);
  AddSetting<ItemMultiplier>(dialog, 220, 140, 40, nullptr);

  // Volumic haze.
  AddSetting<ItemHaze>(dialog, 264, 170, 0, OnHazeChanged);
  AddSetting<ItemDensity>(dialog, 220, 190, 40, nullptr);

  TBAddButton(dialog, ItemApply, 165, 220, 125, 25, ApplyButtonFlags, "", text(TextApply),
              text(TextApplyHelp), nullptr, 0, 0, OnApplyClicked);

  RefreshPanelFlags(dialog);
  return 1;
}
