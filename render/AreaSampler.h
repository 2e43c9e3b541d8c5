// The fractional box filter: the area-weighted mean of a window of an image
// around a real point. Pure; safe from any thread.
#pragma once

#include "platform/interface/HostInterface.h"

// Packed pixel: byte k in bits 8k … 8k+7. 0 for a window outside the image.
uint32_t SampleArea(const ImageBlock *image, double x, double y, double width, double height);
