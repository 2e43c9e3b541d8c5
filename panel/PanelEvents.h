// Panel events and light positioning: PI_Msg, the marker and the Set, Colors
// and Apply buttons. Owns PickingActive and the marker state, on the host's
// thread.
#pragma once

#include "platform/interface/PlugInToolbox.h"

extern int32_t PickingActive;
extern double MarkerX;
extern double MarkerY;
extern int32_t MarkerRadius;

void DrawMarker(FilterRecord *record, int32_t x, int32_t y, int32_t mode);
// Ends a picking in progress and tells the host so; nothing when none is.
void EndPicking(FilterRecord *record);
int32_t SOLVANE_CDECL UpdateMarker(TBDialog *dialog, int32_t item);
int32_t SOLVANE_CDECL OnSetClicked(TBDialog *dialog, int32_t item);
int32_t SOLVANE_CDECL OnApplyClicked(TBDialog *dialog, int32_t item);
int32_t SOLVANE_CDECL OnColorsClicked(TBDialog *dialog, int32_t item);
int32_t SOLVANE_CDECL DrawRampButton(TBDialog *dialog, int32_t unused, int32_t x, int32_t y,
                                     int32_t width, int32_t height);
