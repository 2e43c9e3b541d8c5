// The image record the tool's PNG code reads into and writes from: straight
// RGBA, 8 bits a channel, rows back to back. Owns no module state; the size
// limits below are what the tool accepts from outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostkit {

struct RgbaImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels; // Width * Height * 4 bytes, R G B A
};

// The host addresses pixels with 32-bit coordinates and keeps two copies of a
// frame (its own and the plug-in's snapshot) inside a 32-bit process, so an
// image is refused beyond these bounds rather than failing half-way.
constexpr int64_t MaxImageSide = 32767;
constexpr int64_t MaxImagePixels = int64_t(1) << 26; // 8192 x 8192

// Bytes of a width x height RGBA image, or 0 when a side is not in
// 1..MaxImageSide or the image holds more than MaxImagePixels pixels.
inline size_t RgbaByteCount(int64_t width, int64_t height) {
  if (width < 1 || height < 1 || width > MaxImageSide || height > MaxImageSide) return 0;
  if (width * height > MaxImagePixels) return 0;
  return size_t(width * height * 4);
}

// What the header of a PNG file says, before any pixel is decoded.
struct PngHeader {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitDepth = 0;
  int32_t ColourType = 0;
  int32_t Interlace = 0;
};

} // namespace hostkit
