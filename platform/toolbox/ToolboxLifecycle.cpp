// Toolbox set-up and shut-down, the About box, and the reset between tests.
// State: ToolboxState.CurrentRecord and .AboutText; the reset clears it all.
#include "platform/toolbox/ToolboxState.h"

extern "C" {

int32_t SOLVANE_CDECL TBInit(FilterRecord *record, double version) {
  (void)version;
  JournalCall("TBInit", {});
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxState.CurrentRecord = record;
  return 1;
}

int32_t SOLVANE_CDECL TBExit(FilterRecord *record) {
  (void)record;
  JournalCall("TBExit", {});
  // The current record stays: the plug-in releases its blocks after TBExit,
  // and a bad release there must still count against it.
  return 1;
}

int32_t SOLVANE_CDECL TBAboutBox(FilterRecord *record, const char *text) {
  (void)record;
  JournalCall("TBAboutBox", {});
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxState.AboutText = text != nullptr ? text : "";
  return 1;
}

const char *SOLVANE_CDECL TBULastAboutText(void) {
  std::lock_guard<std::mutex> lock(ToolboxLock);
  return ToolboxState.AboutText.c_str();
}

void SOLVANE_CDECL TBUReset(void) {
  {
    std::lock_guard<std::mutex> lock(ToolboxLock);
    ForgetToolboxState();
  }
  EscapePressed.store(0);
  EscapeTestCount.store(0);
  ClearJournal();
}

} // extern "C"
