// The memory a frame needs beyond the host's image, kept from one frame to
// the next of the same size while frames follow each other: the snapshot's
// pixels and the fast pass's scratch. Written on the host's thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/fast/FastFrameData.h"

// The fast pass's planes of the frames PI_Work renders.
extern FastScratch FrameFastScratch;

// A block of `bytes` for the snapshot: the last frame's when it had the same
// size, otherwise a new one (the old one freed first); null when the heap
// refuses.
uint8_t *KeptSnapshotPixels(size_t bytes);
// Frees the snapshot's block and the fast pass's planes (PI_Close).
void FreeFrameMemory();

// Whether a sequence runs: from a PI_SequenceStart that returned 1 to
// PI_SequenceFinish. Host's thread only.
extern bool SequenceRunning;
// The frame memory is kept for the next frame while a sequence runs or the
// panel is open (the user is trying settings out); otherwise, in a host's
// 32-bit address space, it is given back: after a frame rendered outside
// both and when the panel closes (the end of a sequence and PI_Close free it
// in any case).
void FreeFrameMemoryUnlessInUse();
