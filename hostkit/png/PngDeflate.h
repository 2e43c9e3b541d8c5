// The compressors behind EncodePng: each turns the filtered rows of an
// image into one zlib stream (header, deflate data, Adler-32), the contents
// of the file's IDAT chunks. No state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace hostkit {

// Write the zlib stream of rows × rowBytes bytes at data, at level (0 to 9),
// to the start of out and answer its length, 0 when the compressor fails.
// The rows are cut into pieces of whole rows compressed apart (PngPieces.h),
// on up to `stripes` threads at once, and joined: the stream depends on the
// bytes and the level alone, not on `stripes`. makeRows(begin, end) writes
// rows [begin, end) just before their piece is compressed, on that piece's
// thread. out only grows (to the compressor's bound), so that a reused
// buffer is not cleared again.
size_t ZlibPieces(uint8_t *data, size_t rows, size_t rowBytes, int32_t level, int32_t stripes,
                  const std::function<void(size_t, size_t)> &makeRows, std::vector<uint8_t> &out);
#if defined(SOLVANE_HAVE_LIBDEFLATE)
size_t LibdeflatePieces(uint8_t *data, size_t rows, size_t rowBytes, int32_t level, int32_t stripes,
                        const std::function<void(size_t, size_t)> &makeRows,
                        std::vector<uint8_t> &out);
#endif

} // namespace hostkit
