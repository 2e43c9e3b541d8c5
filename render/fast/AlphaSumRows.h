// The SSE2 kernels of the alpha sums (see FastFrameData::AlphaSums), made in
// strips of SumStripEntries entries of each row: a row's sums at the
// strips' edges, then a strip's sums down the whole image. No state.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t SumStripEntries = 64;
// Strips of a row of width + 1 entries.
inline size_t SumStrips(size_t width) { return width / SumStripEntries + 1; }

// edges[s] = alpha[0] + … + alpha[64 s − 1] for each strip s, modulo 2^32.
void RowSumEdges(const uint8_t *alpha, size_t width, uint32_t *edges);

// Strip `strip` of rows 1 … height of the sums: entry x of row y + 1 is the
// sum of alpha over columns 0 … x − 1 of rows 0 … y, modulo 2^32. alpha is
// the plane row after row, edges each row's RowSumEdges one after another.
void SumStripDown(const uint8_t *alpha, const uint32_t *edges, size_t width, size_t height,
                  size_t strip, uint32_t *sums);
