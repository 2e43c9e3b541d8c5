// zlib's side of the PNG encoder: the pieces of PngPieces.h, each a raw
// deflate stream ended by a sync flush (not final, on a whole byte) but the
// last. The only compressor of the Windows build. No state.
//
// Levels 1 to 3 find runs only (zlib's Z_RLE: matches one pixel's bytes back
// and along "up"-filtered rows of the same colour), which is what the fast
// levels are for: deflate takes clearly less time than zlib's own level 3,
// for somewhat larger files; the three levels then give the same file. Runs reach
// no farther back than a pixel, so the pieces cost them nothing. Levels 4 to
// 9 are zlib's own.
#include "hostkit/png/PngDeflate.h"
#include "hostkit/png/PngPieces.h"

#include <zlib.h>

namespace hostkit {
namespace {

int ZlibStrategy(int32_t level) { return level >= 1 && level <= 3 ? Z_RLE : Z_DEFAULT_STRATEGY; }

// What a sync flush adds to a piece's deflate data, with room to spare.
constexpr size_t FlushBytes = 16;

// One thread's compressor of pieces. zlib's state points back at its
// stream, so a compressor stays where it was made.
class PieceCompressor {
public:
  explicit PieceCompressor(int32_t level)
      : Ready(deflateInit2(&Stream, int(level), Z_DEFLATED, -MAX_WBITS, 8, ZlibStrategy(level)) ==
              Z_OK) {}
  PieceCompressor(const PieceCompressor &) = delete;
  PieceCompressor &operator=(const PieceCompressor &) = delete;
  ~PieceCompressor() {
    if (Ready) deflateEnd(&Stream);
  }
  bool Good() const { return Ready; }
  size_t Compress(const uint8_t *in, size_t size, bool last, uint8_t *to, size_t room) {
    if (deflateReset(&Stream) != Z_OK) return 0;
    Stream.next_in = const_cast<Bytef *>(in);
    Stream.avail_in = uInt(size);
    Stream.next_out = to;
    Stream.avail_out = uInt(room);
    const int status = deflate(&Stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    // A flush that filled the room may not have ended.
    const bool whole = last ? status == Z_STREAM_END
                            : status == Z_OK && Stream.avail_in == 0 && Stream.avail_out > 0;
    return whole ? room - Stream.avail_out : 0;
  }
  uint32_t Adler32(const uint8_t *in, size_t size) const {
    return uint32_t(adler32(adler32(0L, Z_NULL, 0), in, uInt(size)));
  }

private:
  z_stream Stream{};
  bool Ready;
};

} // namespace

size_t ZlibPieces(uint8_t *data, size_t rows, size_t rowBytes, int32_t level, int32_t stripes,
                  const std::function<void(size_t, size_t)> &makeRows, std::vector<uint8_t> &out) {
  // zlib's own header hint: runs only, or level 0 or 1, are its fastest.
  const uint32_t hint = level <= 3 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  return CompressInPieces(
      data, rows, rowBytes, stripes, hint, makeRows, out,
      [level] { return PieceCompressor(level); },
      [](size_t size) { return size_t(compressBound(uLong(size))) + FlushBytes; });
}

} // namespace hostkit
