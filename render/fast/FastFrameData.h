// The data the fast render pass derives from the snapshot once per frame:
// alpha planes in row and in column order, the runs ahead of the walks, a
// summed-area table of alpha, and the scratch a job keeps them in.
// A FastScratch is written by PrepareFastFrame on the job owner's thread
// before any band starts, only read while the bands run, released by
// ReleaseFastFrame; each job in flight needs its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/RenderSettings.h"

struct FastFrameData {
  bool Ready;
  int32_t Width;
  int32_t Height;
  int32_t AlphaIndex;
  const uint8_t *SnapshotPixels; // the snapshot this was derived from
  // Each null when the frame's settings do not read it.
  uint8_t *Alpha;              // Width × Height, row after row
  uint8_t *AlphaByColumn;      // Height × Width, column after column
  uint8_t *AlphaBlock;         // the allocations of the two planes, which
  uint8_t *AlphaByColumnBlock; // begin PlanePadding bytes into them
  // (Width + 1) × (Height + 1): entry (x, y) at y × (Width + 1) + x holds the
  // alpha sum over columns 0 … x − 1 and rows 0 … y − 1, modulo 2^32
  // (window sums are exact below 2^32 / 255 pixels).
  uint32_t *AlphaSums;
  // With the column plane: the runs ahead (RunsAhead.h) of walks toward (RunsLightX, RunsLightY)
  // that have not reached its column (its row): [0] along rows, in column
  // order (a column's bytes one after the other), toward higher columns
  // left of the light and lower ones right of it, 0 in the light's own
  // column; [1] along columns, in row order, likewise for rows.
  uint8_t *RunsAhead[2];
  double RunsLightX, RunsLightY;
  // With a light on a whole pixel inside the image (SharedRays.h), Width ×
  // Height in row order: each pixel's shadow-ray occlusion toward
  // (RayLightX, RayLightY), or RayWalked. Summed for the falloff RayFalloff:
  // pixels beyond it and the light's own pixel may hold anything.
  uint32_t *RayOcclusion;
  double RayLightX, RayLightY, RayFalloff;
  size_t Bytes; // everything above, for the memory report
};

// Planes made for frames of one size, kept until a frame of another size or
// FreeFastFramePlanes. Each is made the first time a frame's settings need it.
struct FastKeptPlanes {
  int32_t Width, Height;
  uint8_t *AlphaBlock, *AlphaByColumnBlock; // PlanePadding bytes each side
  uint8_t *RunsAhead[2];
  uint8_t *RunScratch; // four run lines for each unit of the runs ahead
  int32_t RunScratchUnits;
  uint32_t *AlphaSums;
  uint32_t *SumEdges; // each row's sums at the edges of the sums' strips
  uint32_t *RayOcclusion;
  uint32_t *RayDepths; // SharedRayDepths entries for each unit of the shared rays
  uint8_t *Done;       // with a runner, a flag for each unit of the job running
  size_t Bytes;
};

// The job of the running preparation: written on the calling thread before
// a run, only read by its bands.
struct FastPreparation {
  const uint8_t *CopyFrom;
  uint8_t *Snapshot;
  size_t CopyFirst, CopyEnd; // the rows of CopyFrom copied
  size_t Width, Height;
  int32_t AlphaIndex;
  int32_t ChunkRows;
  int32_t RunChunks; // chunks of each plane of the runs ahead, 0 without them
  int32_t RayUnits;  // units of the third call, the shared rays; 0 without them
  double RayFalloff;
  int32_t Units; // of the call running
};

// The fast pass's scratch of one render job: the frame's data as the bands
// read it, the planes behind it and the preparation running. All zero is
// empty; FreeFastFramePlanes gives its memory back.
struct FastScratch {
  FastFrameData Frame;
  FastKeptPlanes Kept;
  FastPreparation Preparation;
};

// Readable bytes before and after each alpha plane.
constexpr size_t PlanePadding = 16;

// true when fast.Frame was made from this snapshot with this alpha byte and
// holds everything a band with these settings reads.
bool FastFrameServes(const FastScratch &fast, const ImageBlock &snapshot, int32_t alphaIndex,
                     const RenderSettings &settings);
