// libdeflate's side of the PNG encoder (native builds with libdeflate): the
// filtered rows as one zlib stream, in one call on the whole buffer. No state.
#include "tools/png/PngDeflate.h"

#include <libdeflate.h>

namespace solvanetool {

size_t LibdeflateStream(const uint8_t *data, size_t size, int32_t level,
                        std::vector<uint8_t> &out) {
  libdeflate_compressor *compressor = libdeflate_alloc_compressor(int(level));
  if (compressor == nullptr) return 0;
  const size_t bound = libdeflate_zlib_compress_bound(compressor, size);
  if (out.size() < bound) out.resize(bound);
  const size_t written = libdeflate_zlib_compress(compressor, data, size, out.data(), out.size());
  libdeflate_free_compressor(compressor);
  return written;
}

} // namespace solvanetool
