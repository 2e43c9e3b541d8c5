// The colour range of a gradient text, as the hosts let a user give
// the host's colour range: stops #RRGGBB or #RRGGBBAA, evenly spaced or at
// the entries given, linear in between; and the way back from a range to a
// text. No state.
#include "hostkit/ColourGradient.h"

#include <algorithm>
#include <cstdio>

namespace hostkit {
namespace {

using Colour = std::array<uint8_t, 4>;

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

// from + (to − from) × part / whole, rounded to the nearest, halves away from zero.
uint8_t Blend(int from, int to, int part, int whole) {
  const int delta = (to - from) * part;
  return uint8_t(from +
                 (delta >= 0 ? (delta + whole / 2) / whole : -((-delta + whole / 2) / whole)));
}

// The entries from one stop to the next, both included.
void FillBetween(ColourRange &range, int32_t first, const Colour &from, int32_t last,
                 const Colour &to) {
  for (int32_t i = first; i <= last; ++i)
    for (size_t c = 0; c < 4; ++c)
      range[size_t(i)][c] = last == first ? to[c] : Blend(from[c], to[c], i - first, last - first);
}

bool ParseStop(const std::string &stop, Colour &colour, int32_t &position, std::string &error) {
  colour = {0, 0, 0, 255}; // #RRGGBB is opaque
  position = -1;
  std::string hex = stop;
  const size_t at = stop.find('@');
  if (at != std::string::npos) {
    hex = Trim(stop.substr(0, at));
    const std::string number = Trim(stop.substr(at + 1));
    int32_t value = 0;
    bool good = !number.empty() && number.size() <= 3;
    for (char c : number) {
      good = good && c >= '0' && c <= '9';
      value = value * 10 + (c - '0');
    }
    if (!good || value > 255) {
      error = "--gradient: \"" + stop + "\" has no entry 0 to 255 after its @";
      return false;
    }
    position = value;
  }
  const size_t channels = (hex.size() - 1) / 2;
  bool good = (hex.size() == 9 || hex.size() == 7) && hex[0] == '#';
  for (size_t k = 0; good && k < channels; ++k) {
    int high = HexDigit(hex[1 + 2 * k]), low = HexDigit(hex[2 + 2 * k]);
    good = high >= 0 && low >= 0;
    colour[k] = uint8_t(high * 16 + low);
  }
  if (!good) {
    error = "--gradient: \"" + stop + "\" is not a colour #RRGGBB or #RRGGBBAA";
    return false;
  }
  return true;
}

} // namespace

bool ParseGradientStops(const std::string &text, std::vector<GradientStop> &stops,
                        std::string &error) {
  stops.clear();
  // Every piece between commas is a stop: "#..,", ",#.." and ",," are refused.
  for (size_t begin = 0; begin <= text.size();) {
    size_t end = text.find(',', begin);
    if (end == std::string::npos) end = text.size();
    const std::string piece = Trim(text.substr(begin, end - begin));
    begin = end + 1;
    GradientStop stop;
    if (!ParseStop(piece, stop.Colour, stop.Entry, error)) return false;
    if (!stops.empty() && (stop.Entry < 0) != (stops.back().Entry < 0)) {
      error = "--gradient: \"" + piece + "\": give an @entry to every stop or to none";
      return false;
    }
    if (!stops.empty() && stop.Entry >= 0 && stop.Entry < stops.back().Entry) {
      error = "--gradient: \"" + piece + "\" lies before the stop ahead of it";
      return false;
    }
    stops.push_back(stop);
  }
  if (stops.empty()) {
    error = "--gradient: no colour given";
    return false;
  }
  return true;
}

std::string FormatGradientStops(const std::vector<GradientStop> &stops) {
  std::string text;
  for (const GradientStop &stop : stops) {
    const auto &c = stop.Colour;
    char piece[24];
    if (c[3] == 255)
      std::snprintf(piece, sizeof piece, "#%02X%02X%02X", c[0], c[1], c[2]);
    else
      std::snprintf(piece, sizeof piece, "#%02X%02X%02X%02X", c[0], c[1], c[2], c[3]);
    text += (text.empty() ? "" : ",") + std::string(piece);
    if (stop.Entry >= 0) text += "@" + std::to_string(stop.Entry);
  }
  return text;
}

bool ParseGradient(const std::string &text, ColourRange &range, std::string &error) {
  std::vector<GradientStop> parsed;
  if (!ParseGradientStops(text, parsed, error)) return false;
  std::vector<Colour> stops;
  std::vector<int32_t> positions;
  for (const GradientStop &stop : parsed) {
    stops.push_back(stop.Colour);
    positions.push_back(stop.Entry);
  }
  range.assign(256, stops[0]);
  if (positions[0] >= 0) {
    for (size_t k = 0; k + 1 < stops.size(); ++k)
      FillBetween(range, positions[k], stops[k], positions[k + 1], stops[k + 1]);
    for (size_t i = size_t(positions.back()); i < 256; ++i)
      range[i] = stops.back();
    return true;
  }
  // Stops at even spacing over the 256 entries, linear in between, rounded
  // to the nearest byte.
  const size_t gaps = stops.size() - 1;
  for (size_t i = 0; gaps > 0 && i < 256; ++i) {
    const size_t scaled = i * gaps; // position i / 255 along the gaps, times 255
    const size_t k = std::min(scaled / 255, gaps - 1);
    const size_t t = scaled - k * 255; // 0..255
    for (size_t c = 0; c < 4; ++c)
      range[i][c] = Blend(stops[k][c], stops[k + 1][c], int(t), 255);
  }
  return true;
}

std::string FormatGradient(const ColourRange &range) {
  if (range.size() != 256) return "";
  auto stop = [&](int32_t i) { return FormatGradientStops({GradientStop{range[size_t(i)], i}}); };
  // From each stop, the farthest entry that a straight blend from it
  // reaches exactly (a shorter blend may round differently, so every one is
  // tried); a flat rest of the range needs no further stop.
  auto blendsExactly = [&](int32_t from, int32_t to) {
    for (int32_t i = from + 1; i < to; ++i)
      for (size_t c = 0; c < 4; ++c)
        if (Blend(range[size_t(from)][c], range[size_t(to)][c], i - from, to - from) !=
            range[size_t(i)][c])
          return false;
    return true;
  };
  std::string text = stop(0);
  for (int32_t from = 0; from < 255;) {
    const bool flatToEnd = std::all_of(range.begin() + from, range.end(),
                                       [&](const Colour &c) { return c == range[size_t(from)]; });
    if (flatToEnd) break;
    int32_t to = from + 1;
    for (int32_t next = from + 2; next < 256; ++next)
      if (blendsExactly(from, next)) to = next;
    text += "," + stop(to);
    from = to;
  }
  return text;
}

} // namespace hostkit
