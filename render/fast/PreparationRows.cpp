// The transpose of the frame's preparation: sixteen rows of the alpha plane
// into the column plane, sixteen by sixteen in SSE2 bytes. No state.
#include "render/fast/PreparationRows.h"

#include <emmintrin.h>

namespace {

__m128i Load(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
void Store(uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }

} // namespace

void TransposeAlphaRows(const uint8_t *alpha, uint8_t *byColumn, size_t width, size_t height,
                        size_t first, size_t count) {
  const size_t tiles = count / 16;
  size_t x0 = 0;
  for (; tiles > 0 && x0 + 16 <= width; x0 += 16)
    for (size_t tile = 0; tile < tiles; ++tile) {
      const size_t y0 = first + 16 * tile;
      __m128i r[16];
      for (size_t i = 0; i < 16; ++i)
        r[i] = Load(alpha + (y0 + i) * width + x0);
      // Four rounds of interleaving rows i and i + 8 move a byte's row
      // number into its place in the vector and its column into the vector's.
      for (int round = 0; round < 4; ++round) {
        __m128i next[16];
        for (size_t i = 0; i < 8; ++i) {
          next[2 * i] = _mm_unpacklo_epi8(r[i], r[i + 8]);
          next[2 * i + 1] = _mm_unpackhi_epi8(r[i], r[i + 8]);
        }
        for (size_t i = 0; i < 16; ++i)
          r[i] = next[i];
      }
      for (size_t c = 0; c < 16; ++c)
        Store(byColumn + (x0 + c) * height + y0, r[c]);
    }
  // The columns and rows the tiles leave.
  for (size_t x = 0; x < width; ++x)
    for (size_t y = x < x0 ? first + 16 * tiles : first; y < first + count; ++y)
      byColumn[x * height + y] = alpha[y * width + x];
}
