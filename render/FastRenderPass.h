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

// Which rows of copyFrom PrepareFastFrame copies into the snapshot: all of
// them, or only those that bands with the frame's settings read there (see
// SnapshotRowsRead), for an owner whose snapshot nothing but those bands
// reads.
enum class SnapshotCopy { AllRows, RowsRead };

// Derives into fast from snapshot what bands rendering with these settings
// read (nothing for settings without shadow rays or edge probes). With
// copyFrom, first copies that image (the snapshot's size) into the snapshot's
// pixels, the rows `copy` says, in bands of rows beside the rest, whatever
// else fails (then every row). false when memory is short; RenderBandFast
// then falls back to the plain pass, as it does for any band whose settings
// need data that was not made.
bool PrepareFastFrame(FastScratch &fast, const ImageBlock &snapshot, int32_t alphaIndex,
                      const RenderSettings &settings, const uint8_t *copyFrom = nullptr,
                      const PreparationRunner *runner = nullptr,
                      SnapshotCopy copy = SnapshotCopy::AllRows);

// Rows first … end − 1 of a width × height snapshot hold all that bands of
// RenderBandFast with these settings read of it, and of the plain pass they
// may fall back to. All rows but for the fade alone:
// its pixels follow from the host's own, and only rows whose mirror images
// below the light take their new pixels (TwinRows) are read.
void SnapshotRowsRead(const RenderSettings &settings, int32_t width, int32_t height, int32_t *first,
                      int32_t *end);
// The frame's data stops serving bands; its planes are kept for the next
// frame of the same size.
void ReleaseFastFrame(FastScratch &fast);
// Frees the kept planes (the job owner's closing, or a frame of another size).
void FreeFastFramePlanes(FastScratch &fast);

// Same contract and result as RenderBand; from job.Fast where it was
// prepared for the job's snapshot, alpha byte and settings.
int32_t RenderBandFast(RenderJob &job, int32_t firstRow, int32_t lastRow);
