// The image a host hands the plug-in, and the byte order of its pixels as
// the host states it. No state beyond each image's pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostkit {

// A host image: 4-byte pixels, rows back to back.
struct HostImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;

  // A width × height image of the pixel value (bytes in memory order); an
  // empty one when the size is negative or its bytes cannot be held.
  static HostImage Filled(int32_t width, int32_t height, uint32_t packed = 0);
  // width × height × 4 without overflow; false for a negative size or one
  // whose byte count does not fit the address space's half.
  static bool ByteCount(int32_t width, int32_t height, size_t &bytes);
  uint8_t *PixelAt(int32_t x, int32_t y) { return Pixels.data() + (size_t(y) * Width + x) * 4; }
  const uint8_t *PixelAt(int32_t x, int32_t y) const {
    return Pixels.data() + (size_t(y) * Width + x) * 4;
  }
};

// A byte order of a pixel as the host states it: "BGRA" puts blue in byte 0,
// green in 1, red in 2, alpha in 3. Letters in any case; false unless the
// text is a permutation of R, G, B and A.
struct ChannelOrder {
  int8_t Red = 2, Green = 1, Blue = 0, Alpha = 3;
  static bool Parse(const std::string &text, ChannelOrder &out);
  std::string Text() const;
};

} // namespace hostkit
