// The filtered rows of a PNG cut into pieces of whole rows that are
// compressed apart, on several threads at once when asked, and joined into
// one zlib stream: what both compressors of the encoder share (see
// PngDeflate.h). No state.
#pragma once

#include "hostkit/png/Stripes.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

namespace hostkit {

// About this much of the filtered rows in a piece, in whole rows. The size
// alone decides the cut, so a file is the same whoever writes it.
constexpr size_t PieceBytes = size_t(256) << 10;
constexpr size_t ZlibHeaderBytes = 2, ZlibTrailerBytes = 4;

inline size_t PieceRows(size_t rowBytes) { return std::max<size_t>(1, PieceBytes / rowBytes); }

// The two bytes of a zlib header: deflate with a 32 KiB window, and the
// compressor's hint of how hard it tried (0 fastest to 3 smallest).
inline void PutZlibHeader(uint8_t *out, uint32_t hint) {
  uint32_t header = (0x78u << 8) | (hint << 6);
  header += 31 - header % 31;
  out[0] = uint8_t(header >> 8);
  out[1] = uint8_t(header);
}

// Compresses rows × rowBytes bytes at data into out in pieces. makeRows(begin,
// end) writes rows [begin, end) just before their piece is compressed, on
// that piece's thread. Each thread makes one compressor with newCompressor();
// compressor.Compress(in, size, last, to, room) writes a piece's raw deflate
// data, which for every piece but the last must go on into the next one
// (not final, ending on a whole byte), and answers its length, 0 on failure;
// room is slotBytes(pieceRows × rowBytes), which must be enough.
// compressor.Adler32(in, size) is the piece's checksum.
template <typename NewCompressor, typename SlotBytes>
size_t CompressInPieces(uint8_t *data, size_t rows, size_t rowBytes, int32_t stripes, uint32_t hint,
                        const std::function<void(size_t, size_t)> &makeRows,
                        std::vector<uint8_t> &out, NewCompressor newCompressor,
                        SlotBytes slotBytes) {
  if (rows == 0 || rowBytes == 0) return 0;
  const size_t pieceRows = PieceRows(rowBytes);
  const size_t pieces = (rows + pieceRows - 1) / pieceRows;
  const size_t slot = slotBytes(pieceRows * rowBytes);
  const size_t bound = ZlibHeaderBytes + pieces * slot + ZlibTrailerBytes;
  if (out.size() < bound) out.resize(bound);
  std::vector<size_t> lengths(pieces, 0);
  std::vector<uint32_t> checksums(pieces, 0);
  std::atomic<bool> failed{false};
  // Pieces go to whichever thread is free, so that threads end together.
  std::atomic<size_t> nextPiece{0};
  const int32_t threads = int32_t(std::min<size_t>(size_t(std::max<int32_t>(stripes, 1)), pieces));
  ForEachStripe(size_t(threads), threads, 1, [&](size_t, size_t) {
    auto compressor = newCompressor();
    if (!compressor.Good()) {
      failed = true;
      return;
    }
    for (size_t piece = nextPiece++; piece < pieces && !failed; piece = nextPiece++) {
      const size_t first = piece * pieceRows, last = std::min(rows, first + pieceRows);
      makeRows(first, last);
      const uint8_t *in = data + first * rowBytes;
      const size_t size = (last - first) * rowBytes;
      uint8_t *at = out.data() + ZlibHeaderBytes + piece * slot;
      const size_t length = compressor.Compress(in, size, piece + 1 == pieces, at, slot);
      if (length == 0) failed = true;
      lengths[piece] = length;
      checksums[piece] = compressor.Adler32(in, size);
    }
  });
  if (failed) return 0;
  PutZlibHeader(out.data(), hint);
  size_t written = ZlibHeaderBytes;
  uLong checksum = adler32(0L, Z_NULL, 0);
  for (size_t piece = 0; piece < pieces; ++piece) {
    std::memmove(out.data() + written, out.data() + ZlibHeaderBytes + piece * slot, lengths[piece]);
    written += lengths[piece];
    const size_t first = piece * pieceRows, last = std::min(rows, first + pieceRows);
    checksum = adler32_combine(checksum, checksums[piece], z_off_t((last - first) * rowBytes));
  }
  for (int k = 3; k >= 0; --k)
    out[written++] = uint8_t(checksum >> (8 * k));
  return written;
}

} // namespace hostkit
