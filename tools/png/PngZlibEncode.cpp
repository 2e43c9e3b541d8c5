// The project's own PNG encoder on zlib: straight RGBA8, 8-bit colour type 6,
// not interlaced; each row takes the filter with the smallest sum of
// absolute differences, as libpng's heuristic does. No state.
#include "tools/png/PngCodec.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace solvanetool {
namespace {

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

uint8_t Paeth(int32_t a, int32_t b, int32_t c) {
  int32_t p = a + b - c;
  int32_t pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return uint8_t(pb <= pc ? b : c);
}

// Filters row (with prior the row above, zeros for the first) into dst with
// each of the five filters and keeps the one whose bytes, read as signed,
// sum smallest.
void FilterRow(const uint8_t *row, const uint8_t *prior, size_t length, uint8_t *dst,
               std::vector<uint8_t> &trial) {
  constexpr size_t bpp = 4;
  uint64_t best = UINT64_MAX;
  for (uint8_t filter = 0; filter < 5; ++filter) {
    uint8_t *q = trial.data();
    for (size_t k = 0; k < length; ++k) {
      const int32_t left = k >= bpp ? row[k - bpp] : 0, up = prior[k];
      const int32_t upLeft = k >= bpp ? prior[k - bpp] : 0;
      switch (filter) {
      case 0: q[k] = row[k]; break;
      case 1: q[k] = uint8_t(row[k] - left); break;
      case 2: q[k] = uint8_t(row[k] - up); break;
      case 3: q[k] = uint8_t(row[k] - ((left + up) >> 1)); break;
      default: q[k] = uint8_t(row[k] - Paeth(left, up, upLeft)); break;
      }
    }
    uint64_t sum = 0;
    for (size_t k = 0; k < length; ++k)
      sum += q[k] < 128 ? q[k] : 256 - q[k];
    if (sum < best) {
      best = sum;
      dst[0] = filter;
      std::memcpy(dst + 1, q, length);
    }
  }
}

} // namespace

bool EncodePngZlib(const RgbaImage &image, std::vector<uint8_t> &out, std::string &error) {
  const size_t bytes = RgbaByteCount(image.Width, image.Height);
  if (bytes == 0 || image.Pixels.size() != bytes) {
    error = "invalid image size";
    return false;
  }
  const size_t length = size_t(image.Width) * 4;
  std::vector<uint8_t> filtered((length + 1) * size_t(image.Height));
  std::vector<uint8_t> zeros(length, 0), trial(length);
  for (int32_t y = 0; y < image.Height; ++y) {
    const uint8_t *row = image.Pixels.data() + size_t(y) * length;
    const uint8_t *prior = y > 0 ? row - length : zeros.data();
    FilterRow(row, prior, length, filtered.data() + size_t(y) * (length + 1), trial);
  }
  uLongf room = compressBound(uLong(filtered.size()));
  std::vector<uint8_t> compressed(room);
  if (compress2(compressed.data(), &room, filtered.data(), uLong(filtered.size()),
                WriteCompressionLevel) != Z_OK) {
    error = "zlib failed to compress";
    return false;
  }
  compressed.resize(room);

  static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.assign(Signature, Signature + 8);
  std::vector<uint8_t> header;
  PutBig32(header, uint32_t(image.Width));
  PutBig32(header, uint32_t(image.Height));
  const uint8_t rest[5] = {8, 6, 0, 0, 0};
  header.insert(header.end(), rest, rest + 5);
  PutChunk(out, "IHDR", header.data(), header.size());
  // IDAT chunks of at most 1 MiB keep every length far from the format's limit.
  constexpr size_t Piece = size_t(1) << 20;
  for (size_t at = 0; at < compressed.size(); at += Piece)
    PutChunk(out, "IDAT", compressed.data() + at, std::min(Piece, compressed.size() - at));
  PutChunk(out, "IEND", nullptr, 0);
  return true;
}

} // namespace solvanetool
