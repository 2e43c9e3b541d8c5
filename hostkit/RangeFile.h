// The host's colour range as a file: 256 lines "r g b a", straight RGBA.
// No state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hostkit {

// Reads a colour range file; false with one line naming the file and the line.
bool ReadRangeFile(const std::string &path, std::vector<std::array<uint8_t, 4>> &range,
                   std::string &error);

} // namespace hostkit
