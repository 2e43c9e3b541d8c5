// The journal of a host session: each service call as the host received
// it, kept for the tests and for hostile-host runs. No state.
#pragma once

#include "platform/interface/HostInterface.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hostkit {

// One service call as the host received it. Words holds exactly the words
// the service reads (none for an unknown service). Texts[i] is the text
// behind word i when that word is a text pointer (read up to its zero, at
// most JournalTextLimit bytes), std::nullopt otherwise or when the pointer is
// null. Reply is what the host wrote into a reply buffer (139, 729, 740).
struct JournalEntry {
  int32_t Service = 0;
  std::vector<HostWord> Words;
  std::vector<std::optional<std::string>> Texts;
  std::optional<std::string> Reply;
  int32_t Result = 0;
  bool OnHostThread = true;
  bool Known = true;
};

constexpr size_t JournalTextLimit = 65536;

} // namespace hostkit
