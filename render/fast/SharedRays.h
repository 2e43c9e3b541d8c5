// The shadow rays of a frame whose light sits on a whole pixel inside the
// image, summed line by line instead of ray by ray: every ray toward such a
// light reads, away from the few points where its line crosses a pixel
// corner exactly, the pixels its exact line passes through, so rays on one
// line through the light, and rays of nearby slopes up to where their lines
// part, read the same pixels. Reads FastFrame's alpha planes; writes only the
// rays of the unit it is given into FastFrame's ray plane.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/fast/FastFrameData.h"

// In the ray plane: the pixel's ray must be walked (it passes a pixel corner
// exactly where the pixels on either side differ, or it was not summed).
constexpr uint32_t RayWalked = 0xFFFFFFFFu;

// Whether the rays toward (lightX, lightY) in a width × height frame are
// summed together: the light on a whole pixel inside an image whose sides
// are below 2^15.
bool RaysShared(int32_t width, int32_t height, double lightX, double lightY);

// The units a frame's shared rays are summed in (eight sectors around the
// light, each in pieces of slopes), independent of each other.
constexpr int32_t SharedRaySectors = 8, SharedRayPieces = 16;
constexpr int32_t SharedRayUnits = SharedRaySectors * SharedRayPieces;

// The entries of the line's alpha and prefix sums one unit works in.
size_t SharedRayDepths(int32_t width, int32_t height);

// Sums unit `unit`'s rays toward the frame's RayLightX, RayLightY into
// frame.RayOcclusion: each pixel's occlusion, or RayWalked; pixels farther
// than the falloff along either axis are left as they were. depths:
// SharedRayDepths entries.
void SumSharedRays(const FastFrameData &frame, int32_t unit, double falloff, uint32_t *depths);

// Whether a frame where only the pixels holding alpha trace a ray (the fade
// without the haze) sums its rays rather than walking those pixels': when at
// least a sixth of the pixels within the falloff's square around the light
// hold alpha, and the square holds at most SharedSquareForAlphaAlone pixels.
// A sum costs about the same for every pixel of the square, a walk about six
// times that a ray (full-HD frames, the light at the centre); beyond 2^22
// pixels the ray plane's pages, new in a frame rendered alone, cost as much
// as the walks saved (a 3840 × 2160 frame, Falloff 1200, 2400 × 2160 pixels).
// With the haze every pixel traces a ray and the rays are always summed.
// alpha: the frame's plane in row order.
constexpr int64_t SharedSquareForAlphaAlone = int64_t{1} << 22;
bool SharingPaysForAlphaAlone(const uint8_t *alpha, int32_t width, int32_t height, double lightX,
                              double lightY, double falloff);
