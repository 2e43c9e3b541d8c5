// The conversion of a light position (a real, in pixels) to the integer
// pixel the marker is drawn at. No state.
#pragma once

#include <cstdint>

// Truncates toward zero; a position far outside any canvas saturates rather
// than wrapping, so the host never gets a line from the opposite side.
inline int32_t MarkerCoordinate(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}
