// The rules that enable and disable panel items from the settings, and the
// change callbacks of the items that govern them. Owns no state: every rule
// reads Settings and always issues its flag calls.
#include "panel/EnablingRules.h"

#include "panel/PanelLayout.h"
#include "settings/RenderSettings.h"

namespace {

void SetEnabled(TBDialog *dialog, int32_t item, int32_t bits, bool enabled) {
  if (enabled)
    TBChangeBoxFlags(dialog, item, 0, bits);
  else
    TBChangeBoxFlags(dialog, item, bits, 0);
}

void ApplyPositionRule(TBDialog *dialog) {
  // Values other than Static and Stroke leave the items as the toolbox has them.
  if (Settings.PositionSource != 0 && Settings.PositionSource != 1) return;
  const bool enabled = Settings.PositionSource == 0;
  SetEnabled(dialog, ItemSet, TBFlagButtonDisabled, enabled);
  SetEnabled(dialog, ItemLightX, TBFlagDisabled, enabled);
  SetEnabled(dialog, ItemLightY, TBFlagDisabled, enabled);
}

void ApplyShadingRule(TBDialog *dialog) {
  const bool enabled = Settings.Lighten != 0 || Settings.Darken != 0;
  SetEnabled(dialog, ItemPower, TBFlagDisabled, enabled);
  SetEnabled(dialog, ItemSize, TBFlagDisabled, enabled);
}

void ApplyFadeRule(TBDialog *dialog) {
  SetEnabled(dialog, ItemMultiplier, TBFlagDisabled, Settings.DistanceFade != 0);
}

void ApplyHazeRule(TBDialog *dialog) {
  SetEnabled(dialog, ItemDensity, TBFlagDisabled, Settings.Glow != 0);
}

void ApplyApplyRule(TBDialog *dialog) {
  SetEnabled(dialog, ItemApply, TBFlagButtonDisabled, AnyLightingOption());
}

// A change to an option the Apply button also reads: the option's own rule,
// then the button's.
int32_t OptionChanged(TBDialog *dialog, void (*rule)(TBDialog *)) {
  if (dialog == nullptr) return 1;
  rule(dialog);
  ApplyApplyRule(dialog);
  return 1;
}

} // namespace

bool AnyLightingOption() {
  return Settings.Lighten != 0 || Settings.Darken != 0 || Settings.Glow != 0 ||
         Settings.DistanceFade != 0;
}

void RefreshPanelFlags(TBDialog *dialog) {
  if (dialog == nullptr) return;
  ApplyPositionRule(dialog);
  ApplyShadingRule(dialog);
  ApplyFadeRule(dialog);
  ApplyHazeRule(dialog);
  ApplyApplyRule(dialog);
}

int32_t SOLVANE_CDECL OnPathChanged(TBDialog *dialog, int32_t) {
  if (dialog != nullptr) ApplyPositionRule(dialog);
  return 1;
}

int32_t SOLVANE_CDECL OnLightShadeChanged(TBDialog *dialog, int32_t) {
  return OptionChanged(dialog, ApplyShadingRule);
}

int32_t SOLVANE_CDECL OnFadeChanged(TBDialog *dialog, int32_t) {
  return OptionChanged(dialog, ApplyFadeRule);
}

int32_t SOLVANE_CDECL OnHazeChanged(TBDialog *dialog, int32_t) {
  return OptionChanged(dialog, ApplyHazeRule);
}
