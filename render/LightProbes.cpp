// The shadow ray, the edge probes and the Low-quality sampler: alpha read
// along the line between a pixel and the light, from the snapshot only.
// Owns no state.
#include "render/LightProbes.h"

#include <cmath>
#include <cstddef>

#include "render/AreaSampler.h"
#include "render/RealConversion.h"

namespace {

// The offset is multiplied out in size_t, not in 32 bits. There is no bounds check: callers must
// pass a column and row inside the image.
const uint8_t *SnapshotPixel(const ImageBlock &snapshot, int64_t column, int64_t row) {
  const size_t offset = (static_cast<size_t>(row) * static_cast<size_t>(snapshot.Width) +
                         static_cast<size_t>(column)) *
                        4u;
  return snapshot.Pixels + offset;
}

// Byte k lands in bits 8k to 8k+7, the layout SampleArea returns, so AlphaOf can read either
// sampler's result.
uint32_t PackPixel(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int64_t Clamp(int64_t v, int64_t low, int64_t high) {
  const int64_t raised = v > low ? v : low;
  return raised < high ? raised : high;
}

uint8_t AlphaOf(uint32_t packed, int32_t alphaIndex) {
  return static_cast<uint8_t>(packed >> (8 * alphaIndex));
}

uint32_t SampleAt(const ImageBlock &snapshot, double px, double py,
                  const RenderSettings &settings) {
  // Mode 0 samples around a whole pixel, while other modes keep the fraction of the position for
  // the area filter.
  if (settings.RenderMode == 0)
    return SamplePixelLow(snapshot, TruncateToInt32(px), TruncateToInt32(py), settings.SampleSize);
  const double size = settings.SampleSize;
  return SampleArea(&snapshot, px, py, size, size);
}

} // namespace

// Count grows by 255 per pixel read, so Occlusion / Count lies between 0 and 1: alphas 255, 0, 255
// give 510 / 765. A start outside the image returns 0 for both, which a caller must check before
// dividing. The step has to lead out of the image or near the light, as nothing else ends the
// loop.
RayResult TraceLightRay(const ImageBlock &snapshot, double x, double y, double dx, double dy,
                        double lightX, double lightY, int32_t alphaIndex) {
  const int32_t width = snapshot.Width;
  const int32_t height = snapshot.Height;
  RayResult result = {0, 0};
  double px = x;
  double py = y;
  for (;;) {
    const int32_t xi = TruncateToInt32(px);
    const int32_t yi = TruncateToInt32(py);
    if (xi < 0 || yi < 0 || xi >= width || yi >= height) break;
    px = px + dx;
    py = py + dy;
    result.Occlusion += SnapshotPixel(snapshot, xi, yi)[alphaIndex];
    result.Count += 255;
    // Tested after the step, so the starting pixel is read even beside the light. Along a row from
    // x = 10 with dx = 1 and the light at 13, columns 10, 11 and 12 are read.
    if (std::fabs(px - lightX) < 1.0 && std::fabs(py - lightY) < 1.0) break;
  }
  return result;
}

int32_t ProbeEdge(const ImageBlock &snapshot, int32_t direction, double x, double y, double dx,
                  double dy, double longest, const RenderSettings &settings, int32_t alphaIndex) {
  const double sigma = direction;
  const double width = snapshot.Width;
  const double height = snapshot.Height;

  // The first sample is taken without the edge test, so count is at least 1 and the final division
  // is defined even when longest is below 2.
  int64_t sum = AlphaOf(SampleAt(snapshot, x + sigma * dx, y + sigma * dy, settings), alphaIndex);
  int64_t count = 1;
  // Every step moves one pixel along the major axis, so the edge test ends
  // the walk within the image's size whatever the longest probe.
  for (int64_t k = 2; static_cast<double>(k) <= longest; ++k) {
    const double px = x + sigma * static_cast<double>(k) * dx;
    const double py = y + sigma * static_cast<double>(k) * dy;
    if (px < 0.0 || py < 0.0 || px >= width || py >= height) break;
    const uint8_t alpha = AlphaOf(SampleAt(snapshot, px, py, settings), alphaIndex);
    sum += alpha;
    count += 1;
    // The zero has already been counted: alphas 200, 100, 0 give 300 / 3 = 100.
    if (alpha == 0) break;
  }
  return static_cast<int32_t>(sum / count);
}

uint32_t SamplePixelLow(const ImageBlock &snapshot, int32_t column, int32_t row, int32_t size) {
  const int64_t width = snapshot.Width;
  const int64_t height = snapshot.Height;
  if (size == 1) {
    // For size 1, column 0 and row 0 count as outside; larger sizes clamp to the edge instead.
    if (column >= 1 && column <= width - 1 && row >= 1 && row <= height - 1)
      return PackPixel(SnapshotPixel(snapshot, column, row));
    return OutsideSample;
  }
  // An empty image has no edge to collapse onto.
  if (width <= 0 || height <= 0) return OutsideSample;

  // In 64 bits, so that no 32-bit size or position can overflow the window.
  const int64_t r = static_cast<int64_t>(size) - 1;
  // Size 3 gives r = 2, a window of 5 by 5 pixels. At column -5 both x0 and x1 clamp to 0, leaving
  // the edge column.
  const int64_t x0 = Clamp(column - r, 0, width - 1);
  const int64_t x1 = Clamp(column + r, 0, width - 1);
  const int64_t y0 = Clamp(row - r, 0, height - 1);
  const int64_t y1 = Clamp(row + r, 0, height - 1);

  int64_t sums[4] = {0, 0, 0, 0};
  int64_t count = 0;
  for (int64_t j = y0; j <= y1; ++j) {
    const uint8_t *p = SnapshotPixel(snapshot, x0, j);
    for (int64_t i = x0; i <= x1; ++i, p += 4) {
      for (int32_t k = 0; k < 4; ++k)
        sums[k] += p[k];
      ++count;
    }
  }
  // Size 0 makes r -1: at column 5, x0 is 6 and x1 is 4, so nothing is summed.
  if (count == 0) return OutsideSample;
  uint32_t packed = 0;
  for (int32_t k = 0; k < 4; ++k)
    packed |= static_cast<uint32_t>(sums[k] / count) << (8 * k);
  return packed;
}
