// The colour range of a gradient text (the tool's --gradient, the frei0r
// filter's gradient parameter, the studio's gradient editor), and the
// shortest such text for a given range. No state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hostkit {

using ColourRange = std::vector<std::array<uint8_t, 4>>;

// text: stops "#RRGGBB" (opaque) or "#RRGGBBAA", straight alpha, separated
// by commas. Without positions the stops are evenly spaced over the 256
// entries of range; with "@N" after every stop (N an entry 0 to 255, never
// decreasing) each stop sits at its entry, entries before the first and
// after the last take their colour, two stops at one entry make a hard
// edge. Linear in between, rounded to the nearest byte. false with one line
// naming the bad stop.
bool ParseGradient(const std::string &text, ColourRange &range, std::string &error);

// One stop of a gradient text: its straight colour and its entry (-1 when
// the text spaces its stops evenly).
struct GradientStop {
  std::array<uint8_t, 4> Colour{0, 0, 0, 255};
  int32_t Entry = -1;
};
// The stops of a gradient text, checked as ParseGradient checks them.
bool ParseGradientStops(const std::string &text, std::vector<GradientStop> &stops,
                        std::string &error);
// The text of stops: "#RRGGBB@N" for an opaque stop, "#RRGGBBAA@N" otherwise
// (without "@N" for an entry of -1).
std::string FormatGradientStops(const std::vector<GradientStop> &stops);

// A text with positions that ParseGradient turns back into exactly this
// 256-entry range, with as few stops as a walk along it finds.
std::string FormatGradient(const ColourRange &range);

} // namespace hostkit
