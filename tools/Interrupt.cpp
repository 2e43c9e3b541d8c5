// Turns Ctrl-C into the toolbox's escape (see the header). Only lock-free
// atomics and file removal are used in the handler.
#include "tools/Interrupt.h"

#include "platform/toolbox/ToolboxUser.h"
#include "hostkit/png/TemporaryFiles.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace solvanetool {
namespace {

std::atomic<int> InterruptCount{0};

void OnInterrupt() {
  if (InterruptCount.fetch_add(1) >= 1) {
    // Ended at once: no half-written file stays behind.
    hostkit::RemoveTemporariesNow();
    std::_Exit(130);
  }
  TBUSetEscape(1);
}

#if defined(_WIN32)
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  OnInterrupt();
  return TRUE;
}
#else
void OnSignal(int) { OnInterrupt(); }
#endif

} // namespace

void CatchInterrupts() {
#if defined(_WIN32)
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // A signal the process was started with ignored (a shell script's
  // background job ignores SIGINT) stays ignored, as the shell meant.
  for (const int signal : {SIGINT, SIGTERM}) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
#endif
}

bool Interrupted() { return InterruptCount.load() > 0; }

} // namespace solvanetool
