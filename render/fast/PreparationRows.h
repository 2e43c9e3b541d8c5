// The SSE2 row kernels of the frame's preparation: the two passes of the
// chessboard distances to alpha, the column runs that stand for the rows
// beyond a band's own, their signed byte, and the transpose of sixteen rows
// of the alpha plane into the column plane. No state.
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

// A row of column runs as a band's halo keeps it: RunMargin bytes of 255
// on either side of the row's blocks, so that a look 127 pixels along the
// row from any pixel stays inside.
constexpr size_t RunMargin = 128;
size_t RunRowStride(size_t width);
inline uint8_t *RunRowPixels(uint8_t *block) { return block + RunMargin; }
void PadRunRow(uint8_t *block, size_t width);
// One more row of the distances, along each column, to the nearest alpha
// other than `away` in the rows passed so far: 0 where this row's alpha is
// not `away`, otherwise one more than the run's byte (saturating; 255 for
// the first row of a run). 255 beyond the row.
void ColumnRunRow(const uint8_t *alpha, uint8_t away, bool firstRow, uint8_t *run, size_t width);
// The chessboard distance from each pixel of the row the runs were made up
// to, to the nearest alpha they counted: the least over |d| <= 126 of
// max(|d|, run[x + d]), exact where below 127 and 127 or more elsewhere.
// Into a padded distance row.
void NearestFromRuns(const uint8_t *run, uint8_t *row, size_t width);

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
