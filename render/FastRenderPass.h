// The fast render pass: the same bytes as RenderBand, computed with data
// derived once per frame from a job's snapshot into its FastScratch.
// PrepareFastFrame runs on the job owner's thread after the snapshot is taken
// and before any band starts; ReleaseFastFrame after the last band. The
// bands only read what it made.
#pragma once

#include "render/RenderPass.h"
#include "render/fast/FastFrameData.h"

// How a frame's preparation is spread over processors. Run hands `worker`
// the snapshot's rows first … last (all of them) and `data` in bands, each
// row in one band, possibly on several threads at once, and returns when all
// are done, as service 968 does; the worker does the share of the
// preparation that belongs to its rows, and what the rows a runner leaves out
// hold is done afterwards on the calling thread. Without a runner, or for
// images below MinimumPixels, the calling thread does everything.
struct PreparationRunner {
  int32_t (*Run)(void *context, BandWorkerFunction worker, int32_t first, int32_t last, void *data);
  void *Context;
  int32_t Processors;    // bands worth making
  int64_t MinimumPixels; // smaller images are prepared on the calling thread
  int32_t ChunkRows;     // the least rows of a band of distances; 0: the default
};

// Derives into fast from snapshot what bands rendering with these settings
// read (nothing for settings without shadow rays or edge probes). With
// copyFrom, first copies that image (the snapshot's size) into the snapshot's
// pixels, in bands of rows beside the rest, whatever else fails. false when
// memory is short; RenderBandFast then falls back to the plain pass, as it
// does for any band whose settings need data that was not made.
bool PrepareFastFrame(FastScratch &fast, const ImageBlock &snapshot, int32_t alphaIndex,
                      const RenderSettings &settings, const uint8_t *copyFrom = nullptr,
                      const PreparationRunner *runner = nullptr);
// The frame's data stops serving bands; its planes are kept for the next
// frame of the same size.
void ReleaseFastFrame(FastScratch &fast);
// Frees the kept planes (the job owner's closing, or a frame of another size).
void FreeFastFramePlanes(FastScratch &fast);

// Same contract and result as RenderBand; from job.Fast where it was
// prepared for the job's snapshot, alpha byte and settings.
int32_t RenderBandFast(RenderJob &job, int32_t firstRow, int32_t lastRow);
