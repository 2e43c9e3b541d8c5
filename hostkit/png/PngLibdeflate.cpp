// libdeflate's side of the PNG encoder (native builds with libdeflate): the
// pieces of PngPieces.h, each libdeflate's whole stream made to go on into
// the next. Lit frames come out slightly larger than from one stream (more
// at the higher levels), and the last frame of a run compresses on every
// processor. No state.
#include "hostkit/png/DeflateEnd.h"
#include "hostkit/png/PngDeflate.h"
#include "hostkit/png/PngPieces.h"

#include <libdeflate.h>

#include <algorithm>

namespace hostkit {
namespace {

// What ending a piece may add to libdeflate's bytes: a byte of the empty
// stored block's header, and the block's length and its complement.
constexpr size_t PieceEndBytes = 5;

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

// One thread's compressor of pieces.
class PieceCompressor {
public:
  explicit PieceCompressor(int32_t level) : Compressor(libdeflate_alloc_compressor(int(level))) {}
  PieceCompressor(const PieceCompressor &) = delete;
  PieceCompressor &operator=(const PieceCompressor &) = delete;
  ~PieceCompressor() { libdeflate_free_compressor(Compressor); }
  bool Good() const { return Compressor != nullptr; }
  size_t Compress(const uint8_t *in, size_t size, bool last, uint8_t *to, size_t room) {
    const size_t length =
        libdeflate_deflate_compress(Compressor, in, size, to, room - PieceEndBytes);
    return length == 0 || last ? length : EndWithoutFinalBlock(to, length);
  }
  uint32_t Adler32(const uint8_t *in, size_t size) const { return libdeflate_adler32(1, in, size); }

private:
  libdeflate_compressor *Compressor;
};

} // namespace

size_t LibdeflatePieces(uint8_t *data, size_t rows, size_t rowBytes, int32_t level, int32_t stripes,
                        const std::function<void(size_t, size_t)> &makeRows,
                        std::vector<uint8_t> &out) {
  // libdeflate's own header hint for the level.
  const uint32_t hint = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  return CompressInPieces(
      data, rows, rowBytes, stripes, hint, makeRows, out,
      [level] { return PieceCompressor(level); },
      [](size_t size) { return libdeflate_deflate_compress_bound(nullptr, size) + PieceEndBytes; });
}

} // namespace hostkit
