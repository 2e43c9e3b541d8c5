// zlib's side of the PNG encoder: the filtered rows as one zlib stream. The
// only compressor of the Windows build. No state.
//
// Levels 1 to 3 find runs only (zlib's Z_RLE: matches one pixel's bytes back
// and along "up"-filtered rows of the same colour), which is what the fast
// levels are for: on lit full-HD frames, under wine, deflate takes 0.57 to
// 0.67 of the time of zlib's own level 3, for files some 17 per cent larger
// (452 against 386 KB); the three levels then give the same file. Levels 4
// to 9 are zlib's own.
#include "tools/png/PngDeflate.h"

#include <zlib.h>

namespace solvanetool {
namespace {

int ZlibStrategy(int32_t level) { return level >= 1 && level <= 3 ? Z_RLE : Z_DEFAULT_STRATEGY; }

} // namespace

size_t ZlibStream(const uint8_t *data, size_t size, int32_t level, std::vector<uint8_t> &out) {
  const uLong room = compressBound(uLong(size));
  if (out.size() < room) out.resize(room);
  z_stream stream{};
  if (deflateInit2(&stream, int(level), Z_DEFLATED, MAX_WBITS, 8, ZlibStrategy(level)) != Z_OK)
    return 0;
  stream.next_in = const_cast<Bytef *>(data);
  stream.avail_in = uInt(size);
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  const int status = deflate(&stream, Z_FINISH);
  const size_t written = size_t(stream.total_out);
  deflateEnd(&stream);
  return status == Z_STREAM_END ? written : 0;
}

} // namespace solvanetool
