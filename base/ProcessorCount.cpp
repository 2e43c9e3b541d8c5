// The processors of the process's affinity (see the header): Windows'
// process mask, Linux's scheduler set. No state.
#include "base/ProcessorCount.h"

#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

int32_t AllowedProcessorCount() {
#if defined(_WIN32)
  DWORD_PTR processMask = 0, systemMask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) && processMask != 0) {
    int32_t count = 0;
    for (; processMask != 0; processMask &= processMask - 1)
      ++count;
    return count;
  }
#else
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return count;
  }
#endif
  unsigned count = std::thread::hardware_concurrency();
  // 0 means the system could not tell: one processor is always there.
  if (count == 0) return 1;
  return count > static_cast<unsigned>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(count);
}
