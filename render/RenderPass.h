// The light render pass: lights one band of rows of a job's target from its
// snapshot. Bands of one job may run on several threads at once.
#pragma once

#include "render/RenderJob.h"

// Lights rows firstRow … lastRow of job.Target; 1 when done, 0 when stopped.
int32_t RenderBand(RenderJob &job, int32_t firstRow, int32_t lastRow);
