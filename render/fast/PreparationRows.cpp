// The SSE2 row kernels of the frame's preparation. The scans along a row
// are exact: r[x] = min(a[x], r[x − 1] + 1) saturating at 255 is the minimum
// of a[k] + (x − k) over k ≤ x, made here in steps of 1, 2, 4 and 8 inside a
// block of 16 and then once from the block before. No state.
#include "render/fast/PreparationRows.h"

#include <emmintrin.h>

#include <cstring>

namespace {

__m128i Load(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
void Store(uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }

size_t Blocks(size_t width) { return (width + 15) / 16; }

// 255 in the bytes of the last block that lie beyond the row.
__m128i BeyondTheRow(size_t width) {
  const int inside = static_cast<int>(width - 16 * (Blocks(width) - 1));
  const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_xor_si128(_mm_cmplt_epi8(index, _mm_set1_epi8(static_cast<char>(inside))),
                       _mm_set1_epi8(-1));
}

// Block b of an unpadded row of `width` bytes: whole, or only its bytes
// inside the row.
void StoreBlock(uint8_t *row, size_t b, size_t width, __m128i v) {
  const size_t x = 16 * b;
  if (x + 16 <= width) {
    Store(row + x, v);
    return;
  }
  alignas(16) uint8_t bytes[16];
  Store(bytes, v);
  std::memcpy(row + x, bytes, width - x);
}

// The nearest of a padded row's bytes at x − 1, x and x + 1, one further.
__m128i FromNeighbours(const uint8_t *row, size_t x) {
  const __m128i near =
      _mm_min_epu8(_mm_min_epu8(Load(row + x - 1), Load(row + x)), Load(row + x + 1));
  return _mm_adds_epu8(near, _mm_set1_epi8(1));
}

// Every byte of v its last one, and its first one.
__m128i LastEverywhere(__m128i v) {
  const __m128i high = _mm_shufflehi_epi16(_mm_unpackhi_epi8(v, v), 0xFF);
  return _mm_shuffle_epi32(high, 0xFF);
}
__m128i FirstEverywhere(__m128i v) {
  const __m128i low = _mm_shufflelo_epi16(_mm_unpacklo_epi8(v, v), 0x00);
  return _mm_shuffle_epi32(low, 0x00);
}

// min(v[i], v[i − k] + k) for every i, 255 standing in before the block.
template <int k> __m128i FromBefore(__m128i v) {
  const __m128i before =
      _mm_or_si128(_mm_slli_si128(v, k), _mm_srli_si128(_mm_set1_epi8(-1), 16 - k));
  return _mm_min_epu8(v, _mm_adds_epu8(before, _mm_set1_epi8(k)));
}
// min(v[i], v[i + k] + k), 255 standing in after the block.
template <int k> __m128i FromAfter(__m128i v) {
  const __m128i after =
      _mm_or_si128(_mm_srli_si128(v, k), _mm_slli_si128(_mm_set1_epi8(-1), 16 - k));
  return _mm_min_epu8(v, _mm_adds_epu8(after, _mm_set1_epi8(k)));
}

} // namespace

size_t DistanceRowStride(size_t width) { return 1 + 16 * Blocks(width) + 1; }

void PadDistanceRow(uint8_t *block, size_t width) {
  std::memset(block, 255, DistanceRowStride(width));
}

void ForwardDistanceRow(const uint8_t *alpha, uint8_t away, const uint8_t *before, uint8_t *row,
                        size_t width) {
  const __m128i awayBytes = _mm_set1_epi8(static_cast<char>(away));
  const __m128i beyond = BeyondTheRow(width);
  const __m128i steps = _mm_setr_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  const size_t blocks = Blocks(width);
  __m128i last = _mm_set1_epi8(-1); // the block before's last byte, everywhere
  for (size_t b = 0; b < blocks; ++b) {
    const size_t x = 16 * b;
    // 0 where the pixel counts, 255 (none near yet) elsewhere and beyond.
    __m128i v = _mm_cmpeq_epi8(Load(alpha + x), awayBytes);
    if (b + 1 == blocks) v = _mm_or_si128(v, beyond);
    if (before != nullptr) v = _mm_min_epu8(v, FromNeighbours(before, x));
    v = FromBefore<8>(FromBefore<4>(FromBefore<2>(FromBefore<1>(v))));
    v = _mm_min_epu8(v, _mm_adds_epu8(last, steps));
    Store(row + x, v);
    last = LastEverywhere(v);
  }
}

void BackwardDistanceRow(const uint8_t *after, uint8_t *row, size_t width) {
  const __m128i steps = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  __m128i first = _mm_set1_epi8(-1); // the block after's first byte, everywhere
  for (size_t b = Blocks(width); b-- > 0;) {
    const size_t x = 16 * b;
    __m128i v = Load(row + x);
    if (after != nullptr) v = _mm_min_epu8(v, FromNeighbours(after, x));
    v = FromAfter<8>(FromAfter<4>(FromAfter<2>(FromAfter<1>(v))));
    v = _mm_min_epu8(v, _mm_adds_epu8(first, steps));
    Store(row + x, v);
    first = FirstEverywhere(v);
  }
}

size_t RunRowStride(size_t width) { return RunMargin + 16 * Blocks(width) + RunMargin; }

void PadRunRow(uint8_t *block, size_t width) { std::memset(block, 255, RunRowStride(width)); }

void ColumnRunRow(const uint8_t *alpha, uint8_t away, bool firstRow, uint8_t *run, size_t width) {
  const __m128i awayBytes = _mm_set1_epi8(static_cast<char>(away));
  const __m128i one = _mm_set1_epi8(1);
  const __m128i beyond = BeyondTheRow(width);
  const size_t blocks = Blocks(width);
  for (size_t b = 0; b < blocks; ++b) {
    const size_t x = 16 * b;
    // 255 where the pixel does not count, 0 where it does.
    __m128i v = _mm_cmpeq_epi8(Load(alpha + x), awayBytes);
    if (!firstRow) v = _mm_and_si128(v, _mm_adds_epu8(Load(run + x), one));
    if (b + 1 == blocks) v = _mm_or_si128(v, beyond);
    Store(run + x, v);
  }
}

namespace {

// pick(…) of all the bytes of v: their largest or their least.
template <typename Pick> int AcrossTheBytes(__m128i v, Pick pick) {
  v = pick(v, _mm_srli_si128(v, 8));
  v = pick(v, _mm_srli_si128(v, 4));
  v = pick(v, _mm_srli_si128(v, 2));
  v = pick(v, _mm_srli_si128(v, 1));
  return _mm_cvtsi128_si32(v) & 0xFF;
}
int Largest(__m128i v) {
  return AcrossTheBytes(v, [](__m128i a, __m128i b) { return _mm_max_epu8(a, b); });
}
int Least(__m128i v) {
  return AcrossTheBytes(v, [](__m128i a, __m128i b) { return _mm_min_epu8(a, b); });
}

// The farthest along the row a distance below 127 can come from.
constexpr int RunReach = 126;

// The least run within RunReach of any pixel of the block at x.
int LeastInReach(const uint8_t *run, size_t x) {
  __m128i v = Load(run + x + RunReach);
  for (int k = 0; k < 16; ++k)
    v = _mm_min_epu8(v, Load(run + x - RunReach + 16 * k));
  return Least(v);
}

} // namespace

void NearestFromRuns(const uint8_t *run, uint8_t *row, size_t width) {
  const __m128i beyond = BeyondTheRow(width);
  const size_t blocks = Blocks(width);
  for (size_t b = 0; b < blocks; ++b) {
    const size_t x = 16 * b;
    // No run below 127 within reach: every distance is 127 or more.
    __m128i v = _mm_set1_epi8(-1);
    if (LeastInReach(run, x) <= RunReach) {
      v = Load(run + x);
      for (int d = 1; d <= RunReach; ++d) {
        const __m128i either = _mm_min_epu8(Load(run + x - d), Load(run + x + d));
        v = _mm_min_epu8(v, _mm_max_epu8(either, _mm_set1_epi8(static_cast<char>(d))));
        // Farther runs count d or more: none lowers a distance once d
        // reaches the block's largest.
        if ((d & 7) == 0 && Largest(v) <= d) break;
      }
    }
    if (b + 1 == blocks) v = _mm_or_si128(v, beyond);
    Store(row + x, v);
  }
}

void MergeDistanceRows(const uint8_t *clear, const uint8_t *solid, uint8_t *merged, size_t width) {
  for (size_t b = 0; b < Blocks(width); ++b)
    StoreBlock(merged, b, width, _mm_or_si128(Load(clear + 16 * b), Load(solid + 16 * b)));
}

void SplitDistanceRow(const uint8_t *merged, const uint8_t *alpha, uint8_t away, uint8_t *row,
                      size_t width) {
  const __m128i awayBytes = _mm_set1_epi8(static_cast<char>(away));
  const __m128i beyond = BeyondTheRow(width);
  const size_t blocks = Blocks(width);
  for (size_t b = 0; b < blocks; ++b) {
    const size_t x = 16 * b;
    __m128i v = _mm_and_si128(Load(merged + x), _mm_cmpeq_epi8(Load(alpha + x), awayBytes));
    if (b + 1 == blocks) v = _mm_or_si128(v, beyond);
    Store(row + x, v);
  }
}

void SignedDistanceRow(const uint8_t *clear, const uint8_t *solid, uint8_t *distance,
                       size_t width) {
  const __m128i zero = _mm_setzero_si128();
  for (size_t b = 0; b < Blocks(width); ++b) {
    const __m128i near = _mm_min_epu8(Load(clear + 16 * b), _mm_set1_epi8(127));
    const __m128i inside = _mm_min_epu8(Load(solid + 16 * b), _mm_set1_epi8(-128));
    // near where it is not 0, else 256 − inside (0 where inside is 0).
    const __m128i noneNear = _mm_cmpeq_epi8(near, zero);
    const __m128i negated = _mm_sub_epi8(zero, inside);
    StoreBlock(distance, b, width,
               _mm_or_si128(_mm_andnot_si128(noneNear, near), _mm_and_si128(noneNear, negated)));
  }
}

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
