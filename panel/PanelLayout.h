// The control panel's layout: the items' places and callbacks; their numbers
// are settings/PanelItems.h's, the settings' texts, fields and ranges the
// settings' table's.
#pragma once

#include "platform/interface/PlugInToolbox.h"
#include "settings/PanelItems.h"

constexpr int32_t PanelWidth = 300;
constexpr int32_t PanelHeight = 273;

int32_t SOLVANE_CDECL BuildPanel(TBDialog *dialog);
