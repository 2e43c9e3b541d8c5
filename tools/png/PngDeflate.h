// The compressors behind EncodePng: each turns the filtered rows of an
// image into one zlib stream (header, deflate data, Adler-32), the contents
// of the file's IDAT chunks. No state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace solvanetool {

// Writes the zlib stream of data at level (0 to 9) to the start of out and
// answers its length, 0 when the compressor fails. out only grows (to the
// compressor's bound), so that a reused buffer is not cleared again.
size_t ZlibStream(const uint8_t *data, size_t size, int32_t level, std::vector<uint8_t> &out);
#if defined(SOLVANE_HAVE_LIBDEFLATE)
size_t LibdeflateStream(const uint8_t *data, size_t size, int32_t level, std::vector<uint8_t> &out);
#endif

} // namespace solvanetool
