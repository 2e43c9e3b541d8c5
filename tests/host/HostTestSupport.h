// Helpers for the host kit's own tests: calling ServiceCall as a
// plug-in does, with a block of words padded with zeros.
#pragma once

#include "hostkit/HostSession.h"

#include <initializer_list>
#include <vector>

inline HostWord Word(const void *pointer) { return reinterpret_cast<HostWord>(pointer); }

// Calls the session's ServiceCall through its record with the given words;
// the block has at least twelve words, the rest zero.
inline int32_t CallService(hostkit::HostSession &session, int32_t service,
                           std::initializer_list<HostWord> words) {
  std::vector<HostWord> block(words);
  if (block.size() < 12) block.resize(12, 0);
  FilterRecord &record = session.Record();
  return record.ServiceCall(&record, service, block.data());
}
