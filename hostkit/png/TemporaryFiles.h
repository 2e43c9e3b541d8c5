// The temporary files that writes have open at this moment, so that a process
// ended at once (a second Ctrl-C) removes them instead of leaving half a file.
// State: a fixed table of slots, claimed and released by the writing threads
// and read by the signal handler, which touches only atomics and unlink.
#pragma once

#include "hostkit/DurableFiles.h"

#include <string>

namespace hostkit {

// Remembers path until ForgetTemporary; -1 when every slot is taken (the
// write goes on, unremembered) or the path does not fit a slot.
int RememberTemporary(const std::string &path);
void ForgetTemporary(int slot);
// Creates a fresh temporary beside target (hostkit::CreateTemporaryBeside)
// and remembers it in slot; false once the process is being ended at once,
// or when the file cannot be made (slot -1, errno set).
bool CreateTemporary(const std::string &target, hostkit::DurableTemporary &file, int &slot);
// Removes every remembered file, after any creation under way has ended, and
// refuses those that follow: the process is about to end. Safe in a signal
// handler.
void RemoveTemporariesNow();

} // namespace hostkit
