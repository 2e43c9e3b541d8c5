// PrepareFastFrame and ReleaseFastFrame: the snapshot's copy, the alpha
// planes, the runs ahead of the walks and the alpha sums the fast pass reads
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
  // With the column plane, the runs ahead the walks skip by.
  bool Alpha, AlphaByColumn, AlphaSums, SharedRays;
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
  return Needs{rays || probes, rays, probes && s.RenderMode == 0 && s.SampleSize != 1, shared};
}

// Chunks of the runs ahead are this many lines at least (unless the runner
// asks for less), so that the lines beyond their own cost little beside
// their own.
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

// Unit `unit` of the first call: a group of rows.
void FirstCallUnit(FastScratch &fast, int32_t unit) {
  PrepareGroup(fast, static_cast<size_t>(unit));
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

// Unit `unit` of the second call: a chunk of the runs ahead (the longest
// units, first), or a strip of the alpha sums.
void SecondCallUnit(FastScratch &fast, int32_t unit) {
  const int32_t runUnits = 2 * fast.Preparation.RunChunks;
  if (unit < runUnits)
    RunsAheadChunk(fast, unit);
  else
    AddSumsDown(fast, static_cast<size_t>(unit - runUnits));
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

// Units of any call at most: two chunks of the runs ahead for each row at
// most, and the groups of rows of the first call or the strips of the
// second.
size_t FlagCount(int32_t width, int32_t height) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  return 2 * h + (h - 1) / GroupRows + 1 + SumStrips(w) + SharedRayUnits;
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
  if (needs.AlphaByColumn && fast.Kept.AlphaByColumnBlock == nullptr) {
    if (!Keep(fast, fast.Kept.AlphaByColumnBlock, paddedBytes)) return false;
    std::memset(fast.Kept.AlphaByColumnBlock, 0, PlanePadding);
    std::memset(fast.Kept.AlphaByColumnBlock + PlanePadding + planeBytes, 0, PlanePadding);
  }
  if (needs.AlphaByColumn) {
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
  if (needs.AlphaByColumn)
    bytes += 2 * w * h + 8 * RunLineStride(w > h ? w : h) * static_cast<size_t>(chunks);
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
         (!needs.AlphaByColumn ||
          (fast.Frame.AlphaByColumn != nullptr && fast.Frame.RunsAhead[0] != nullptr)) &&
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
  if (!made) needs = Needs{false, false, false, false};
  made = KeepPlanes(fast, needs, width, height, chunks, runner != nullptr) && made;
  if (!made) {
    needs = Needs{false, false, false, false};
    // Without its flags the copy can only be made on this thread.
    if (fast.Kept.Done == nullptr) runner = nullptr;
  }
  int32_t copyFirst = 0, copyEnd = height;
  if (made && copy == SnapshotCopy::RowsRead)
    SnapshotRowsRead(settings, width, height, &copyFirst, &copyEnd);
  fast.Preparation = FastPreparation{copyFrom,
                                     snapshot.Pixels,
                                     static_cast<size_t>(copyFirst),
                                     static_cast<size_t>(copyEnd),
                                     static_cast<size_t>(width),
                                     static_cast<size_t>(height),
                                     alphaIndex,
                                     chunkRows,
                                     needs.AlphaByColumn ? chunks : 0,
                                     needs.SharedRays ? SharedRayUnits : 0,
                                     static_cast<double>(settings.Falloff),
                                     0};
  if (needs.Alpha) fast.Frame.Alpha = fast.Kept.AlphaBlock + PlanePadding;
  if (needs.AlphaByColumn) fast.Frame.AlphaByColumn = fast.Kept.AlphaByColumnBlock + PlanePadding;
  if (needs.AlphaByColumn) {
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
    RunUnits(fast, runner, FirstCall, FirstCallUnit, groups);
  const int32_t sumGroups =
      needs.AlphaSums ? static_cast<int32_t>(SumStrips(static_cast<size_t>(width))) : 0;
  RunUnits(fast, runner, SecondCall, SecondCallUnit, 2 * fast.Preparation.RunChunks + sumGroups);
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
  for (uint8_t *plane : fast.Kept.RunsAhead)
    std::free(plane);
  std::free(fast.Kept.RunScratch);
  std::free(fast.Kept.AlphaSums);
  std::free(fast.Kept.SumEdges);
  std::free(fast.Kept.RayOcclusion);
  std::free(fast.Kept.RayDepths);
  std::free(fast.Kept.Done);
  fast.Kept = FastKeptPlanes{};
}
