// Holds the thread's floating-point traps off while a render band runs, and
// gives the host's settings back afterwards. Owns no state beyond the record
// the caller keeps on its stack.
// Hosts may run their threads with traps enabled; the C library's
// feholdexcept does not mask the SSE unit's traps on every target, so they
// are masked here directly as well.
#pragma once

#include <cfenv>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define SOLVANE_HOLD_SSE 1
#endif

struct FloatingPointHold {
  std::fenv_t Environment;
#if defined(SOLVANE_HOLD_SSE)
  unsigned int ControlStatus;
#endif
};

inline void HoldFloatingPointTraps(FloatingPointHold &hold) {
#if defined(SOLVANE_HOLD_SSE)
  hold.ControlStatus = _mm_getcsr();
#endif
  std::feholdexcept(&hold.Environment);
#if defined(SOLVANE_HOLD_SSE)
  // All six exception masks set, their flags cleared; rounding unchanged.
  _mm_setcsr((hold.ControlStatus | 0x1F80u) & ~0x3Fu);
#endif
}

inline void ReleaseFloatingPointTraps(const FloatingPointHold &hold) {
  std::fesetenv(&hold.Environment);
#if defined(SOLVANE_HOLD_SSE)
  _mm_setcsr(hold.ControlStatus);
#endif
}
