// libdeflate's side of the PNG encoder (native builds with libdeflate): the
// filtered rows in pieces compressed apart, on several threads at once when
// asked, joined into one zlib stream. No state.
#include "tools/png/DeflateEnd.h"
#include "tools/png/PngDeflate.h"
#include "tools/png/Stripes.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace solvanetool {
namespace {

// About this much of the filtered rows in a piece, in whole rows. The size
// alone decides the cut, so a file is the same whoever writes it. Lit full-HD
// frames come out 0.2 to 1.3 per cent larger than from one stream (more at
// the higher levels); the last frame of a run compresses 7 times as fast on
// 15 processors.
constexpr size_t PieceBytes = size_t(256) << 10;
// What ending a piece may add to libdeflate's bytes: a byte of the empty
// stored block's header, and the block's length and its complement.
constexpr size_t PieceEndBytes = 5;
constexpr size_t ZlibHeaderBytes = 2, ZlibTrailerBytes = 4;

// libdeflate's own zlib header for the level.
void PutZlibHeader(uint8_t *out, int32_t level) {
  const uint32_t hint = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  uint32_t header = (0x78u << 8) | (hint << 6);
  header += 31 - header % 31;
  out[0] = uint8_t(header >> 8);
  out[1] = uint8_t(header);
}

// A piece's deflate data, whose final block ends it, made to go on into the
// next piece's: that block made not final, then an empty stored block, which
// ends on a whole byte as zlib's sync flush does. Answers the new length, 0
// when the data could not be walked.
size_t EndWithoutFinalBlock(uint8_t *piece, size_t length) {
  DeflateEnd end;
  if (!FindDeflateEnd(piece, length, end)) return 0;
  piece[end.FinalBlockBit / 8] &= uint8_t(~(1u << end.FinalBlockBit % 8));
  // The stored block's three header bits are all zero, and so are the bits
  // up to the next byte.
  const size_t first = end.EndBit / 8, bytes = (end.EndBit + 3 + 7) / 8;
  piece[first] &= uint8_t((1u << end.EndBit % 8) - 1);
  std::fill(piece + first + 1, piece + bytes, uint8_t(0));
  const uint8_t emptyLength[4] = {0x00, 0x00, 0xFF, 0xFF};
  std::copy(emptyLength, emptyLength + 4, piece + bytes);
  return bytes + 4;
}

} // namespace

size_t LibdeflatePieces(uint8_t *data, size_t rows, size_t rowBytes, int32_t level, int32_t stripes,
                        const std::function<void(size_t, size_t)> &makeRows,
                        std::vector<uint8_t> &out) {
  if (rows == 0 || rowBytes == 0) return 0;
  const size_t pieceRows = std::max<size_t>(1, PieceBytes / rowBytes);
  const size_t pieces = (rows + pieceRows - 1) / pieceRows;
  const size_t slot =
      libdeflate_deflate_compress_bound(nullptr, pieceRows * rowBytes) + PieceEndBytes;
  const size_t bound = ZlibHeaderBytes + pieces * slot + ZlibTrailerBytes;
  if (out.size() < bound) out.resize(bound);
  std::vector<size_t> lengths(pieces, 0);
  std::vector<uint32_t> checksums(pieces, 0);
  std::atomic<bool> failed{false};
  // Pieces go to whichever thread is free, so that threads end together.
  std::atomic<size_t> nextPiece{0};
  const int32_t threads = int32_t(std::min<size_t>(size_t(std::max<int32_t>(stripes, 1)), pieces));
  ForEachStripe(size_t(threads), threads, 1, [&](size_t, size_t) {
    libdeflate_compressor *compressor = libdeflate_alloc_compressor(int(level));
    if (compressor == nullptr) {
      failed = true;
      return;
    }
    for (size_t piece = nextPiece++; piece < pieces && !failed; piece = nextPiece++) {
      const size_t first = piece * pieceRows, last = std::min(rows, first + pieceRows);
      makeRows(first, last);
      const uint8_t *in = data + first * rowBytes;
      const size_t size = (last - first) * rowBytes;
      uint8_t *at = out.data() + ZlibHeaderBytes + piece * slot;
      size_t length = libdeflate_deflate_compress(compressor, in, size, at, slot - PieceEndBytes);
      if (length != 0 && piece + 1 < pieces) length = EndWithoutFinalBlock(at, length);
      if (length == 0) failed = true;
      lengths[piece] = length;
      checksums[piece] = libdeflate_adler32(1, in, size);
    }
    libdeflate_free_compressor(compressor);
  });
  if (failed) return 0;
  PutZlibHeader(out.data(), level);
  size_t written = ZlibHeaderBytes;
  uLong checksum = adler32(0L, Z_NULL, 0);
  for (size_t piece = 0; piece < pieces; ++piece) {
    const uint8_t *from = out.data() + ZlibHeaderBytes + piece * slot;
    std::memmove(out.data() + written, from, lengths[piece]);
    written += lengths[piece];
    const size_t first = piece * pieceRows, last = std::min(rows, first + pieceRows);
    checksum = adler32_combine(checksum, checksums[piece], z_off_t((last - first) * rowBytes));
  }
  for (int k = 3; k >= 0; --k)
    out[written++] = uint8_t(checksum >> (8 * k));
  return written;
}

} // namespace solvanetool
