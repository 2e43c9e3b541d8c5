// The light render pass and the shared state of one frame's bands: the
// snapshot they all read and the flag that stops them all.
// SourceSnapshot: written by PI_Work on the host's thread before any band
// starts, only read by the bands. RenderAborted: cleared by PI_Work, set by
// any band, read by every band at each row start.
#pragma once

#include <atomic>

#include "settings/RenderSettings.h"

extern ImageBlock SourceSnapshot;
extern std::atomic<int32_t> RenderAborted;

// Lights rows firstRow … lastRow of image; 1 when done, 0 when stopped.
int32_t RenderBand(FilterRecord *record, ImageBlock *image, RenderSettings settings,
                   int32_t firstRow, int32_t lastRow);
