// A host session's dialogs answered on a terminal. No state.
#pragma once

#include "hostkit/HostSession.h"

#include <cstdio>

namespace hostkit {

// Answers the session's messages, confirmations and file requester on a
// terminal: messages are written to out (UTF-8), a confirmation asks for 1
// (first button) or 2 on in, the requester asks for a path (an empty line
// or the end of input cancels). Only the queues the session already holds
// come first.
void UseTerminal(HostSession &session, FILE *in, FILE *out);

} // namespace hostkit
