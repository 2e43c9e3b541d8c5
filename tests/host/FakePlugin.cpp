// A plug-in library of the smallest kind, for loading by path: PI_Open
// shows one message through the host; the other entry points answer 1.
// Built twice, once without PI_Msg, to check the loader names what lacks.
#include "platform/interface/HostInterface.h"

#if defined(_WIN32)
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

FAKE_EXPORT int32_t SOLVANE_CDECL PI_Open(FilterRecord *record) {
  HostWord block[8] = {reinterpret_cast<HostWord>("opened by path")};
  return record->ServiceCall(record, ServiceShowMessage, block);
}
FAKE_EXPORT int32_t SOLVANE_CDECL PI_Close(FilterRecord *) { return 1; }
FAKE_EXPORT int32_t SOLVANE_CDECL PI_About(FilterRecord *) { return 1; }
FAKE_EXPORT int32_t SOLVANE_CDECL PI_Work(FilterRecord *) { return 1; }
FAKE_EXPORT int32_t SOLVANE_CDECL PI_SequenceStart(FilterRecord *, int32_t) { return 1; }
FAKE_EXPORT int32_t SOLVANE_CDECL PI_Start(FilterRecord *, double, int32_t, int32_t) { return 1; }
FAKE_EXPORT void SOLVANE_CDECL PI_Finish(FilterRecord *) {}
FAKE_EXPORT void SOLVANE_CDECL PI_SequenceFinish(FilterRecord *) {}
FAKE_EXPORT int32_t SOLVANE_CDECL PI_Parameters(FilterRecord *, int32_t) { return 1; }
#if !defined(FAKE_PLUGIN_WITHOUT_MSG)
FAKE_EXPORT int32_t SOLVANE_CDECL PI_Msg(FilterRecord *, int32_t, int32_t, int32_t *) { return 1; }
#endif
