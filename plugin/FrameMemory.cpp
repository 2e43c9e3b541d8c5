// KeptSnapshotPixels and FreeFrameMemory. Fresh pages for a large block
// cost about as much as copying into it, and freeing them again as much
// once more, every frame: the block is kept instead. Owns the snapshot's
// block and its size, and the fast pass's scratch.
#include "plugin/FrameMemory.h"

#include <cstdlib>

#include "base/PluginState.h"
#include "render/FastRenderPass.h"

FastScratch FrameFastScratch = {};
bool SequenceRunning = false;

namespace {
uint8_t *SnapshotBlock = nullptr;
size_t SnapshotBlockBytes = 0;
} // namespace

uint8_t *KeptSnapshotPixels(size_t bytes) {
  if (SnapshotBlock != nullptr && SnapshotBlockBytes == bytes) return SnapshotBlock;
  std::free(SnapshotBlock);
  SnapshotBlock = static_cast<uint8_t *>(std::malloc(bytes));
  SnapshotBlockBytes = SnapshotBlock != nullptr ? bytes : 0;
  return SnapshotBlock;
}

void FreeFrameMemory() {
  std::free(SnapshotBlock);
  SnapshotBlock = nullptr;
  SnapshotBlockBytes = 0;
  FreeFastFramePlanes(FrameFastScratch);
}

void FreeFrameMemoryUnlessInUse() {
  if (!SequenceRunning && PanelDialog == nullptr) FreeFrameMemory();
}
