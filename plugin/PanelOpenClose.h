// Opening and closing the control panel: PI_Parameters, its close callback,
// and the re-opening at PI_Open. Moves the settings between the preference
// store and the Settings record, on the host's thread.
#pragma once

#include "platform/interface/PlugInToolbox.h"

int32_t SOLVANE_CDECL OnPanelClosed(TBDialog *dialog, int32_t x, int32_t y, int32_t unused0,
                                    int32_t unused1, int32_t flag);
// Last step of PI_Open: opens the panel when "WASOPEN" reads "yes".
void ReopenPanelIfWasOpen(FilterRecord *record);
