// The two PNG codecs behind PngFile.h: libpng's (native builds) and the
// project's own on zlib (the Windows build, where libpng is not at hand; built
// natively too so that the two can be compared on the same files). Both give
// straight RGBA8 with the same conversions: palette and tRNS expanded to
// alpha, grey copied to red, green and blue, 1/2/4-bit grey scaled by bit
// replication, 16-bit samples scaled to 8 bits with rounding. No state.
#pragma once

#include "hostkit/png/PngImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hostkit {

// Errors are one short reason without the file name ("bad CRC in IDAT");
// the caller names the file.

// The project's own codec.
bool ParsePngHeader(const uint8_t *data, size_t size, PngHeader &header, std::string &error);
bool DecodePngZlib(const uint8_t *data, size_t size, RgbaImage &image, std::string &error);

// Working memory of a reader that decodes file after file (the file's bytes,
// the joined image data, the filtered rows), kept so that each file reuses
// the pages of the one before instead of faulting in fresh ones.
struct PngReadScratch {
  std::vector<uint8_t> File, Compressed;
  std::unique_ptr<uint8_t[]> Rows; // RowsSize bytes, not cleared
  size_t RowsSize = 0;
  // Threads that fault fresh pages of Rows in (ForEachStripe) before the
  // data is inflated into them, for a frame the run waits for.
  int32_t Stripes = 1;
  // Called, when set, before the image's pixels are first written: a reader
  // that faults their pages in on another thread meanwhile joins it there.
  // It may be called more than once.
  std::function<void()> BeforePixels;
};

#if defined(SOLVANE_HAVE_LIBDEFLATE)
// The fast path for the files the tool writes and most software does: 8-bit
// RGB or RGBA, not interlaced, nothing but IHDR, IDAT and IEND, every CRC
// right, one whole zlib stream with its checksum and nothing after it. True
// with the image; false, with no reason, for any other file, which the caller
// gives to libpng instead (it decodes those alike, and says what is wrong).
bool DecodePlainPng(const uint8_t *data, size_t size, RgbaImage &image, PngReadScratch &scratch);
#endif

#if defined(SOLVANE_HAVE_LIBPNG)
bool DecodePngLibpng(const uint8_t *data, size_t size, RgbaImage &image, std::string &error);
#endif

// The one filter every row of a written file gets. A fixed filter costs a
// single pass over the row; choosing per row, as libpng does, cost a large
// share of the encoding time for files only a little smaller than "up"
// gives at the same zlib level.
enum class PngFilter : uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// Who compresses the filtered rows: zlib everywhere, libdeflate where it is
// at hand (natively), which writes smaller files in the same time.
enum class PngDeflater { Zlib, Libdeflate };
#if defined(SOLVANE_HAVE_LIBDEFLATE)
constexpr PngDeflater WriteDeflater = PngDeflater::Libdeflate;
#else
constexpr PngDeflater WriteDeflater = PngDeflater::Zlib;
#endif
bool DeflaterAvailable(PngDeflater deflater);

// The deflate level of written files, zlib's scale: 0 stores, 9 is the
// smallest and slowest. 3 with the "up" filter writes lit frames smaller
// than libpng's level 3 with its filter search did, in less time (the
// figures: bench/RESULTS.md and the CHANGELOG).
constexpr int32_t MinPngLevel = 0, MaxPngLevel = 9, DefaultPngLevel = 3;

struct PngWriteOptions {
  int32_t Level = DefaultPngLevel;
  PngFilter Filter = PngFilter::Up;
  PngDeflater Deflater = WriteDeflater;
  // Threads that filter and compress the rows' pieces; the file is the same
  // for any.
  int32_t Stripes = 1;
};

// The encoder's working memory. A caller that writes frame after frame keeps
// one, so that each frame reuses the pages of the one before instead of
// faulting in (and zeroing) some 16 MB of fresh ones at full HD.
struct PngScratch {
  std::vector<uint8_t> Filtered, Compressed;
};

// Straight RGBA8 to an 8-bit colour type 6 file, not interlaced.
bool EncodePng(const RgbaImage &image, const PngWriteOptions &options, std::vector<uint8_t> &out,
               std::string &error, PngScratch *scratch = nullptr);

// 16-bit sample to 8 bits, rounded to nearest: the scaling libpng's
// png_set_scale_16 does, so that both codecs agree to the bit.
inline uint8_t Scale16To8(uint32_t v) {
  int32_t high = int32_t(v >> 8), low = int32_t(v & 0xFF);
  return uint8_t(high + (((low - high + 128) * 65535) >> 24));
}

} // namespace hostkit
