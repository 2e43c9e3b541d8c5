// PrepareFastFrame and ReleaseFastFrame: the snapshot's copy, the alpha
// planes, the distances to alpha and the alpha sums the fast pass reads
// instead of the 4-byte snapshot, made in bands through a runner where the
// driver gives one. Owns no state: everything lives in the job's
// FastScratch (see the header for who writes and reads it).
#include "render/fast/FastFrameData.h"

#include <emmintrin.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "render/FastRenderPass.h"
#include "render/fast/AlphaSumRows.h"
#include "render/fast/PreparationRows.h"
#include "render/fast/RunsAhead.h"
#include "render/fast/SharedRays.h"

namespace {

// count × unit in bytes, or 0 when it does not fit in a ptrdiff_t.
size_t CheckedBytes(uint64_t count, uint64_t unit) {
  if (count == 0 || unit == 0) return 0;
  if (count > UINT64_MAX / unit) return 0;
  uint64_t bytes = count * unit;
  if (bytes > static_cast<uint64_t>(PTRDIFF_MAX)) return 0;
  return static_cast<size_t>(bytes);
}

// What a band with these settings reads.
struct Needs {
  bool Alpha, AlphaByColumn, AlphaSums, SharedRays;
  // The walks' distances: the chessboard ones where the haze's rays are
  // summed (walked only across the corners the sums leave), the runs ahead of
  // walks toward the light elsewhere.
  bool Distances, RunsAhead;
};

Needs NeedsOf(const RenderSettings &s, int32_t width, int32_t height) {
  // Only the fade and the ray haze use a shadow ray's result.
  const bool rays = s.Rays && (s.Glow || s.DistanceFade);
  const bool probes = s.Lighten || s.Darken;
  // The rays are summed together with a light on a whole pixel; without the
  // haze only where enough pixels hold alpha (SharingPaysForAlphaAlone),
  // which the first call's plane tells, so the frame keeps what its walks
  // read either way.
  const bool shared = rays && RaysShared(width, height, s.LightX, s.LightY);
  const bool summed = shared && s.Glow;
  return Needs{rays || probes, rays,   probes && s.RenderMode == 0 && s.SampleSize != 1,
               shared,         summed, rays && !summed};
}

// A band of distance rows looks this many rows beyond its own for each pass.
// Only distances below the caps (127 to alpha, 128 inside) tell pixels
// apart, and a pixel of the band's first (last) row lies 128 rows or more
// from any row farther: whatever lies there changes only distances the
// caps hide.
constexpr size_t DistanceHalo = 127;
// Bands of distance rows are this tall at least (unless the runner asks for
// less), so that the rows beyond their own cost little beside their own.
constexpr int32_t MinimumChunkRows = 64;
// Rows of the snapshot a unit of the first call copies and derives planes
// from: the column plane is written 64 bytes at a time.
constexpr size_t GroupRows = 64;

template <typename T> bool Keep(FastScratch &fast, T *&block, size_t bytes) {
  if (block != nullptr) return true;
  block = static_cast<T *>(std::malloc(bytes));
  if (block != nullptr) fast.Kept.Bytes += bytes;
  return block != nullptr;
}

// A distance chunk's scratch rows: two for each distance (the pass's row
// before and the row being made) and one of alpha; and where the chunk has
// rows beyond its own, a row of column runs for each distance.
constexpr size_t ScratchRows = 5;
constexpr size_t RunRows = 2;

// A unit of the running job is done (flags exist whenever a runner is used).
void MarkDone(FastScratch &fast, int32_t unit) {
  if (fast.Kept.Done != nullptr) fast.Kept.Done[unit] = 1;
}

// The alpha bytes of `count` pixels; sixteen at a time.
void TakeAlpha(const uint8_t *pixels, int32_t alphaIndex, uint8_t *alpha, size_t count) {
  const __m128i low = _mm_set1_epi32(0xFF);
  const int shift = 8 * alphaIndex;
  size_t x = 0;
  auto at = [&](size_t k) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + 4 * k));
    return _mm_and_si128(_mm_srl_epi32(p, _mm_cvtsi32_si128(shift)), low);
  };
  for (; x + 16 <= count; x += 16) {
    const __m128i words = _mm_packs_epi32(at(x), at(x + 4));
    const __m128i more = _mm_packs_epi32(at(x + 8), at(x + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(alpha + x), _mm_packus_epi16(words, more));
  }
  for (; x < count; ++x)
    alpha[x] = pixels[4 * x + static_cast<size_t>(alphaIndex)];
}

// Group `group` of GroupRows rows: the snapshot's copy in one piece, the
// alpha plane, each row's alpha sums at the edges of the sums' strips, and
// the column plane.
void PrepareGroup(FastScratch &fast, size_t group) {
  const size_t w = fast.Preparation.Width, h = fast.Preparation.Height;
  const size_t rowBytes = 4 * w;
  const size_t y0 = group * GroupRows;
  const size_t y1 = y0 + GroupRows < h ? y0 + GroupRows : h;
  const size_t c0 = y0 > fast.Preparation.CopyFirst ? y0 : fast.Preparation.CopyFirst;
  const size_t c1 = y1 < fast.Preparation.CopyEnd ? y1 : fast.Preparation.CopyEnd;
  if (fast.Preparation.CopyFrom != nullptr && c0 < c1)
    std::memcpy(fast.Preparation.Snapshot + c0 * rowBytes,
                fast.Preparation.CopyFrom + c0 * rowBytes, (c1 - c0) * rowBytes);
  if (fast.Frame.Alpha == nullptr) return;
  for (size_t y = y0; y < y1; ++y) {
    uint8_t *row = fast.Frame.Alpha + y * w;
    TakeAlpha(fast.Preparation.Snapshot + y * rowBytes, fast.Preparation.AlphaIndex, row, w);
    if (fast.Frame.AlphaSums != nullptr) RowSumEdges(row, w, fast.Kept.SumEdges + y * SumStrips(w));
  }
  if (fast.Frame.AlphaByColumn != nullptr)
    TransposeAlphaRows(fast.Frame.Alpha, fast.Frame.AlphaByColumn, w, h, y0, y1 - y0);
}

// Strip `strip` of the alpha sums, down the whole image.
void AddSumsDown(FastScratch &fast, size_t strip) {
  SumStripDown(fast.Frame.Alpha, fast.Kept.SumEdges, fast.Preparation.Width,
               fast.Preparation.Height, strip, fast.Frame.AlphaSums);
}

// A chunk's rows and its padded scratch rows.
struct Chunk {
  size_t First, Last;
  uint8_t *Clear[2], *Solid[2], *Alpha;
  uint8_t *ClearRun, *SolidRun;
};

Chunk ChunkOf(const FastScratch &fast, int32_t index) {
  const size_t rows = static_cast<size_t>(fast.Preparation.ChunkRows);
  const size_t first = static_cast<size_t>(index) * rows;
  const size_t last = first + rows - 1 < fast.Preparation.Height - 1 ? first + rows - 1
                                                                     : fast.Preparation.Height - 1;
  const size_t stride = DistanceRowStride(fast.Preparation.Width);
  uint8_t *scratch = fast.Kept.Scratch + static_cast<size_t>(index) * ScratchRows * stride;
  auto row = [&](size_t k) { return DistanceRowPixels(scratch + k * stride); };
  Chunk c{first, last, {row(0), row(1)}, {row(2), row(3)}, row(4), nullptr, nullptr};
  if (fast.Kept.Runs != nullptr) {
    const size_t runStride = RunRowStride(fast.Preparation.Width);
    uint8_t *runs = fast.Kept.Runs + static_cast<size_t>(index) * RunRows * runStride;
    c.ClearRun = RunRowPixels(runs);
    c.SolidRun = RunRowPixels(runs + runStride);
  }
  return c;
}

// Chunk `index`: the first pass of both distances (to alpha, to anything
// less than opaque) over its rows, merged into one plane: the distance to
// alpha is 0 wherever alpha is not 0, the one to anything less than opaque
// wherever it is not 255, so a byte holds both and the pixel's alpha tells
// which one it is. The pass begins from the distances of the row above to
// what lies in the DistanceHalo rows above (column runs, then the nearest
// along the row), which is cheaper than the pass over them, and lets the
// second pass make exactly the distances of one pass over the whole image:
// what the first pass would have carried down from above is either there
// or farther than the caps. Takes its alpha from the pixels being copied,
// so that it runs beside the copy.
void ForwardDistances(FastScratch &fast, int32_t index) {
  const size_t w = fast.Preparation.Width;
  const Chunk c = ChunkOf(fast, index);
  const uint8_t *pixels =
      fast.Preparation.CopyFrom != nullptr ? fast.Preparation.CopyFrom : fast.Preparation.Snapshot;
  const uint8_t *beforeClear = nullptr, *beforeSolid = nullptr;
  if (c.First > 0) {
    const size_t start = c.First > DistanceHalo ? c.First - DistanceHalo : 0;
    for (size_t y = start; y < c.First; ++y) {
      TakeAlpha(pixels + 4 * w * y, fast.Preparation.AlphaIndex, c.Alpha, w);
      ColumnRunRow(c.Alpha, 0, y == start, c.ClearRun, w);
      ColumnRunRow(c.Alpha, 255, y == start, c.SolidRun, w);
    }
    NearestFromRuns(c.ClearRun, c.Clear[1], w);
    NearestFromRuns(c.SolidRun, c.Solid[1], w);
    beforeClear = c.Clear[1];
    beforeSolid = c.Solid[1];
  }
  for (size_t y = c.First; y <= c.Last; ++y) {
    const size_t slot = (y - c.First) & 1;
    TakeAlpha(pixels + 4 * w * y, fast.Preparation.AlphaIndex, c.Alpha, w);
    ForwardDistanceRow(c.Alpha, 0, beforeClear, c.Clear[slot], w);
    ForwardDistanceRow(c.Alpha, 255, beforeSolid, c.Solid[slot], w);
    MergeDistanceRows(c.Clear[slot], c.Solid[slot], fast.Preparation.Merged + y * w, w);
    beforeClear = c.Clear[slot];
    beforeSolid = c.Solid[slot];
  }
}

// Chunk `index`: the second pass of both distances over its rows, begun
// from the distances of the row below to what lies in the DistanceHalo rows
// below, and their signed byte (see FastFrameData::Distance).
void BackwardDistances(FastScratch &fast, int32_t index) {
  const size_t w = fast.Preparation.Width, h = fast.Preparation.Height;
  const Chunk c = ChunkOf(fast, index);
  const uint8_t *afterClear = nullptr, *afterSolid = nullptr;
  if (c.Last + 1 < h) {
    const size_t end = c.Last + DistanceHalo < h ? c.Last + DistanceHalo : h - 1;
    for (size_t y = end + 1; y-- > c.Last + 1;) {
      const uint8_t *alpha = fast.Frame.Alpha + y * w;
      ColumnRunRow(alpha, 0, y == end, c.ClearRun, w);
      ColumnRunRow(alpha, 255, y == end, c.SolidRun, w);
    }
    NearestFromRuns(c.ClearRun, c.Clear[1], w);
    NearestFromRuns(c.SolidRun, c.Solid[1], w);
    afterClear = c.Clear[1];
    afterSolid = c.Solid[1];
  }
  for (size_t y = c.Last + 1; y-- > c.First;) {
    const size_t slot = (c.Last - y) & 1;
    const uint8_t *alpha = fast.Frame.Alpha + y * w;
    SplitDistanceRow(fast.Preparation.Merged + y * w, alpha, 0, c.Clear[slot], w);
    SplitDistanceRow(fast.Preparation.Merged + y * w, alpha, 255, c.Solid[slot], w);
    BackwardDistanceRow(afterClear, c.Clear[slot], w);
    BackwardDistanceRow(afterSolid, c.Solid[slot], w);
    afterClear = c.Clear[slot];
    afterSolid = c.Solid[slot];
    SignedDistanceRow(c.Clear[slot], c.Solid[slot], fast.Frame.Distance + y * w, w);
  }
}

// Unit `unit` of the first call: a distance chunk's first pass (the longest
// units, first), or a group of rows.
void FirstCallUnit(FastScratch &fast, int32_t unit) {
  if (unit < fast.Preparation.ForwardChunks)
    ForwardDistances(fast, unit);
  else
    PrepareGroup(fast, static_cast<size_t>(unit - fast.Preparation.ForwardChunks));
}

// The lines before a light at `light` (those walked toward higher lines),
// and the first one after it, of `lines`.
size_t LinesBefore(double light, size_t lines) {
  const double bound = static_cast<double>(lines);
  return light > 0.0 ? (light < bound ? static_cast<size_t>(std::ceil(light)) : lines) : 0;
}
size_t FirstLineAfter(double light, size_t lines) {
  const double bound = static_cast<double>(lines);
  return light >= 0.0 ? (light < bound ? static_cast<size_t>(light) + 1 : lines) : 0;
}

// How the walks toward a light at `toward` across may move across the lines.
// A walk adds its step to its position across, so it moves only toward
// the light; below 2^15 pixels (image sides and light alike) its position
// after at most 2^16 steps lies within 2^−22 of its exact line, which ends
// at the light, so a walk through a pixel whose index lies 2^−20 or more from
// the light on one side came from that side. Elsewhere any course is taken.
AcrossMoves MovesToward(double toward, size_t length, bool small) {
  constexpr double Slack = 1.0 / (1 << 20);
  if (!small) return AnyCourse(length);
  const double bound = static_cast<double>(length);
  auto clamped = [bound, length](double v) {
    return v <= 0.0 ? size_t{0} : v >= bound ? length : static_cast<size_t>(v);
  };
  // Pixels q with q + 1 <= toward − Slack, and those with q >= toward + Slack.
  return AcrossMoves{clamped(std::floor(toward - Slack)), clamped(std::ceil(toward + Slack))};
}

// Chunk `chunk` of the lines of the runs ahead: plane 0 from the column
// plane's lines, plane 1 from the row plane's, each toward the light from
// either side of it.
void RunsAheadChunk(FastScratch &fast, int32_t unit) {
  const int32_t chunks = fast.Preparation.RunChunks;
  const int32_t plane = unit / chunks, chunk = unit % chunks;
  const size_t w = fast.Preparation.Width, h = fast.Preparation.Height;
  const bool alongRows = plane == 0;
  const size_t length = alongRows ? h : w, lines = alongRows ? w : h;
  const size_t per = (lines + static_cast<size_t>(chunks) - 1) / static_cast<size_t>(chunks);
  const size_t first =
      static_cast<size_t>(chunk) * per < lines ? static_cast<size_t>(chunk) * per : lines;
  const size_t end = first + per < lines ? first + per : lines;
  const double light = alongRows ? fast.Frame.RunsLightX : fast.Frame.RunsLightY;
  const double across = alongRows ? fast.Frame.RunsLightY : fast.Frame.RunsLightX;
  constexpr double Small = 32768.0;
  const bool small = static_cast<double>(w) <= Small && static_cast<double>(h) <= Small &&
                     std::fabs(fast.Frame.RunsLightX) <= Small &&
                     std::fabs(fast.Frame.RunsLightY) <= Small;
  const AcrossMoves moves = MovesToward(across, length, small);
  const size_t before = LinesBefore(light, lines), after = FirstLineAfter(light, lines);
  uint8_t *scratch =
      fast.Kept.RunScratch + static_cast<size_t>(unit) * 4 * RunLineStride(w > h ? w : h);
  const uint8_t *alpha = alongRows ? fast.Frame.AlphaByColumn : fast.Frame.Alpha;
  uint8_t *runs = fast.Frame.RunsAhead[plane];
  RunsAheadLines(alpha, length, 0, before, true, first, end, moves, scratch, runs);
  RunsAheadLines(alpha, length, after, lines, false, first, end, moves, scratch, runs);
  // The light's own line: no walk toward the light reads it before arriving.
  for (size_t line = before; line < after; ++line)
    if (line >= first && line < end) std::memset(runs + line * length, 0, length);
}

// Unit `unit` of the second call: a distance chunk's second pass, a chunk
// of the runs ahead, or a strip of the alpha sums.
void SecondCallUnit(FastScratch &fast, int32_t unit) {
  const int32_t runUnits = 2 * fast.Preparation.RunChunks;
  if (unit < fast.Preparation.ForwardChunks)
    BackwardDistances(fast, unit);
  else if (unit < fast.Preparation.ForwardChunks + runUnits)
    RunsAheadChunk(fast, unit - fast.Preparation.ForwardChunks);
  else
    AddSumsDown(fast, static_cast<size_t>(unit - fast.Preparation.ForwardChunks - runUnits));
}

using CallUnit = void (*)(FastScratch &fast, int32_t unit);

// The units of the running call that belong to rows first … last. A call's
// units are spread over the image's rows in order, each unit at the row where
// its share begins, so that bands covering every row once do every unit once,
// whether the units are fewer than the rows or more.
void UnitsOfRows(FastScratch &fast, CallUnit unit, int32_t firstRow, int32_t lastRow) {
  const int64_t rows = static_cast<int64_t>(fast.Preparation.Height);
  const int64_t units = fast.Preparation.Units;
  const int64_t first = firstRow < 0 ? 0 : firstRow;
  const int64_t end = lastRow >= rows ? rows : int64_t{lastRow} + 1;
  if (rows <= 0 || first >= end) return;
  const int32_t from = static_cast<int32_t>((first * units + rows - 1) / rows);
  const int32_t to = static_cast<int32_t>((end * units + rows - 1) / rows);
  for (int32_t u = from; u < to; ++u) {
    MarkDone(fast, u);
    unit(fast, u);
  }
}

// The two calls as a runner's bands run them: rows first … last of the
// snapshot, the scratch as their data.
int32_t SOLVANE_CDECL FirstCall(int32_t, int32_t firstRow, int32_t lastRow, void *data) {
  UnitsOfRows(*static_cast<FastScratch *>(data), FirstCallUnit, firstRow, lastRow);
  return 1;
}

int32_t SOLVANE_CDECL SecondCall(int32_t, int32_t firstRow, int32_t lastRow, void *data) {
  UnitsOfRows(*static_cast<FastScratch *>(data), SecondCallUnit, firstRow, lastRow);
  return 1;
}

// Unit `unit` of the third call: a share of the shared rays, which read both
// alpha planes.
void ThirdCallUnit(FastScratch &fast, int32_t unit) {
  const size_t depths = SharedRayDepths(fast.Frame.Width, fast.Frame.Height);
  SumSharedRays(fast.Frame, unit, fast.Preparation.RayFalloff,
                fast.Kept.RayDepths + static_cast<size_t>(unit) * depths);
}

int32_t SOLVANE_CDECL ThirdCall(int32_t, int32_t firstRow, int32_t lastRow, void *data) {
  UnitsOfRows(*static_cast<FastScratch *>(data), ThirdCallUnit, firstRow, lastRow);
  return 1;
}

// Runs one call's `count` units: through the runner in bands of the
// snapshot's rows, then on this thread every unit the runner left out.
void RunUnits(FastScratch &fast, const PreparationRunner *runner, BandWorkerFunction worker,
              CallUnit unit, int32_t count) {
  if (count <= 0) return;
  fast.Preparation.Units = count;
  const int32_t lastRow = static_cast<int32_t>(fast.Preparation.Height) - 1;
  if (runner == nullptr) {
    worker(0, 0, lastRow, &fast);
    return;
  }
  std::memset(fast.Kept.Done, 0, static_cast<size_t>(count));
  runner->Run(runner->Context, worker, 0, lastRow, &fast);
  for (int32_t u = 0; u < count; ++u)
    if (fast.Kept.Done[u] == 0) unit(fast, u);
}

// Units of any call at most: a distance chunk for each row at most and two
// chunks of the runs ahead for each, and the groups of rows of the first call
// or the strips of the second.
size_t FlagCount(int32_t width, int32_t height) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  return 3 * h + (h - 1) / GroupRows + 1 + SumStrips(w) + SharedRayUnits;
}

// Keeps `rows` padded rows of `stride` bytes for each of `chunks` chunks in
// block, made again when it holds fewer.
template <typename Pad>
bool KeepRows(FastScratch &fast, uint8_t *&block, int32_t &blockChunks, int32_t chunks, size_t rows,
              size_t stride, Pad pad) {
  if (blockChunks < chunks) {
    std::free(block);
    block = nullptr;
    blockChunks = 0;
  }
  if (block != nullptr) return true;
  const size_t bytes = CheckedBytes(static_cast<uint64_t>(chunks) * rows, stride);
  if (bytes == 0 || !Keep(fast, block, bytes)) return false;
  for (size_t row = 0; row < rows * static_cast<size_t>(chunks); ++row)
    pad(block + row * stride);
  blockChunks = chunks;
  return true;
}

// Makes every plane these needs read for a width × height frame, keeping
// those made for the frame before when its size was the same.
bool KeepPlanes(FastScratch &fast, const Needs &needs, int32_t width, int32_t height,
                int32_t chunks, bool banded) {
  if (fast.Kept.Width != width || fast.Kept.Height != height) FreeFastFramePlanes(fast);
  fast.Kept.Width = width;
  fast.Kept.Height = height;
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  const size_t planeBytes = CheckedBytes(pixels, 1);
  const size_t sumBytes = CheckedBytes(
      (static_cast<uint64_t>(width) + 1) * (static_cast<uint64_t>(height) + 1), sizeof(uint32_t));
  // The alpha planes with 16 bytes before and after, so that a run's 16-byte
  // reads near either end stay inside the block.
  const size_t paddedBytes = planeBytes + 2 * PlanePadding;
  // The flags' count depends on the size alone.
  if (banded && !Keep(fast, fast.Kept.Done, FlagCount(width, height))) return false;
  if (needs.Alpha && fast.Kept.AlphaBlock == nullptr) {
    if (!Keep(fast, fast.Kept.AlphaBlock, paddedBytes)) return false;
    std::memset(fast.Kept.AlphaBlock, 0, PlanePadding);
    std::memset(fast.Kept.AlphaBlock + PlanePadding + planeBytes, 0, PlanePadding);
  }
  if (needs.AlphaByColumn) {
    for (uint8_t **block : {&fast.Kept.AlphaByColumnBlock, &fast.Kept.MergedBlock}) {
      if (*block != nullptr || (block == &fast.Kept.MergedBlock && !needs.Distances)) continue;
      if (!Keep(fast, *block, paddedBytes)) return false;
      std::memset(*block, 0, PlanePadding);
      std::memset(*block + PlanePadding + planeBytes, 0, PlanePadding);
    }
  }
  if (needs.Distances) {
    const size_t w = static_cast<size_t>(width);
    if (!KeepRows(fast, fast.Kept.Scratch, fast.Kept.ScratchChunks, chunks, ScratchRows,
                  DistanceRowStride(w), [w](uint8_t *row) { PadDistanceRow(row, w); }))
      return false;
    if (chunks > 1 && !KeepRows(fast, fast.Kept.Runs, fast.Kept.RunChunks, chunks, RunRows,
                                RunRowStride(w), [w](uint8_t *row) { PadRunRow(row, w); }))
      return false;
    if (!Keep(fast, fast.Kept.Distance, planeBytes)) return false;
  }
  if (needs.RunsAhead) {
    for (uint8_t *&plane : fast.Kept.RunsAhead)
      if (!Keep(fast, plane, planeBytes)) return false;
    // Four lines for each of a unit's scans.
    const size_t lineBlocks = static_cast<size_t>(2 * chunks) * 4;
    const size_t stride = RunLineStride(static_cast<size_t>(width > height ? width : height));
    if (fast.Kept.RunScratchUnits < 2 * chunks) {
      std::free(fast.Kept.RunScratch);
      fast.Kept.RunScratch = nullptr;
      fast.Kept.RunScratchUnits = 0;
    }
    if (fast.Kept.RunScratch == nullptr) {
      const size_t bytes = CheckedBytes(lineBlocks, stride);
      if (bytes == 0 || !Keep(fast, fast.Kept.RunScratch, bytes)) return false;
      fast.Kept.RunScratchUnits = 2 * chunks;
    }
  }
  if (needs.SharedRays) {
    const size_t rayBytes = CheckedBytes(pixels, sizeof(uint32_t));
    const size_t depthBytes = CheckedBytes(
        static_cast<uint64_t>(SharedRayUnits) * SharedRayDepths(width, height), sizeof(uint32_t));
    if (rayBytes == 0 || !Keep(fast, fast.Kept.RayOcclusion, rayBytes) ||
        !Keep(fast, fast.Kept.RayDepths, depthBytes))
      return false;
  }
  const size_t edgeBytes = CheckedBytes(
      static_cast<uint64_t>(height) * SumStrips(static_cast<size_t>(width)), sizeof(uint32_t));
  return !needs.AlphaSums ||
         (Keep(fast, fast.Kept.AlphaSums, sumBytes) && Keep(fast, fast.Kept.SumEdges, edgeBytes));
}

// What a frame with these needs uses of the kept planes.
size_t FrameBytes(const Needs &needs, int32_t width, int32_t height, int32_t chunks, bool banded) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  size_t bytes = banded ? FlagCount(width, height) : 0;
  if (needs.Alpha) bytes += w * h + 2 * PlanePadding;
  if (needs.AlphaByColumn) bytes += w * h + 2 * PlanePadding;
  if (needs.Distances)
    bytes += 2 * w * h + 2 * PlanePadding +
             ScratchRows * DistanceRowStride(w) * static_cast<size_t>(chunks);
  if (needs.RunsAhead)
    bytes += 2 * w * h + 8 * RunLineStride(w > h ? w : h) * static_cast<size_t>(chunks);
  if (needs.Distances && chunks > 1)
    bytes += RunRows * RunRowStride(w) * static_cast<size_t>(chunks);
  if (needs.AlphaSums) bytes += ((w + 1) * (h + 1) + h * SumStrips(w)) * sizeof(uint32_t);
  if (needs.SharedRays)
    bytes += (w * h + SharedRayUnits * SharedRayDepths(width, height)) * sizeof(uint32_t);
  return bytes;
}

} // namespace

bool FastFrameServes(const FastScratch &fast, const ImageBlock &snapshot, int32_t alphaIndex,
                     const RenderSettings &settings) {
  if (!(fast.Frame.Ready && fast.Frame.AlphaIndex == alphaIndex &&
        fast.Frame.SnapshotPixels == snapshot.Pixels && fast.Frame.Width == snapshot.Width &&
        fast.Frame.Height == snapshot.Height))
    return false;
  const Needs needs = NeedsOf(settings, snapshot.Width, snapshot.Height);
  return (!needs.Alpha || fast.Frame.Alpha != nullptr) &&
         (!needs.AlphaByColumn || (fast.Frame.AlphaByColumn != nullptr &&
                                   (needs.Distances ? fast.Frame.Distance != nullptr
                                                    : fast.Frame.RunsAhead[0] != nullptr))) &&
         (!needs.AlphaSums || fast.Frame.AlphaSums != nullptr);
}

bool PrepareFastFrame(FastScratch &fast, const ImageBlock &snapshot, int32_t alphaIndex,
                      const RenderSettings &settings, const uint8_t *copyFrom,
                      const PreparationRunner *runner, SnapshotCopy copy) {
  ReleaseFastFrame(fast);
  const int32_t width = snapshot.Width;
  const int32_t height = snapshot.Height;
  const bool sized =
      snapshot.Pixels != nullptr && width > 0 && height > 0 &&
      CheckedBytes(static_cast<uint64_t>(width) * static_cast<uint64_t>(height), 4) != 0;
  if (!sized) return false;
  if (runner != nullptr &&
      (runner->Run == nullptr || static_cast<int64_t>(width) * height < runner->MinimumPixels))
    runner = nullptr;
  const int32_t processors = runner != nullptr && runner->Processors > 1 ? runner->Processors : 1;
  int32_t chunkRows = height;
  if (processors > 1) {
    chunkRows = (height + processors - 1) / processors;
    const int32_t least = runner->ChunkRows > 0 ? runner->ChunkRows : MinimumChunkRows;
    if (chunkRows < least) chunkRows = least;
  }
  const int32_t chunks = (height - 1) / chunkRows + 1;

  // Below 2^30 a side every position and window bound of the fast pass, one
  // image beyond the edge included, fits in 32 bits.
  Needs needs = NeedsOf(settings, width, height);
  bool made = alphaIndex >= 0 && alphaIndex <= 3 && width < (1 << 30) && height < (1 << 30);
  if (!made) needs = Needs{false, false, false, false, false, false};
  made = KeepPlanes(fast, needs, width, height, chunks, runner != nullptr) && made;
  if (!made) {
    needs = Needs{false, false, false, false, false, false};
    // Without its flags the copy can only be made on this thread.
    if (fast.Kept.Done == nullptr) runner = nullptr;
  }
  int32_t copyFirst = 0, copyEnd = height;
  if (made && copy == SnapshotCopy::RowsRead)
    SnapshotRowsRead(settings, width, height, &copyFirst, &copyEnd);
  fast.Preparation =
      FastPreparation{copyFrom,
                      snapshot.Pixels,
                      static_cast<size_t>(copyFirst),
                      static_cast<size_t>(copyEnd),
                      static_cast<size_t>(width),
                      static_cast<size_t>(height),
                      alphaIndex,
                      chunkRows,
                      needs.Distances ? chunks : 0,
                      needs.RunsAhead ? chunks : 0,
                      needs.Distances ? fast.Kept.MergedBlock + PlanePadding : nullptr,
                      needs.SharedRays ? SharedRayUnits : 0,
                      static_cast<double>(settings.Falloff),
                      0};
  if (needs.Alpha) fast.Frame.Alpha = fast.Kept.AlphaBlock + PlanePadding;
  if (needs.AlphaByColumn) fast.Frame.AlphaByColumn = fast.Kept.AlphaByColumnBlock + PlanePadding;
  if (needs.Distances) fast.Frame.Distance = fast.Kept.Distance;
  if (needs.RunsAhead) {
    for (int32_t plane = 0; plane < 2; ++plane)
      fast.Frame.RunsAhead[plane] = fast.Kept.RunsAhead[plane];
    fast.Frame.RunsLightX = settings.LightX;
    fast.Frame.RunsLightY = settings.LightY;
  }
  if (needs.SharedRays) {
    fast.Frame.RayOcclusion = fast.Kept.RayOcclusion;
    fast.Frame.RayLightX = settings.LightX;
    fast.Frame.RayLightY = settings.LightY;
    fast.Frame.RayFalloff = fast.Preparation.RayFalloff;
  }
  if (needs.AlphaSums) {
    fast.Frame.AlphaSums = fast.Kept.AlphaSums;
    std::memset(fast.Frame.AlphaSums, 0, (static_cast<size_t>(width) + 1) * sizeof(uint32_t));
  }
  const int32_t groups = static_cast<int32_t>((static_cast<size_t>(height) - 1) / GroupRows + 1);
  if (!made) {
    RunUnits(fast, runner, FirstCall, FirstCallUnit, groups);
    fast.Frame = FastFrameData{};
    return false;
  }
  // Three calls: everything that reads only the snapshot, what reads the
  // first call's planes, then the shared rays.
  if ((copyFrom != nullptr && copyFirst < copyEnd) || needs.Alpha)
    RunUnits(fast, runner, FirstCall, FirstCallUnit, fast.Preparation.ForwardChunks + groups);
  const int32_t sumGroups =
      needs.AlphaSums ? static_cast<int32_t>(SumStrips(static_cast<size_t>(width))) : 0;
  RunUnits(fast, runner, SecondCall, SecondCallUnit,
           fast.Preparation.ForwardChunks + 2 * fast.Preparation.RunChunks + sumGroups);
  fast.Frame.Width = width;
  fast.Frame.Height = height;
  if (needs.SharedRays && settings.Glow == 0 &&
      !SharingPaysForAlphaAlone(fast.Frame.Alpha, width, height, settings.LightX, settings.LightY,
                                fast.Preparation.RayFalloff)) {
    fast.Preparation.RayUnits = 0;
    fast.Frame.RayOcclusion = nullptr;
  }
  RunUnits(fast, runner, ThirdCall, ThirdCallUnit, fast.Preparation.RayUnits);
  fast.Frame.AlphaIndex = alphaIndex;
  fast.Frame.SnapshotPixels = snapshot.Pixels;
  fast.Frame.Bytes = FrameBytes(needs, width, height, chunks, runner != nullptr);
  fast.Frame.Ready = true;
  return true;
}

void ReleaseFastFrame(FastScratch &fast) { fast.Frame = FastFrameData{}; }

void FreeFastFramePlanes(FastScratch &fast) {
  ReleaseFastFrame(fast);
  std::free(fast.Kept.AlphaBlock);
  std::free(fast.Kept.AlphaByColumnBlock);
  std::free(fast.Kept.Distance);
  for (uint8_t *plane : fast.Kept.RunsAhead)
    std::free(plane);
  std::free(fast.Kept.RunScratch);
  std::free(fast.Kept.MergedBlock);
  std::free(fast.Kept.Scratch);
  std::free(fast.Kept.Runs);
  std::free(fast.Kept.AlphaSums);
  std::free(fast.Kept.SumEdges);
  std::free(fast.Kept.RayOcclusion);
  std::free(fast.Kept.RayDepths);
  std::free(fast.Kept.Done);
  fast.Kept = FastKeptPlanes{};
}
