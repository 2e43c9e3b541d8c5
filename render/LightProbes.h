// The shadow ray and the edge probes: alpha read along the line between a
// pixel and the light, from a job's snapshot only. Pure readers; safe from
// any thread while the snapshot stands.
#pragma once

#include "settings/RenderSettings.h"

constexpr uint32_t OutsideSample = 0xFFFFFFFFu;

struct RayResult {
  uint32_t Occlusion; // sum of the alpha bytes met
  uint32_t Count;     // 255 × the number of bytes added
};

RayResult TraceLightRay(const ImageBlock &snapshot, double x, double y, double dx, double dy,
                        double lightX, double lightY, int32_t alphaIndex);

// direction: +1 toward the light, -1 away from it.
int32_t ProbeEdge(const ImageBlock &snapshot, int32_t direction, double x, double y, double dx,
                  double dy, double longest, const RenderSettings &settings, int32_t alphaIndex);

uint32_t SamplePixelLow(const ImageBlock &snapshot, int32_t column, int32_t row, int32_t size);
