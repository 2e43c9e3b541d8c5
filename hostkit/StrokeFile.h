// The host's recorded stroke and the stroke files that hold one: a line
// "x y" per point. No state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostkit {

// A stroke point recorded in the host. The two integers are answered after
// x and y by "TV_StrokePoint".
struct StrokePoint {
  double X = 0, Y = 0;
  int32_t Pressure = 0, Time = 0;
};

// Reads a stroke file; false with one line naming the file and the line.
bool ReadStrokeFile(const std::string &path, std::vector<StrokePoint> &stroke, std::string &error);

} // namespace hostkit
