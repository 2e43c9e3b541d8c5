// The colour range of a gradient text, as the hosts let a user give
// the host's colour range: stops #RRGGBB or #RRGGBBAA, evenly spaced, linear
// in between. No state.
#include "hostkit/ColourGradient.h"

#include <algorithm>

namespace hostkit {
namespace {

std::string Trim(const std::string &text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

} // namespace

bool ParseGradient(const std::string &text, std::vector<std::array<uint8_t, 4>> &range,
                   std::string &error) {
  std::vector<std::array<uint8_t, 4>> stops;
  // Every piece between commas is a stop: "#..,", ",#.." and ",," are refused.
  for (size_t begin = 0; begin <= text.size();) {
    size_t end = text.find(',', begin);
    if (end == std::string::npos) end = text.size();
    std::string stop = Trim(text.substr(begin, end - begin));
    begin = end + 1;
    std::array<uint8_t, 4> colour{0, 0, 0, 255}; // #RRGGBB is opaque
    const size_t channels = (stop.size() - 1) / 2;
    bool good = (stop.size() == 9 || stop.size() == 7) && stop[0] == '#';
    for (size_t k = 0; good && k < channels; ++k) {
      int high = HexDigit(stop[1 + 2 * k]), low = HexDigit(stop[2 + 2 * k]);
      good = high >= 0 && low >= 0;
      colour[k] = uint8_t(high * 16 + low);
    }
    if (!good) {
      error = "--gradient: \"" + stop + "\" is not a colour #RRGGBB or #RRGGBBAA";
      return false;
    }
    stops.push_back(colour);
  }
  if (stops.empty()) {
    error = "--gradient: no colour given";
    return false;
  }
  // Stops at even spacing over the 256 entries, linear in between, rounded
  // to the nearest byte.
  range.assign(256, stops[0]);
  const size_t gaps = stops.size() - 1;
  for (size_t i = 0; gaps > 0 && i < 256; ++i) {
    const size_t scaled = i * gaps; // position i / 255 along the gaps, times 255
    const size_t k = std::min(scaled / 255, gaps - 1);
    const size_t t = scaled - k * 255; // 0..255
    for (size_t c = 0; c < 4; ++c) {
      const int from = stops[k][c], to = stops[k + 1][c];
      const int delta = (to - from) * int(t);
      range[i][c] = uint8_t(from + (delta >= 0 ? (delta + 127) / 255 : -((-delta + 127) / 255)));
    }
  }
  return true;
}

} // namespace hostkit
