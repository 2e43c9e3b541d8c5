// The ten exported entry points. The module-definition file exports exactly
// these, undecorated, cdecl.
#pragma once

#include "platform/interface/HostInterface.h"

#if defined(_WIN32)
#define PLUGIN_EXPORT
#else
// Keeps the entry points visible to the host even when the module is built with hidden symbols by
// default.
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
PLUGIN_EXPORT int32_t SOLVANE_CDECL PI_Open(FilterRecord *record);
PLUGIN_EXPORT int32_t SOLVANE_CDECL PI_Close(FilterRecord *record);
PLUGIN_EXPORT int32_t SOLVANE_CDECL PI_About(FilterRecord *record);
PLUGIN_EXPORT int32_t SOLVANE_CDECL PI_Work(FilterRecord *record);
// A return of 1 marks the sequence as running, which keeps the frame memory between frames until
// PI_SequenceFinish.
PLUGIN_EXPORT int32_t SOLVANE_CDECL PI_SequenceStart(FilterRecord *record, int32_t frames);
PLUGIN_EXPORT int32_t SOLVANE_CDECL PI_Start(FilterRecord *record, double position,
                                             int32_t unused0, int32_t unused1);
PLUGIN_EXPORT void SOLVANE_CDECL PI_Finish(FilterRecord *record);
PLUGIN_EXPORT void SOLVANE_CDECL PI_SequenceFinish(FilterRecord *record);
PLUGIN_EXPORT int32_t SOLVANE_CDECL PI_Parameters(FilterRecord *record, int32_t unused);
// Finds the dialog by its window number. The result is 1 for every code, unknown ones included,
// and a null data block reads as zeros.
PLUGIN_EXPORT int32_t SOLVANE_CDECL PI_Msg(FilterRecord *record, int32_t code, int32_t window,
                                           int32_t *data);
}
