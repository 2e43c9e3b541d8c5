// The rules that enable and disable panel items from the settings. No state.
#pragma once

#include "platform/interface/PlugInToolbox.h"

void RefreshPanelFlags(TBDialog *dialog);
// Whether Settings has one of the four options that light a frame on: Apply
// is offered, and does something, only then.
bool AnyLightingOption();
int32_t SOLVANE_CDECL OnPathChanged(TBDialog *dialog, int32_t item);
int32_t SOLVANE_CDECL OnLightShadeChanged(TBDialog *dialog, int32_t item);
int32_t SOLVANE_CDECL OnFadeChanged(TBDialog *dialog, int32_t item);
int32_t SOLVANE_CDECL OnHazeChanged(TBDialog *dialog, int32_t item);
