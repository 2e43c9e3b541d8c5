// The data the fast render pass derives from the snapshot once per frame:
// alpha planes in row and in column order, distances to alpha and a
// summed-area table of alpha.
// FastFrame: written by PrepareFastFrame on the host's thread before any band
// starts, only read while the bands run, freed by ReleaseFastFrame.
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
  // With the column plane, Width × Height in row order, a byte a pixel read
  // as a signed one: at a transparent pixel its chessboard distance to the
  // nearest pixel holding alpha (at most 127, and 127 where none does); at an
  // opaque one, negated, its distance to the nearest one less than opaque (at
  // most 128); 0 elsewhere. A walk moves at most one pixel along each axis a
  // step, so for that many steps it meets only zeros, or only 255s. Walks
  // along columns read it across.
  uint8_t *Distance;
  // With a light on a whole pixel inside the image (SharedRays.h), Width ×
  // Height in row order: each pixel's shadow-ray occlusion toward
  // (RayLightX, RayLightY), or RayWalked. Summed for the falloff RayFalloff:
  // pixels beyond it, the light's own pixel and, unless RayEveryPixel, pixels
  // without alpha may hold anything.
  uint32_t *RayOcclusion;
  double RayLightX, RayLightY, RayFalloff;
  bool RayEveryPixel;
  size_t Bytes; // everything above, for the memory report
};

extern FastFrameData FastFrame;

// Readable bytes before and after each alpha plane.
constexpr size_t PlanePadding = 16;

// true when FastFrame was made from the current snapshot with this alpha
// byte and holds everything a band with these settings reads.
bool FastFrameServes(int32_t alphaIndex, const RenderSettings &settings);
