// What the PNG decoders share: reading a chunk with its CRC checked, chunk
// names, and undoing a row's filter. Everything reads files from outside, so
// every length is checked against what is left before it is used. No state.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

namespace hostkit {

inline uint32_t ReadBig32(const uint8_t *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

struct PngChunk {
  uint32_t Type = 0;
  const uint8_t *Data = nullptr;
  uint32_t Length = 0;
  bool CrcGood = false;
};

constexpr uint32_t ChunkType(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 |
         uint32_t(uint8_t(name[2])) << 8 | uint32_t(uint8_t(name[3]));
}

// Reads the chunk at offset and moves offset past it; false at a truncated
// chunk (offset is then left where it was).
inline bool NextChunk(const uint8_t *data, size_t size, size_t &offset, PngChunk &chunk) {
  if (offset > size || size - offset < 12) return false;
  const uint32_t length = ReadBig32(data + offset);
  if (length > 0x7FFFFFFFu || size - offset - 12 < length) return false;
  chunk.Type = ReadBig32(data + offset + 4);
  chunk.Data = data + offset + 8;
  chunk.Length = length;
  const uLong crc = crc32(0L, data + offset + 4, uInt(length + 4));
  chunk.CrcGood = uint32_t(crc) == ReadBig32(data + offset + 8 + length);
  offset += 12 + size_t(length);
  return true;
}

inline uint8_t PaethPredictor(int32_t a, int32_t b, int32_t c) {
  const int32_t p = a + b - c;
  const int32_t pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return uint8_t(pb <= pc ? b : c);
}

// Undoes the filter of one row in place; prior is the unfiltered row above
// (zeros for the first row of a pass), bpp the bytes of a pixel (at least 1).
// False for a filter type the format does not define.
inline bool Unfilter(uint8_t filter, uint8_t *row, const uint8_t *prior, size_t length,
                     size_t bpp) {
  switch (filter) {
  case 0: return true;
  case 1:
    for (size_t k = bpp; k < length; ++k)
      row[k] = uint8_t(row[k] + row[k - bpp]);
    return true;
  case 2:
    for (size_t k = 0; k < length; ++k)
      row[k] = uint8_t(row[k] + prior[k]);
    return true;
  case 3:
    for (size_t k = 0; k < length; ++k) {
      const int32_t left = k >= bpp ? row[k - bpp] : 0;
      row[k] = uint8_t(row[k] + ((left + prior[k]) >> 1));
    }
    return true;
  case 4:
    for (size_t k = 0; k < length; ++k) {
      const int32_t left = k >= bpp ? row[k - bpp] : 0, upLeft = k >= bpp ? prior[k - bpp] : 0;
      row[k] = uint8_t(row[k] + PaethPredictor(left, prior[k], upLeft));
    }
    return true;
  default: return false;
  }
}

} // namespace hostkit
