// The colour range of a gradient text (the tool's --gradient, the frei0r
// filter's gradient parameter). No state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hostkit {

// text: stops "#RRGGBB" (opaque) or "#RRGGBBAA", straight alpha, separated
// by commas, evenly spaced over the 256 entries of range, linear in between
// and rounded to the nearest byte. false with one line naming the bad stop.
bool ParseGradient(const std::string &text, std::vector<std::array<uint8_t, 4>> &range,
                   std::string &error);

} // namespace hostkit
