// The texts a host kit session was sent as host commands, picked by their
// first word, for tests that follow what the plug-in asked for. No state.
#pragma once

#include "hostkit/HostSession.h"

#include <string>
#include <vector>

// The commands that begin with word, in the order they were sent.
inline std::vector<std::string> CommandsStartingWith(const hostkit::HostSession &host,
                                                     const std::string &word) {
  std::vector<std::string> picked;
  for (const std::string &command : host.Commands())
    if (command.rfind(word, 0) == 0) picked.push_back(command);
  return picked;
}
