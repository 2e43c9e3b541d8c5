// The edge probes of the fast pass: the same results as ProbeEdge, summing
// only the alpha byte, read from the alpha plane and the alpha sums of
// the frame's data. Pure readers.
#pragma once

#include "render/fast/FastFrameData.h"

// direction: +1 toward the light, -1 away from it; longest: the probe length;
// renderMode and sampleSize as in the settings.
int32_t ProbeEdgeFast(const FastFrameData &frame, int32_t direction, int32_t x, int32_t y,
                      double dx, double dy, double longest, int32_t renderMode, int32_t sampleSize);

// Byte A of SamplePixelLow and of SampleArea over the snapshot.
uint32_t SamplePixelLowAlpha(const FastFrameData &frame, int32_t column, int32_t row, int32_t size);
uint32_t SampleAreaAlpha(const FastFrameData &frame, double x, double y, double width,
                         double height);
