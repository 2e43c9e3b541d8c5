// The fast render pass: the same bytes as RenderBand, computed with data
// derived once per frame from the snapshot. PrepareFastFrame runs on the
// host's thread after the snapshot is taken and before any band starts;
// ReleaseFastFrame after the last band. The bands only read what it made.
#pragma once

#include "render/RenderPass.h"

// Derives from SourceSnapshot what bands rendering with these settings read
// (nothing for settings without shadow rays or edge probes). false when
// memory is short; RenderBandFast then falls back to the plain pass, as it
// does for any band whose settings need data that was not made.
bool PrepareFastFrame(int32_t alphaIndex, const RenderSettings &settings);
void ReleaseFastFrame();

// Same contract and result as RenderBand.
int32_t RenderBandFast(FilterRecord *record, ImageBlock *image, RenderSettings settings,
                       int32_t firstRow, int32_t lastRow);
