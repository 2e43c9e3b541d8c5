// Ctrl-C during a render: the first one presses the toolbox's escape key, so
// the plug-in stops at its next row as it does for a user's escape; a second
// one ends the process at once, removing the files being written. State: one
// process-wide flag set from the signal handler (or the console handler
// thread on Windows).
#pragma once

namespace solvanetool {

void CatchInterrupts();
bool Interrupted();

} // namespace solvanetool
