// ProbeEdgeFast and its two alpha-only samplers. The Low sampler takes its
// window sum from the alpha sums in four reads; the area sampler keeps the
// plain sampler's clipping and its order of summation, for one byte only.
// No state.
#include "render/fast/FastProbes.h"

#include <cmath>

namespace {

int64_t Clamp(int64_t v, int64_t high) {
  const int64_t low = v > 0 ? v : 0;
  return low < high ? low : high;
}

} // namespace

uint32_t SamplePixelLowAlpha(const FastFrameData &frame, int32_t column, int32_t row,
                             int32_t size) {
  const int64_t width = frame.Width, height = frame.Height;
  if (size == 1) {
    if (column >= 1 && column <= width - 1 && row >= 1 && row <= height - 1)
      return frame.Alpha[static_cast<int64_t>(row) * width + column];
    return 255;
  }
  const int64_t reach = static_cast<int64_t>(size) - 1;
  const int64_t x0 = Clamp(column - reach, width - 1), x1 = Clamp(column + reach, width - 1);
  const int64_t y0 = Clamp(row - reach, height - 1), y1 = Clamp(row + reach, height - 1);
  if (x1 < x0 || y1 < y0) return 255;
  const uint64_t count = static_cast<uint64_t>((x1 - x0 + 1) * (y1 - y0 + 1));
  // Beyond 2^32 / 255 pixels the sums' 32 bits could wrap: counted one by one.
  if (count > 16843009u) {
    uint64_t total = 0;
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x)
        total += frame.Alpha[y * width + x];
    return static_cast<uint32_t>(total / count) & 0xFFu;
  }
  const int64_t stride = width + 1;
  const uint32_t *sums = frame.AlphaSums;
  const uint32_t sum = sums[(y1 + 1) * stride + x1 + 1] - sums[y0 * stride + x1 + 1] -
                       sums[(y1 + 1) * stride + x0] + sums[y0 * stride + x0];
  return (sum / static_cast<uint32_t>(count)) & 0xFFu;
}

// A window that no clip touches, the usual case: no edge is skipped and every
// bound is non-negative, so truncation is the floor.
uint32_t InsideWindowAlpha(const FastFrameData &frame, double x0, double y0, double width,
                           double height) {
  const double area = width * height;
  const int64_t L = static_cast<int64_t>(x0), R = static_cast<int64_t>(x0 + width);
  const int64_t T = static_cast<int64_t>(y0), B = static_cast<int64_t>(y0 + height);
  const double weightLeft = 1.0 - (x0 - static_cast<double>(L));
  const double weightRight = (x0 + width) - static_cast<double>(R);
  const double weightTop = 1.0 - (y0 - static_cast<double>(T));
  const double weightBottom = (y0 + height) - static_cast<double>(B);
  const uint8_t *src = frame.Alpha + T * static_cast<int64_t>(frame.Width);
  const int64_t stride = frame.Width;
  auto rowSum = [&](const uint8_t *row) {
    double sum = weightLeft * row[L];
    for (int64_t c = L + 1; c < R; ++c)
      sum += row[c];
    return sum + weightRight * row[R];
  };
  double total = weightTop * rowSum(src);
  src += stride;
  for (int64_t r = T + 1; r < B; ++r, src += stride)
    total += rowSum(src);
  total += weightBottom * rowSum(src);
  const double value = total * (1.0 / area);
  return static_cast<uint32_t>(static_cast<int64_t>(value)) & 0xFFu;
}

uint32_t SampleAreaAlpha(const FastFrameData &frame, double x, double y, double width,
                         double height) {
  const double imageWidth = frame.Width, imageHeight = frame.Height;
  if (!(width >= 1.0)) width = std::fabs(width) >= 1.0 ? std::fabs(width) : 1.0;
  if (!(height >= 1.0)) height = std::fabs(height) >= 1.0 ? std::fabs(height) : 1.0;
  double x0 = x - (width * 0.5 - 0.5);
  double y0 = y - (height * 0.5 - 0.5);
  if (x0 >= 0.0 && y0 >= 0.0 && x0 + width < imageWidth && y0 + height < imageHeight)
    return InsideWindowAlpha(frame, x0, y0, width, height);
  bool skipLeft = false, skipRight = false, skipTop = false, skipBottom = false;
  if (x0 < 0.0) {
    const double remains = width + x0;
    if (remains >= 1.0) {
      x0 = 0.0;
      width = remains;
    } else if (remains > 0.0) {
      x0 = remains - 1.0;
      width = 1.0;
      skipLeft = true;
    } else {
      return 0;
    }
  }
  if (imageWidth <= x0 + width) {
    if (x0 >= imageWidth - 0.00001) return 0;
    width = imageWidth - x0 - 0.00001;
    if (width < 1.0) {
      width = 1.0;
      skipRight = true;
    }
  }
  if (y0 < 0.0) {
    const double remains = height + y0;
    if (remains >= 1.0) {
      y0 = 0.0;
      height = remains;
    } else if (remains > 0.00001) {
      y0 = remains - 1.0;
      height = 1.0;
      skipTop = true;
    } else {
      return 0;
    }
  }
  if (imageHeight <= y0 + height) {
    if (y0 >= imageHeight - 0.00001) return 0;
    height = imageHeight - y0 - 0.00001;
    if (height < 1.0) {
      height = 1.0;
      skipBottom = true;
    }
  }
  const double area = width * height;
  const double left = std::floor(x0), right = std::floor(x0 + width);
  const double top = std::floor(y0), bottom = std::floor(y0 + height);
  const double weightLeft = skipLeft ? 0.0 : 1.0 - (x0 - left);
  const double weightRight = skipRight ? 0.0 : (x0 + width) - right;
  const double weightTop = skipTop ? 0.0 : 1.0 - (y0 - top);
  const double weightBottom = skipBottom ? 0.0 : (y0 + height) - bottom;
  const int64_t L = static_cast<int64_t>(left), R = static_cast<int64_t>(right);
  const int64_t T = static_cast<int64_t>(top), B = static_cast<int64_t>(bottom);
  const int64_t stride = frame.Width;

  // One running total per row, left to right, the edge columns weighted.
  auto rowSum = [&](int64_t row) {
    const uint8_t *src = frame.Alpha + row * stride;
    double sum = skipLeft ? 0.0 : weightLeft * src[L];
    for (int64_t c = L + 1; c < R; ++c)
      sum += src[c];
    if (!skipRight) sum += weightRight * src[R];
    return sum;
  };
  double total = skipTop ? 0.0 : weightTop * rowSum(T);
  for (int64_t r = T + 1; r < B; ++r)
    total += rowSum(r);
  if (!skipBottom) total += weightBottom * rowSum(B);
  const double value = total * (1.0 / area);
  return static_cast<uint32_t>(static_cast<int64_t>(value)) & 0xFFu;
}

int32_t ProbeEdgeFast(const FastFrameData &frame, int32_t direction, int32_t x, int32_t y,
                      double dx, double dy, double longest, int32_t renderMode,
                      int32_t sampleSize) {
  const double px0 = x, py0 = y;
  const double width = frame.Width, height = frame.Height;
  const double size = sampleSize;
  auto sample = [&](double px, double py) -> int32_t {
    if (renderMode == 0)
      return static_cast<int32_t>(SamplePixelLowAlpha(frame, static_cast<int32_t>(px),
                                                      static_cast<int32_t>(py), sampleSize));
    return static_cast<int32_t>(SampleAreaAlpha(frame, px, py, size, size));
  };
  int32_t sum = sample(px0 + direction * dx, py0 + direction * dy);
  int32_t count = 1;
  for (int32_t k = 2; k <= longest; ++k) {
    const double px = px0 + direction * k * dx;
    const double py = py0 + direction * k * dy;
    if (px < 0.0 || py < 0.0 || px >= width || py >= height) break;
    const int32_t a = sample(px, py);
    sum += a;
    count += 1;
    if (a == 0) break;
  }
  return sum / count;
}
