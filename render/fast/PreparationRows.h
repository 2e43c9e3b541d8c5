// The SSE2 row kernels of the frame's preparation: the two passes of the
// chessboard distances to alpha, their signed byte, and the transpose of
// sixteen rows of the alpha plane into the column plane. No state.
#pragma once

#include <cstddef>
#include <cstdint>

// A distance row as the passes keep it: a byte of 255 before the row, the
// row, then 255 up to the next multiple of 16 and a byte more, so that a
// pass reads and writes whole blocks of 16 and a neighbour beyond either end
// is never the nearer.
size_t DistanceRowStride(size_t width);
// The row itself inside such a block of DistanceRowStride bytes.
inline uint8_t *DistanceRowPixels(uint8_t *block) { return block + 1; }
// Fills the padding of a distance row block (once; the passes keep it).
void PadDistanceRow(uint8_t *block, size_t width);

// The first pass of one row of the chessboard distance to the nearest alpha
// other than `away`, at most 255: 0 where the pixel's alpha is not `away`,
// otherwise the nearest of the three neighbours of the row before, one
// further (none for the pass's first row, before null), then of the one
// before along the row. Reads alpha[0 … width + 15]; rows are padded.
void ForwardDistanceRow(const uint8_t *alpha, uint8_t away, const uint8_t *before, uint8_t *row,
                        size_t width);
// The second pass over a first pass's row: the three neighbours of the row
// after (none for the pass's first row, after null), then the one after
// along the row.
void BackwardDistanceRow(const uint8_t *after, uint8_t *row, size_t width);

// The first passes of both distances in one byte: at each pixel one of them
// is 0 (their bitwise or).
void MergeDistanceRows(const uint8_t *clear, const uint8_t *solid, uint8_t *merged, size_t width);
// One of the two back out of a merged row, into a padded row: where alpha is
// `away`. Reads merged and alpha up to width + 15.
void SplitDistanceRow(const uint8_t *merged, const uint8_t *alpha, uint8_t away, uint8_t *row,
                      size_t width);
// The signed distance byte of each pixel (see FastFrameData::Distance) from
// the finished distances to alpha and to anything less than opaque.
void SignedDistanceRow(const uint8_t *clear, const uint8_t *solid, uint8_t *distance, size_t width);

// Rows first … first + count − 1 of a width × height alpha plane into the
// column plane, which holds column after column; sixteen by sixteen.
void TransposeAlphaRows(const uint8_t *alpha, uint8_t *byColumn, size_t width, size_t height,
                        size_t first, size_t count);
