// The shadow ray of the fast pass: the same samples as TraceLightRay, read
// from the alpha planes of the frame's data without stepping pixel by pixel where
// the accumulated position can be told exactly in advance. Pure reader.
#pragma once

#include "render/LightProbes.h"
#include "render/fast/FastFrameData.h"

// x, y: the pixel; dx, dy: the step toward the light (one of them ±1).
RayResult TraceLightRayFast(const FastFrameData &frame, int32_t x, int32_t y, double dx, double dy,
                            double lightX, double lightY);

// One ray of a pair: its pixel and its step toward the light.
struct RayStart {
  int32_t X, Y;
  double Dx, Dy;
};

// Two rays at once, each exactly as TraceLightRayFast walks it: their
// distance reads taken by turns, so that each one's wait overlaps the other's.
void TraceLightRaysFast(const FastFrameData &frame, const RayStart &first, const RayStart &second,
                        double lightX, double lightY, RayResult results[2]);
