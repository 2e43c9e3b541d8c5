// The two PNG codecs behind PngFile.h: libpng's (native builds) and the
// project's own on zlib (the Windows build, where libpng is not at hand; built
// natively too so that the two can be compared on the same files). Both give
// straight RGBA8 with the same conversions: palette and tRNS expanded to
// alpha, grey copied to red, green and blue, 1/2/4-bit grey scaled by bit
// replication, 16-bit samples scaled to 8 bits with rounding. No state.
#pragma once

#include "tools/png/PngImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace solvanetool {

// Errors are one short reason without the file name ("bad CRC in IDAT");
// the caller names the file.

// The project's own codec.
bool ParsePngHeader(const uint8_t *data, size_t size, PngHeader &header, std::string &error);
bool DecodePngZlib(const uint8_t *data, size_t size, RgbaImage &image, std::string &error);
bool EncodePngZlib(const RgbaImage &image, std::vector<uint8_t> &out, std::string &error);

#if defined(SOLVANE_HAVE_LIBPNG)
bool DecodePngLibpng(const uint8_t *data, size_t size, RgbaImage &image, std::string &error);
bool EncodePngLibpng(const RgbaImage &image, std::vector<uint8_t> &out, std::string &error);
#endif

// The deflate level of written files: encoding is the costliest step of a
// sequence after the render itself, and level 3 takes about half the time of
// zlib's default 6 for files a few per cent larger.
constexpr int WriteCompressionLevel = 3;

// 16-bit sample to 8 bits, rounded to nearest: the scaling libpng's
// png_set_scale_16 does, so that both codecs agree to the bit.
inline uint8_t Scale16To8(uint32_t v) {
  int32_t high = int32_t(v >> 8), low = int32_t(v & 0xFF);
  return uint8_t(high + (((low - high + 128) * 65535) >> 24));
}

} // namespace solvanetool
