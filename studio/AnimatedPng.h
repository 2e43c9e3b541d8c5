// The animated PNG of a lit sequence, for a preview that browsers and image
// viewers play: every frame whole (no offsets, no blending into the one
// before), each shown for the same time, looping. No state.
#pragma once

#include "hostkit/png/PngImage.h"

#include <string>
#include <vector>

namespace studio {

// Frames of one size, RGBA; framesPerSecond 1 to 60. Written under a
// temporary name and renamed; false with a message naming the file.
bool WriteAnimatedPng(const std::string &path,
                      const std::vector<const hostkit::RgbaImage *> &frames,
                      int32_t framesPerSecond, std::string &error);

// The frames laid out in a grid of columns (left to right, then down), on
// a clear background; the last row may be short.
hostkit::RgbaImage SpriteSheet(const std::vector<const hostkit::RgbaImage *> &frames,
                               int32_t columns);

} // namespace studio
