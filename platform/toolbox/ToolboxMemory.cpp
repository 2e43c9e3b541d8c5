// The plug-in's memory: every block is counted against the FilterRecord of
// the last TBInit and kept in a registry of live blocks, so a release finds
// its record without reading the block, and a release of an unknown or
// already released block is caught. State: ToolboxState.Blocks / .Records.
#include "platform/toolbox/ToolboxState.h"

#include <cstdlib>

extern "C" {

void *SOLVANE_CDECL alloue_memoire(int32_t size) {
  JournalCall("alloue_memoire", {size});
  std::lock_guard<std::mutex> lock(ToolboxLock);
  if (ToolboxState.FailAllocations > 0) {
    --ToolboxState.FailAllocations;
    return nullptr;
  }
  if (size < 0) return nullptr;
  // A zero-byte request still gets a block of its own, so that it can be
  // told apart and released like any other.
  void *block = std::malloc(size > 0 ? static_cast<size_t>(size) : 1);
  if (block == nullptr) return nullptr;
  ToolboxState.Blocks[block] = {ToolboxState.CurrentRecord, size};
  ++ToolboxState.Records[ToolboxState.CurrentRecord].Live;
  return block;
}

void SOLVANE_CDECL libere_memoire(void *block) {
  JournalCall("libere_memoire", {});
  if (block == nullptr) return; // as free(NULL): nothing to release
  std::lock_guard<std::mutex> lock(ToolboxLock);
  auto found = ToolboxState.Blocks.find(block);
  if (found == ToolboxState.Blocks.end()) {
    ++ToolboxState.Records[ToolboxState.CurrentRecord].Faults;
    return;
  }
  --ToolboxState.Records[found->second.Record].Live;
  ToolboxState.Blocks.erase(found);
  std::free(block);
}

int32_t SOLVANE_CDECL verifie_memoire(FilterRecord *record) {
  JournalCall("verifie_memoire", {});
  std::lock_guard<std::mutex> lock(ToolboxLock);
  auto found = ToolboxState.Records.find(record);
  if (found == ToolboxState.Records.end()) return 1;
  return found->second.Live == 0 && found->second.Faults == 0 ? 1 : 0;
}

int32_t SOLVANE_CDECL TBULiveAllocations(const FilterRecord *record) {
  std::lock_guard<std::mutex> lock(ToolboxLock);
  auto found = ToolboxState.Records.find(record);
  return found == ToolboxState.Records.end() ? 0 : found->second.Live;
}

void SOLVANE_CDECL TBUFailAllocations(int32_t count) {
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxState.FailAllocations = count > 0 ? count : 0;
}

} // extern "C"
