// Preset files (".light" keyed text files) and the panel's File popup.
// Owns FileMenuChoice, written by the toolbox through the popup binding.
#pragma once

#include "platform/interface/PlugInToolbox.h"

extern int32_t FileMenuChoice;

int32_t SOLVANE_CDECL OnFileChosen(TBDialog *dialog, int32_t item);
int32_t RunPresetRequester(FilterRecord *record, int32_t mode);
int32_t LoadPreset(FilterRecord *record, const char *path);
int32_t SavePreset(FilterRecord *record, const char *path);
