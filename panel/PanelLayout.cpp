// The panel builder: every item of the control panel with its place, texts
// in the current language, bound settings field, range and callbacks, added
// in a fixed order. Owns no state; the items bind to Settings and
// FileMenuChoice.
#include "panel/PanelLayout.h"

#include "base/MessageCatalogue.h"
#include "panel/EnablingRules.h"
#include "panel/PanelEvents.h"
#include "panel/Presets.h"
#include "settings/BoxRanges.h"
#include "settings/RenderSettings.h"

namespace {

// Flags of the items' kinds, as the toolbox knows them.
constexpr int32_t SetButtonFlags = 0x10001;
constexpr int32_t ColorsButtonFlags = 0;
constexpr int32_t ApplyButtonFlags = 1;
constexpr int32_t FilePopupFlags = 0x200;
constexpr int32_t FrameBar = 0;
constexpr int32_t FrameGroup = 1;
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

struct FramePlace {
  int32_t Item, X, Y, Width, Height, Style;
};

constexpr FramePlace GroupFrames[] = {
    {FramePosition, 5, 25, 150, 85, FrameGroup}, {FrameLight, 5, 115, 150, 65, FrameGroup},
    {FrameQuality, 5, 185, 150, 65, FrameGroup}, {FrameShading, 160, 25, 135, 85, FrameGroup},
    {FrameFade, 160, 115, 135, 45, FrameGroup},  {FrameHaze, 160, 165, 135, 45, FrameGroup},
};

// Message numbers of the texts.
enum PanelText : int32_t {
  TextFile = 20,
  TextFileHelp = 21,
  TextLoad = 22,
  TextSave = 23,
  TextAbout = 24,
  TextPosition = 25,
  TextSet = 26,
  TextSetHelp = 27,
  TextPath = 28,
  TextPathHelp = 29,
  TextStatic = 30,
  TextStroke = 31,
  TextXHelp = 32,
  TextYHelp = 33,
  TextStrength = 34,
  TextStrengthHelp = 35,
  TextFalloff = 36,
  TextFalloffHelp = 37,
  TextColors = 38,
  TextColorsHelp = 39,
  TextQuality = 40,
  TextQualityHelp = 41,
  TextLow = 42,
  TextHigh = 43,
  TextSampling = 45,
  TextSamplingHelp = 46,
  TextRaytracing = 47,
  TextRaytracingHelp = 48,
  TextLighted = 49,
  TextLightedHelp = 50,
  TextShaded = 51,
  TextShadedHelp = 52,
  TextPower = 53,
  TextPowerHelp = 54,
  TextSize = 55,
  TextSizeHelp = 56,
  TextFade = 57,
  TextFadeHelp = 58,
  TextMult = 59,
  TextMultHelp = 60,
  TextHaze = 61,
  TextHazeHelp = 62,
  TextDensity = 63,
  TextDensityHelp = 64,
  TextApply = 65,
  TextApplyHelp = 69,
};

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
  TBAddPopup(dialog, ItemPath, 70, 50, 80, 16, text(TextPath), "", text(TextPathHelp),
             &Settings.PositionSource, OnPathChanged);
  TBAddPopupItem(dialog, ItemPath, text(TextStatic), 0, 0);
  TBAddPopupItem(dialog, ItemPath, text(TextStroke), 1, 0);
  TBAddDoubleBox(dialog, ItemLightX, 70, 70, 50, 16, "X", text(TextXHelp), "%.2lf", "",
                 &Settings.LightX, LightPositionRange.Minimum, LightPositionRange.Maximum, 0.5, 1,
                 UpdateMarker);
  TBAddDoubleBox(dialog, ItemLightY, 70, 90, 50, 16, "Y", text(TextYHelp), "%.2lf", "",
                 &Settings.LightY, LightPositionRange.Minimum, LightPositionRange.Maximum, 0.5, 1,
                 UpdateMarker);

  // The light itself.
  TBAddIntBox(dialog, ItemStrength, 70, 120, 40, 16, text(TextStrength), text(TextStrengthHelp),
              "%d", "%", &Settings.Force, ForceRange.Minimum, ForceRange.Maximum, 1, 1, nullptr);
  TBAddIntBox(dialog, ItemFalloff, 70, 140, 40, 16, text(TextFalloff), text(TextFalloffHelp), "%d",
              "", &Settings.Falloff, FalloffRange.Minimum, FalloffRange.Maximum, 1, 1,
              UpdateMarker);
  TBAddButton(dialog, ItemColors, 70, 160, 80, 16, ColorsButtonFlags, text(TextColors), "",
              text(TextColorsHelp), DrawRampButton, 0, 0, OnColorsClicked);

  // Rendering quality.
  TBAddPopup(dialog, ItemQuality, 70, 190, 80, 16, text(TextQuality), "", text(TextQualityHelp),
             &Settings.RenderMode, nullptr);
  TBAddPopupItem(dialog, ItemQuality, text(TextLow), 0, 0);
  TBAddPopupItem(dialog, ItemQuality, text(TextHigh), 1, 0);
  TBAddIntBox(dialog, ItemSampling, 70, 210, 40, 16, text(TextSampling), text(TextSamplingHelp),
              "%d", "", &Settings.SampleSize, SampleSizeRange.Minimum, SampleSizeRange.Maximum, 1,
              1, nullptr);
  TBAddCheckBox(dialog, ItemRaytracing, 114, 230, text(TextRaytracing), text(TextRaytracingHelp),
                &Settings.Rays, 0, nullptr);

  // Lighted and Shaded.
  TBAddCheckBox(dialog, ItemLighted, 264, 30, text(TextLighted), text(TextLightedHelp),
                &Settings.Lighten, 0, OnLightShadeChanged);
  TBAddCheckBox(dialog, ItemShaded, 264, 50, text(TextShaded), text(TextShadedHelp),
                &Settings.Darken, 0, OnLightShadeChanged);
  TBAddDoubleBox(dialog, ItemPower, 220, 70, 40, 16, text(TextPower), text(TextPowerHelp), "%.0lf",
                 "%", &Settings.ShadeForce, ShadeForceRange.Minimum, ShadeForceRange.Maximum, 1.0,
                 1, nullptr);
  TBAddIntBox(dialog, ItemSize, 220, 90, 40, 16, text(TextSize), text(TextSizeHelp), "%d", "",
              &Settings.Shadow, ShadowRange.Minimum, ShadowRange.Maximum, 1, 1, nullptr);

  // Fade.
  TBAddCheckBox(dialog, ItemFade, 264, 120, text(TextFade), text(TextFadeHelp),
                &Settings.DistanceFade, 0, OnFadeChanged);
  TBAddDoubleBox(dialog, ItemMultiplier, 220, 140, 40, 16, text(TextMult), text(TextMultHelp),
                 "%.1lf", "X", &Settings.FadeMultiplier, FadeMultiplierRange.Minimum,
                 FadeMultiplierRange.Maximum, 0.1, 1, nullptr);

  // Volumic haze.
  TBAddCheckBox(dialog, ItemHaze, 264, 170, text(TextHaze), text(TextHazeHelp), &Settings.Glow, 0,
                OnHazeChanged);
  TBAddDoubleBox(dialog, ItemDensity, 220, 190, 40, 16, text(TextDensity), text(TextDensityHelp),
                 "%.0lf", "%", &Settings.Multiplier, MultiplierRange.Minimum,
                 MultiplierRange.Maximum, 1.0, 1, nullptr);

  TBAddButton(dialog, ItemApply, 165, 220, 125, 25, ApplyButtonFlags, "", text(TextApply),
              text(TextApplyHelp), nullptr, 0, 0, OnApplyClicked);

  RefreshPanelFlags(dialog);
  return 1;
}
