// The SSE2 kernels of the alpha sums. A strip keeps each of its columns'
// sum over the rows so far; an entry is its row's sum up to the strip's
// edge, added down the rows, plus the columns' sums before it in the strip.
// Sums modulo 2^32 do not depend on the order they are added in. No state.
#include "render/fast/AlphaSumRows.h"

#include <emmintrin.h>

namespace {

__m128i Load(const void *p) { return _mm_loadu_si128(static_cast<const __m128i *>(p)); }
void Store(void *p, __m128i v) { _mm_storeu_si128(static_cast<__m128i *>(p), v); }

} // namespace

void RowSumEdges(const uint8_t *alpha, size_t width, uint32_t *edges) {
  const __m128i zero = _mm_setzero_si128();
  uint32_t running = 0;
  edges[0] = 0;
  for (size_t s = 1; s < SumStrips(width); ++s) {
    const uint8_t *block = alpha + SumStripEntries * (s - 1);
    // Two sums of eight bytes in each of four sixteen.
    __m128i eights = _mm_sad_epu8(Load(block), zero);
    for (size_t k = 16; k < SumStripEntries; k += 16)
      eights = _mm_add_epi32(eights, _mm_sad_epu8(Load(block + k), zero));
    running += static_cast<uint32_t>(_mm_cvtsi128_si32(eights)) +
               static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 8)));
    edges[s] = running;
  }
}

void SumStripDown(const uint8_t *alpha, const uint32_t *edges, size_t width, size_t height,
                  size_t strip, uint32_t *sums) {
  const size_t strips = SumStrips(width), stride = width + 1;
  const size_t x0 = SumStripEntries * strip;
  const size_t entries = stride - x0 < SumStripEntries ? stride - x0 : SumStripEntries;
  // The strip's columns are x0 … x0 + entries − 2; a strip that is not the
  // last reads its row's next column too, which its sums never use.
  const bool whole = x0 + SumStripEntries <= width;
  alignas(16) uint32_t down[SumStripEntries] = {};
  const __m128i zero = _mm_setzero_si128();
  uint32_t edge = 0;
  for (size_t y = 0; y < height; ++y) {
    const uint8_t *row = alpha + y * width + x0;
    uint32_t *out = sums + (y + 1) * stride + x0;
    edge += edges[y * strips + strip];
    out[0] = edge;
    if (!whole) {
      uint32_t running = edge;
      for (size_t c = 0; c + 1 < entries; ++c) {
        down[c] += row[c];
        running += down[c];
        out[c + 1] = running;
      }
      continue;
    }
    for (size_t k = 0; k < SumStripEntries; k += 16) {
      const __m128i bytes = Load(row + k);
      const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
      const __m128i words[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                                _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
      for (size_t i = 0; i < 4; ++i)
        Store(down + k + 4 * i, _mm_add_epi32(Load(down + k + 4 * i), words[i]));
    }
    // Running sums of four columns at a time, each stored one entry along.
    __m128i before = _mm_set1_epi32(static_cast<int32_t>(edge));
    for (size_t k = 0; k < SumStripEntries; k += 4) {
      __m128i v = Load(down + k);
      v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
      v = _mm_add_epi32(v, _mm_slli_si128(v, 8));
      v = _mm_add_epi32(v, before);
      before = _mm_shuffle_epi32(v, 0xFF);
      if (k + 4 < SumStripEntries) {
        Store(out + 1 + k, v);
      } else { // the strip's last three entries; the fourth is the next strip's
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 1 + k), v);
        out[3 + k] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
      }
    }
  }
}
