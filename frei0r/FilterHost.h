// What the frei0r filter keeps of a host: the colour range type its gradient
// fills, and the filter's messages. State: the message sink.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace solvanefrei0r {

// Straight-alpha RGBA entries of a gradient, as a host's colour range.
using ColourRange = std::array<std::array<uint8_t, 4>, 256>;

// One line on the standard error, "solvane (frei0r): TEXT". Tests may catch
// the lines instead; the sink is called from the host's threads.
void ShowFilterMessage(const std::string &text);
extern void (*FilterMessageSink)(const std::string &line);

} // namespace solvanefrei0r
