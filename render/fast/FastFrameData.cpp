// PrepareFastFrame and ReleaseFastFrame: the alpha planes, the distances to
// alpha and the alpha sums the fast pass reads instead of the 4-byte snapshot. Owns FastFrame (see
// the header for who writes and reads it).
#include "render/fast/FastFrameData.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "render/FastRenderPass.h"

FastFrameData FastFrame = {};

namespace {

// count × unit in bytes, or 0 when it does not fit in a size_t.
size_t CheckedBytes(uint64_t count, uint64_t unit) {
  if (count == 0 || unit == 0) return 0;
  if (count > UINT64_MAX / unit) return 0;
  uint64_t bytes = count * unit;
  if (bytes > static_cast<uint64_t>(SIZE_MAX)) return 0;
  return static_cast<size_t>(bytes);
}

// What a band with these settings reads.
struct Needs {
  bool Alpha, AlphaByColumn, AlphaSums;
};

Needs NeedsOf(const RenderSettings &s) {
  // Only the fade and the ray haze use a shadow ray's result.
  const bool rays = s.Rays && (s.Glow || s.DistanceFade);
  const bool probes = s.Lighten || s.Darken;
  return Needs{rays || probes, rays, probes && s.RenderMode == 0 && s.SampleSize != 1};
}

// The w × h plane `rows` into `columns`, column after column; in tiles, so
// that both are walked a cache line at a time.
void Transpose(const uint8_t *rows, uint8_t *columns, size_t w, size_t h) {
  constexpr size_t Tile = 64;
  for (size_t y0 = 0; y0 < h; y0 += Tile) {
    const size_t y1 = y0 + Tile < h ? y0 + Tile : h;
    for (size_t x0 = 0; x0 < w; x0 += Tile) {
      const size_t x1 = x0 + Tile < w ? x0 + Tile : w;
      for (size_t x = x0; x < x1; ++x) {
        uint8_t *column = columns + x * h;
        for (size_t y = y0; y < y1; ++y)
          column[y] = rows[y * w + x];
      }
    }
  }
}

// The nearest of a row's distances at x − 1, x and x + 1 (those inside), one
// further: what its neighbour row offers position x.
uint32_t FromNeighbours(const uint8_t *row, size_t x, size_t w) {
  uint32_t near = row[x];
  if (x > 0 && row[x - 1] < near) near = row[x - 1];
  if (x + 1 < w && row[x + 1] < near) near = row[x + 1];
  return near < 255 ? near + 1 : 255u;
}

// row[x] = min(row[x], what `neighbours` offers it) for every x; sixteen at
// a time away from the ends.
void TakeNeighbours(uint8_t *row, const uint8_t *neighbours, size_t w) {
  const __m128i one = _mm_set1_epi8(1);
  size_t x = 0;
  for (; x < w && x < 1; ++x) {
    const uint32_t near = FromNeighbours(neighbours, x, w);
    if (near < row[x]) row[x] = static_cast<uint8_t>(near);
  }
  for (; x + 17 <= w; x += 16) {
    auto at = [](const uint8_t *p) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    };
    __m128i near = _mm_min_epu8(_mm_min_epu8(at(neighbours + x - 1), at(neighbours + x)),
                                at(neighbours + x + 1));
    near = _mm_min_epu8(at(row + x), _mm_adds_epu8(near, one));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(row + x), near);
  }
  for (; x < w; ++x) {
    const uint32_t near = FromNeighbours(neighbours, x, w);
    if (near < row[x]) row[x] = static_cast<uint8_t>(near);
  }
}

// The chessboard distance to the nearest alpha other than `away`, at most
// 255: one pass from the top left that takes the nearest of the four
// neighbours seen before, one from the bottom right for the other four. In
// each row the three neighbours of the row before are taken first, then the
// one before along the row.
void FillDistances(const uint8_t *alpha, uint8_t away, uint8_t *distance, size_t w, size_t h) {
  const __m128i awayBytes = _mm_set1_epi8(static_cast<char>(away));
  for (size_t y = 0; y < h; ++y) {
    uint8_t *row = distance + y * w;
    const uint8_t *a = alpha + y * w;
    size_t x = 0;
    // 0 where the pixel counts, 255 (none near yet) elsewhere.
    for (; x + 16 <= w; x += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + x));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(row + x), _mm_cmpeq_epi8(bytes, awayBytes));
    }
    for (; x < w; ++x)
      row[x] = a[x] != away ? 0 : 255;
    if (y > 0) TakeNeighbours(row, row - w, w);
    for (x = 1; x < w; ++x) {
      const uint32_t left = row[x - 1] < 255 ? row[x - 1] + 1u : 255u;
      if (left < row[x]) row[x] = static_cast<uint8_t>(left);
    }
  }
  for (size_t y = h; y-- > 0;) {
    uint8_t *row = distance + y * w;
    if (y + 1 < h) TakeNeighbours(row, row + w, w);
    for (size_t x = w - 1; x-- > 0;) {
      const uint32_t right = row[x + 1] < 255 ? row[x + 1] + 1u : 255u;
      if (right < row[x]) row[x] = static_cast<uint8_t>(right);
    }
  }
}

void FillPlanes(const uint8_t *pixels, int32_t width, int32_t height, int32_t alphaIndex) {
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  const size_t sumStride = w + 1;
  uint32_t *sums = FastFrame.AlphaSums;
  if (sums != nullptr) std::memset(sums, 0, sumStride * sizeof(uint32_t));
  for (size_t y = 0; y < h; ++y) {
    const uint8_t *src = pixels + y * w * 4 + static_cast<size_t>(alphaIndex);
    uint8_t *row = FastFrame.Alpha + y * w;
    for (size_t x = 0; x < w; ++x)
      row[x] = src[x * 4];
    if (sums == nullptr) continue;
    const uint32_t *above = sums + y * sumStride;
    uint32_t *below = sums + (y + 1) * sumStride;
    uint32_t running = 0;
    below[0] = 0;
    for (size_t x = 0; x < w; ++x) {
      running += row[x];
      below[x + 1] = above[x + 1] + running;
    }
  }
  if (FastFrame.AlphaByColumn == nullptr) return;
  // The distances to opacity are made in the column plane's room before it is
  // filled, then both in one signed byte: transparent pixels give the
  // distance to alpha, opaque ones the distance to anything less than opaque,
  // negated.
  uint8_t *toAlpha = FastFrame.Distance, *toLess = FastFrame.AlphaByColumn;
  FillDistances(FastFrame.Alpha, 0, toAlpha, w, h);
  FillDistances(FastFrame.Alpha, 255, toLess, w, h);
  for (size_t i = 0; i < w * h; ++i) {
    const int32_t clear = toAlpha[i] < 127 ? toAlpha[i] : 127;
    const int32_t solid = toLess[i] < 128 ? toLess[i] : 128;
    FastFrame.Distance[i] = static_cast<uint8_t>(clear != 0 ? clear : solid != 0 ? 256 - solid : 0);
  }
  Transpose(FastFrame.Alpha, FastFrame.AlphaByColumn, w, h);
}

} // namespace

bool FastFrameServes(int32_t alphaIndex, const RenderSettings &settings) {
  if (!(FastFrame.Ready && FastFrame.AlphaIndex == alphaIndex &&
        FastFrame.SnapshotPixels == SourceSnapshot.Pixels &&
        FastFrame.Width == SourceSnapshot.Width && FastFrame.Height == SourceSnapshot.Height))
    return false;
  const Needs needs = NeedsOf(settings);
  return (!needs.Alpha || FastFrame.Alpha != nullptr) &&
         (!needs.AlphaByColumn ||
          (FastFrame.AlphaByColumn != nullptr && FastFrame.Distance != nullptr)) &&
         (!needs.AlphaSums || FastFrame.AlphaSums != nullptr);
}

bool PrepareFastFrame(int32_t alphaIndex, const RenderSettings &settings) {
  ReleaseFastFrame();
  const int32_t width = SourceSnapshot.Width;
  const int32_t height = SourceSnapshot.Height;
  if (alphaIndex < 0 || alphaIndex > 3) return false;
  if (SourceSnapshot.Pixels == nullptr || width <= 0 || height <= 0) return false;
  // Below 2^30 a side every position and window bound of the fast pass, one
  // image beyond the edge included, fits in 32 bits.
  if (width >= (1 << 30) || height >= (1 << 30)) return false;
  const uint64_t pixelCount = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  const uint64_t sumCount =
      (static_cast<uint64_t>(width) + 1) * (static_cast<uint64_t>(height) + 1);
  const size_t planeBytes = CheckedBytes(pixelCount, 1);
  const size_t sumBytes = CheckedBytes(sumCount, sizeof(uint32_t));
  // The snapshot itself must be addressable, or the plain pass is all there is.
  if (planeBytes == 0 || sumBytes == 0 || CheckedBytes(pixelCount, 4) == 0) return false;

  const Needs needs = NeedsOf(settings);
  bool made = true;
  auto make = [&made](bool needed, size_t bytes, auto *&plane) {
    if (!needed) return size_t{0};
    plane = static_cast<std::remove_reference_t<decltype(*plane)> *>(std::malloc(bytes));
    made = made && plane != nullptr;
    return bytes;
  };
  // The alpha planes with 16 bytes before and after, so that a run's 16-byte
  // reads near either end stay inside the block.
  const size_t paddedBytes = planeBytes + 2 * PlanePadding;
  size_t total = make(needs.Alpha, paddedBytes, FastFrame.AlphaBlock);
  total += make(needs.AlphaByColumn, paddedBytes, FastFrame.AlphaByColumnBlock);
  for (uint8_t *block : {FastFrame.AlphaBlock, FastFrame.AlphaByColumnBlock}) {
    if (block == nullptr) continue;
    std::memset(block, 0, PlanePadding);
    std::memset(block + PlanePadding + planeBytes, 0, PlanePadding);
  }
  if (FastFrame.AlphaBlock != nullptr) FastFrame.Alpha = FastFrame.AlphaBlock + PlanePadding;
  if (FastFrame.AlphaByColumnBlock != nullptr)
    FastFrame.AlphaByColumn = FastFrame.AlphaByColumnBlock + PlanePadding;
  total += make(needs.AlphaSums, sumBytes, FastFrame.AlphaSums);
  total += make(needs.AlphaByColumn, planeBytes, FastFrame.Distance);
  if (!made) {
    ReleaseFastFrame();
    return false;
  }
  FastFrame.Width = width;
  FastFrame.Height = height;
  FastFrame.AlphaIndex = alphaIndex;
  FastFrame.SnapshotPixels = SourceSnapshot.Pixels;
  FastFrame.Bytes = total;
  if (FastFrame.Alpha != nullptr) FillPlanes(SourceSnapshot.Pixels, width, height, alphaIndex);
  FastFrame.Ready = true;
  return true;
}
void ReleaseFastFrame() {
  std::free(FastFrame.AlphaBlock);
  std::free(FastFrame.AlphaByColumnBlock);
  std::free(FastFrame.AlphaSums);
  std::free(FastFrame.Distance);
  FastFrame = FastFrameData{};
}
