// zlib's side of the PNG encoder: the filtered rows as one zlib stream. The
// only compressor of the Windows build. No state.
#include "tools/png/PngDeflate.h"

#include <zlib.h>

namespace solvanetool {

size_t ZlibStream(const uint8_t *data, size_t size, int32_t level, std::vector<uint8_t> &out) {
  uLongf room = compressBound(uLong(size));
  if (out.size() < room) out.resize(room);
  if (compress2(out.data(), &room, data, uLong(size), int(level)) != Z_OK) return 0;
  return room;
}

} // namespace solvanetool
