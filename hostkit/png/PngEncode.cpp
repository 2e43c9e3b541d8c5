// The PNG encoder of both builds: every row filtered with one fixed filter,
// the rows compressed by zlib or libdeflate (PngDeflate.h), the stream laid
// out in chunks. No state.
#include "hostkit/png/PngChunks.h"
#include "hostkit/png/PngCodec.h"
#include "hostkit/png/PngDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hostkit {
namespace {

constexpr size_t PixelBytes = 4;

void PutBig32(std::vector<uint8_t> &out, uint32_t v) {
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

void PutChunk(std::vector<uint8_t> &out, const char *type, const uint8_t *data, size_t length) {
  PutBig32(out, uint32_t(length));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (length > 0) out.insert(out.end(), data, data + length);
  PutBig32(out, uint32_t(crc32(0L, out.data() + start, uInt(length + 4))));
}

// One row through filter into dst (length bytes); prior is the row above,
// zeros for the first. The first pixel has no left neighbour: it is taken
// as zero, so those bytes are done before each loop.
void FilterRow(PngFilter filter, const uint8_t *row, const uint8_t *prior, size_t length,
               uint8_t *dst) {
  switch (filter) {
  case PngFilter::None: std::memcpy(dst, row, length); return;
  case PngFilter::Sub:
    std::memcpy(dst, row, PixelBytes);
    for (size_t k = PixelBytes; k < length; ++k)
      dst[k] = uint8_t(row[k] - row[k - PixelBytes]);
    return;
  case PngFilter::Up:
    for (size_t k = 0; k < length; ++k)
      dst[k] = uint8_t(row[k] - prior[k]);
    return;
  case PngFilter::Average:
    for (size_t k = 0; k < PixelBytes; ++k)
      dst[k] = uint8_t(row[k] - (prior[k] >> 1));
    for (size_t k = PixelBytes; k < length; ++k)
      dst[k] = uint8_t(row[k] - ((row[k - PixelBytes] + prior[k]) >> 1));
    return;
  case PngFilter::Paeth:
    for (size_t k = 0; k < PixelBytes; ++k)
      dst[k] = uint8_t(row[k] - prior[k]); // Paeth(0, up, 0) is up
    for (size_t k = PixelBytes; k < length; ++k)
      dst[k] =
          uint8_t(row[k] - PaethPredictor(row[k - PixelBytes], prior[k], prior[k - PixelBytes]));
    return;
  }
}

} // namespace

bool DeflaterAvailable(PngDeflater deflater) {
#if defined(SOLVANE_HAVE_LIBDEFLATE)
  return deflater == PngDeflater::Zlib || deflater == PngDeflater::Libdeflate;
#else
  return deflater == PngDeflater::Zlib;
#endif
}

bool EncodePng(const RgbaImage &image, const PngWriteOptions &options, std::vector<uint8_t> &out,
               std::string &error, PngScratch *scratch) {
  const size_t bytes = RgbaByteCount(image.Width, image.Height);
  if (bytes == 0 || image.Pixels.size() != bytes) {
    error = "invalid image size";
    return false;
  }
  if (options.Level < MinPngLevel || options.Level > MaxPngLevel ||
      !DeflaterAvailable(options.Deflater) || uint8_t(options.Filter) > 4) {
    error = "invalid encoder settings";
    return false;
  }
  const size_t length = size_t(image.Width) * PixelBytes;
  PngScratch own;
  PngScratch &work = scratch != nullptr ? *scratch : own;
  std::vector<uint8_t> &filtered = work.Filtered, &compressed = work.Compressed;
  filtered.resize((length + 1) * size_t(image.Height));
  const std::vector<uint8_t> zeros(length, 0);
  // Each row's filter reads the unfiltered rows only: the pieces' rows are
  // filtered apart, each on its piece's thread.
  auto filterRows = [&](size_t begin, size_t end) {
    for (size_t y = begin; y < end; ++y) {
      const uint8_t *row = image.Pixels.data() + y * length;
      uint8_t *dst = filtered.data() + y * (length + 1);
      dst[0] = uint8_t(options.Filter);
      FilterRow(options.Filter, row, y > 0 ? row - length : zeros.data(), length, dst + 1);
    }
  };
  const size_t rows = size_t(image.Height), rowBytes = length + 1;
  size_t stream = 0;
#if defined(SOLVANE_HAVE_LIBDEFLATE)
  if (options.Deflater == PngDeflater::Libdeflate)
    stream = LibdeflatePieces(filtered.data(), rows, rowBytes, options.Level, options.Stripes,
                              filterRows, compressed);
  else
#endif
    stream = ZlibPieces(filtered.data(), rows, rowBytes, options.Level, options.Stripes, filterRows,
                        compressed);
  if (stream == 0) {
    error = "the compressor failed";
    return false;
  }

  static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.reserve(stream + 64 + stream / (size_t(1) << 20) * 12);
  out.assign(Signature, Signature + 8);
  std::vector<uint8_t> header;
  PutBig32(header, uint32_t(image.Width));
  PutBig32(header, uint32_t(image.Height));
  const uint8_t rest[5] = {8, 6, 0, 0, 0}; // 8 bits, RGBA, deflate, filtering 0, no interlace
  header.insert(header.end(), rest, rest + 5);
  PutChunk(out, "IHDR", header.data(), header.size());
  // IDAT chunks of at most 1 MiB keep every length far from the format's limit.
  constexpr size_t Piece = size_t(1) << 20;
  for (size_t at = 0; at < stream; at += Piece)
    PutChunk(out, "IDAT", compressed.data() + at, std::min(Piece, stream - at));
  PutChunk(out, "IEND", nullptr, 0);
  return true;
}

} // namespace hostkit
