// The escape key: pressed by the user (TBUSetEscape) until released, polled by
// the render bands from any thread. State: EscapePressed, EscapeTestCount.
// The poll is not journaled: several bands call it once a row.
#include "platform/toolbox/ToolboxState.h"

extern "C" {

int32_t SOLVANE_CDECL TBTestEscape(TBDialog *dialog) {
  EscapeTestCount.fetch_add(1, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(ToolboxLock);
    if (FindLiveDialog(dialog) == nullptr) return 0;
  }
  return EscapePressed.load(std::memory_order_acquire) != 0 ? 1 : 0;
}

void SOLVANE_CDECL TBUSetEscape(int32_t pressed) {
  EscapePressed.store(pressed != 0 ? 1 : 0, std::memory_order_release);
}

int32_t SOLVANE_CDECL TBUEscapeTestCount(void) {
  return EscapeTestCount.load(std::memory_order_relaxed);
}

} // extern "C"
