// The fast way in for the PNGs the tool meets most (its own files and most
// software's): 8-bit RGB or RGBA, not interlaced, inflated by libdeflate in
// one call and unfiltered here. Anything else is left to libpng. No state.
#include "hostkit/png/PngChunks.h"
#include "hostkit/png/PngCodec.h"
#include "hostkit/png/Stripes.h"

#include <libdeflate.h>

#include <cstring>

namespace hostkit {
namespace {

// The zlib stream of the image data: the one IDAT's data where there is one,
// else every IDAT's joined in scratch. False unless the file is made of
// IHDR, contiguous IDATs and an empty IEND ending the file, every CRC right.
bool PlainImageData(const uint8_t *data, size_t size, PngReadScratch &scratch,
                    const uint8_t *&stream, size_t &length) {
  size_t offset = 8 + 25, idats = 0;
  bool ended = false;
  PngChunk chunk, first;
  scratch.Compressed.clear();
  while (!ended) {
    if (!NextChunk(data, size, offset, chunk) || !chunk.CrcGood) return false;
    if (chunk.Type == ChunkType("IEND")) {
      ended = true;
      if (chunk.Length != 0 || offset != size || idats == 0) return false;
    } else if (chunk.Type == ChunkType("IDAT")) {
      if (idats == 1) scratch.Compressed.assign(first.Data, first.Data + first.Length);
      if (idats >= 1)
        scratch.Compressed.insert(scratch.Compressed.end(), chunk.Data, chunk.Data + chunk.Length);
      if (idats == 0) first = chunk;
      ++idats;
    } else {
      return false; // palettes, transparency, text and the rest: libpng's
    }
  }
  stream = idats == 1 ? first.Data : scratch.Compressed.data();
  length = idats == 1 ? first.Length : scratch.Compressed.size();
  return true;
}

} // namespace

bool DecodePlainPng(const uint8_t *data, size_t size, RgbaImage &image, PngReadScratch &scratch) {
  PngHeader header;
  std::string ignored;
  if (!ParsePngHeader(data, size, header, ignored)) return false;
  const size_t pixels = RgbaByteCount(header.Width, header.Height);
  const bool rgba = header.ColourType == 6, rgb = header.ColourType == 2;
  if (pixels == 0 || header.BitDepth != 8 || !(rgb || rgba) || header.Interlace != 0) return false;
  const uint8_t *stream = nullptr;
  size_t streamLength = 0;
  if (!PlainImageData(data, size, scratch, stream, streamLength)) return false;

  // The whole stream must inflate to exactly the filtered rows, checksum
  // included, with nothing after it.
  const size_t bpp = rgba ? 4 : 3, length = size_t(header.Width) * bpp;
  const size_t rowsSize = (length + 1) * size_t(header.Height);
  if (scratch.RowsSize < rowsSize) {
    scratch.Rows.reset(new uint8_t[rowsSize]);
    scratch.RowsSize = rowsSize;
    if (scratch.Stripes > 1)
      ForEachStripe(rowsSize, scratch.Stripes, size_t(1) << 16, [&](size_t begin, size_t end) {
        std::memset(scratch.Rows.get() + begin, 0, end - begin);
      });
  }
  libdeflate_decompressor *inflater = libdeflate_alloc_decompressor();
  if (inflater == nullptr) return false;
  size_t used = 0, produced = 0;
  const libdeflate_result result = libdeflate_zlib_decompress_ex(
      inflater, stream, streamLength, scratch.Rows.get(), rowsSize, &used, &produced);
  libdeflate_free_decompressor(inflater);
  if (result != LIBDEFLATE_SUCCESS || used != streamLength || produced != rowsSize) return false;

  if (scratch.BeforePixels) scratch.BeforePixels();
  image.Width = header.Width;
  image.Height = header.Height;
  image.Pixels.resize(pixels); // every byte is written below
  const uint8_t *prior = nullptr;
  static const uint8_t Zeros[4 * 32767] = {};
  for (int32_t y = 0; y < header.Height; ++y) {
    uint8_t *row = scratch.Rows.get() + size_t(y) * (length + 1);
    if (!Unfilter(row[0], row + 1, prior != nullptr ? prior : Zeros, length, bpp)) return false;
    prior = row + 1;
    uint8_t *q = image.Pixels.data() + size_t(y) * size_t(header.Width) * 4;
    if (rgba) {
      std::memcpy(q, row + 1, length);
      continue;
    }
    for (const uint8_t *p = row + 1; p < row + 1 + length; p += 3, q += 4) {
      q[0] = p[0];
      q[1] = p[1];
      q[2] = p[2];
      q[3] = 255;
    }
  }
  return true;
}

} // namespace hostkit
