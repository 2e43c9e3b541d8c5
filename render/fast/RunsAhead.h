// The runs ahead of a walk that moves one line a step and at most one pixel
// across: for each pixel, how many positions such a walk from it meets only
// alpha 0, or only alpha 255, whatever its course across. A walk's
// direction sees only what lies ahead of it, so these runs reach past the
// shape a walk leaves, where the distances in every direction stop at it.
// Row kernels, no state.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest runs a byte holds: +127 positions of alpha 0, −128 of 255.
constexpr int32_t LongestClearRun = 127, LongestSolidRun = 128;

// A line's runs as the scan keeps them: RunLinePadding bytes of 0 on each
// side of `length` bytes, so that the neighbours across the line's ends
// count as ending every run.
constexpr size_t RunLinePadding = 16;
size_t RunLineStride(size_t length);
inline uint8_t *RunLinePixels(uint8_t *block) { return block + RunLinePadding; }
// Zeroes a line block of RunLineStride bytes (once; the scan keeps the padding).
void ClearRunLine(uint8_t *block, size_t length);

// Which way the walks through each pixel of a line may move across: pixels
// before RisingEnd are only met by walks whose index across never falls,
// pixels from FallingFirst on only by walks whose index never rises, the
// others by any. A walk toward the light moves across toward it.
struct AcrossMoves {
  size_t RisingEnd, FallingFirst;
};
// Every pixel met by walks of any course.
inline AcrossMoves AnyCourse(size_t length) { return AcrossMoves{0, length}; }

// One line of the scan, taken against the walk's direction: from the line's
// alpha and the runs of the line the walk reaches next (nextClear and
// nextSolid, padded; all 0 for the line beyond the last one walked), the
// line's runs, padded, and its signed byte: the clear run where alpha is 0,
// the solid run negated where it is 255, 0 elsewhere.
// clear = alpha 0 ? min(127, 1 + the least next clear run among i − 1, i,
// i + 1, as far as the walks there may move) : 0, and solid likewise for 255
// with 128.
void RunsAheadLine(const uint8_t *alpha, const uint8_t *nextClear, const uint8_t *nextSolid,
                   uint8_t *clear, uint8_t *solid, uint8_t *runs, size_t length, AcrossMoves moves);

// Lines first … end − 1 of the runs of a plane of lines of `length` bytes
// each, line after line (alpha in, runs out), for walks that stay in lines
// walkedFirst … walkedEnd − 1 and move toward higher line numbers (forward)
// or lower ones: what lies beyond counts as ending every run. Begins
// LongestSolidRun lines beyond them at most: no run there is longer than
// the lines left ahead. scratch: four line blocks of RunLineStride(length)
// bytes.
void RunsAheadLines(const uint8_t *alpha, size_t length, size_t walkedFirst, size_t walkedEnd,
                    bool forward, size_t first, size_t end, AcrossMoves moves, uint8_t *scratch,
                    uint8_t *runs);
