// ProbeEdgeFast and its two alpha-only samplers. The Low sampler takes its
// window sum from the alpha sums in four reads; the area sampler keeps the
// plain sampler's clipping and its order of summation, for one byte only.
// Window bounds are 32-bit integers (the fast pass's images are below 2^30
// pixels a side), so that the 32-bit build converts and compares in SSE2 and
// general registers only. No state.
#include "render/fast/FastProbes.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

template <typename Int> Int Clamp(Int v, Int high) {
  const Int low = v > 0 ? v : 0;
  return low < high ? low : high;
}

// The low byte of v truncated toward zero, for the averages of the samplers
// (which lie in 0 … 255 but for rounding): one SSE2 truncation in 32 bits.
uint32_t LowByteOfAverage(double v) {
  if (v > -2147483648.0 && v < 2147483648.0)
    return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu;
  return static_cast<uint32_t>(static_cast<int64_t>(v)) & 0xFFu;
}

// The Low window of half-width `reach` around (column, row), in Int bounds.
template <typename Int>
uint32_t LowWindowAlpha(const FastFrameData &frame, Int column, Int row, Int reach) {
  const Int width = frame.Width, height = frame.Height;
  const Int x0 = Clamp<Int>(column - reach, width - 1), x1 = Clamp<Int>(column + reach, width - 1);
  const Int y0 = Clamp<Int>(row - reach, height - 1), y1 = Clamp<Int>(row + reach, height - 1);
  if (x1 < x0 || y1 < y0) return 255;
  const uint64_t count = static_cast<uint64_t>(x1 - x0 + 1) * static_cast<uint64_t>(y1 - y0 + 1);
  // Beyond 2^32 / 255 pixels the sums' 32 bits could wrap: counted one by one.
  if (count > 16843009u) {
    uint64_t total = 0;
    for (Int y = y0; y <= y1; ++y)
      for (Int x = x0; x <= x1; ++x)
        total += frame.Alpha[static_cast<ptrdiff_t>(y) * width + x];
    return static_cast<uint32_t>(total / count) & 0xFFu;
  }
  const ptrdiff_t stride = static_cast<ptrdiff_t>(width) + 1;
  const uint32_t *sums = frame.AlphaSums;
  const uint32_t sum = sums[(y1 + 1) * stride + x1 + 1] - sums[y0 * stride + x1 + 1] -
                       sums[(y1 + 1) * stride + x0] + sums[y0 * stride + x0];
  return (sum / static_cast<uint32_t>(count)) & 0xFFu;
}

// The four bytes from p on, as a 32-bit lane.
__m128i FourBytes(const uint8_t *p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return _mm_cvtsi32_si128(v);
}

// The weighted sums of two rows of a window `Columns` + 1 pixels wide, one
// lane each, in the plain sampler's order: the left edge weighted, the
// columns between, the right edge weighted. Reads four bytes of each row.
template <int32_t Columns>
inline __attribute__((always_inline)) __m128d
RowPairSums(const uint8_t *upper, const uint8_t *lower, __m128d weightLeft, __m128d weightRight) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i words =
      _mm_unpacklo_epi8(_mm_unpacklo_epi8(FourBytes(upper), FourBytes(lower)), zero);
  const __m128i first = _mm_unpacklo_epi16(words, zero), second = _mm_unpackhi_epi16(words, zero);
  const __m128d column[4] = {_mm_cvtepi32_pd(first), _mm_cvtepi32_pd(_mm_srli_si128(first, 8)),
                             _mm_cvtepi32_pd(second), _mm_cvtepi32_pd(_mm_srli_si128(second, 8))};
  __m128d sum = _mm_mul_pd(weightLeft, column[0]);
  for (int32_t c = 1; c < Columns; ++c)
    sum = _mm_add_pd(sum, column[c]);
  return _mm_add_pd(sum, _mm_mul_pd(weightRight, column[Columns]));
}

// InsideWindowAlpha's sum for windows spanning 2 to 4 columns and rows
// (Sampling up to 3): two rows a time in SSE2 lanes, each lane the plain
// sampler's operations, then the rows in its order. The plane is readable
// 16 bytes past its end, so reading four bytes of each row is safe.
template <int32_t Columns, int32_t Rows>
inline __attribute__((always_inline)) double
SmallWindowTotal(const uint8_t *top, ptrdiff_t stride, double weightLeft, double weightRight,
                 double weightTop, double weightBottom) {
  const __m128d left = _mm_set1_pd(weightLeft), right = _mm_set1_pd(weightRight);
  double rowSums[4];
  _mm_storeu_pd(rowSums, RowPairSums<Columns>(top, top + stride, left, right));
  if (Rows >= 2) {
    const uint8_t *third = top + 2 * stride;
    _mm_storeu_pd(rowSums + 2,
                  RowPairSums<Columns>(third, Rows == 3 ? third + stride : third, left, right));
  }
  double total = weightTop * rowSums[0];
  for (int32_t r = 1; r < Rows; ++r)
    total += rowSums[r];
  return total + weightBottom * rowSums[Rows];
}

// SmallWindowTotal for `columns` and `rows` of 1 … 3, each built inline (a
// call would hand the 32-bit build's result back through the x87 stack).
inline __attribute__((always_inline)) double
SmallWindowTotalOf(int32_t columns, int32_t rows, const uint8_t *top, ptrdiff_t stride,
                   double weightLeft, double weightRight, double weightTop, double weightBottom) {
  switch (columns * 4 + rows) {
  case 5:
    return SmallWindowTotal<1, 1>(top, stride, weightLeft, weightRight, weightTop, weightBottom);
  case 6:
    return SmallWindowTotal<1, 2>(top, stride, weightLeft, weightRight, weightTop, weightBottom);
  case 7:
    return SmallWindowTotal<1, 3>(top, stride, weightLeft, weightRight, weightTop, weightBottom);
  case 9:
    return SmallWindowTotal<2, 1>(top, stride, weightLeft, weightRight, weightTop, weightBottom);
  case 10:
    return SmallWindowTotal<2, 2>(top, stride, weightLeft, weightRight, weightTop, weightBottom);
  case 11:
    return SmallWindowTotal<2, 3>(top, stride, weightLeft, weightRight, weightTop, weightBottom);
  case 13:
    return SmallWindowTotal<3, 1>(top, stride, weightLeft, weightRight, weightTop, weightBottom);
  case 14:
    return SmallWindowTotal<3, 2>(top, stride, weightLeft, weightRight, weightTop, weightBottom);
  default:
    return SmallWindowTotal<3, 3>(top, stride, weightLeft, weightRight, weightTop, weightBottom);
  }
}

// A window that no clip touches, the usual case: no edge is skipped and every
// bound is non-negative, so truncation is the floor.
inline __attribute__((always_inline)) uint32_t
InsideWindowAlpha(const FastFrameData &frame, double x0, double y0, double width, double height) {
  const double area = width * height;
  const int32_t L = static_cast<int32_t>(x0), R = static_cast<int32_t>(x0 + width);
  const int32_t T = static_cast<int32_t>(y0), B = static_cast<int32_t>(y0 + height);
  const double weightLeft = 1.0 - (x0 - static_cast<double>(L));
  const double weightRight = (x0 + width) - static_cast<double>(R);
  const double weightTop = 1.0 - (y0 - static_cast<double>(T));
  const double weightBottom = (y0 + height) - static_cast<double>(B);
  const ptrdiff_t stride = frame.Width;
  const uint8_t *src = frame.Alpha + T * stride;
  if (R - L <= 3 && B - T <= 3)
    return LowByteOfAverage(SmallWindowTotalOf(R - L, B - T, src + L, stride, weightLeft,
                                               weightRight, weightTop, weightBottom) *
                            (1.0 / area));
  auto rowSum = [&](const uint8_t *row) {
    double sum = weightLeft * row[L];
    for (int32_t c = L + 1; c < R; ++c)
      sum += row[c];
    return sum + weightRight * row[R];
  };
  double total = weightTop * rowSum(src);
  src += stride;
  for (int32_t r = T + 1; r < B; ++r, src += stride)
    total += rowSum(src);
  total += weightBottom * rowSum(src);
  return LowByteOfAverage(total * (1.0 / area));
}

} // namespace

uint32_t SamplePixelLowAlpha(const FastFrameData &frame, int32_t column, int32_t row,
                             int32_t size) {
  const int32_t width = frame.Width, height = frame.Height;
  if (size == 1) {
    if (column >= 1 && column <= width - 1 && row >= 1 && row <= height - 1)
      return frame.Alpha[static_cast<ptrdiff_t>(row) * width + column];
    return 255;
  }
  // Within 2^28 of the image a reach beyond 2^30 + 2^28 clamps to the same
  // window as the reach itself, and every bound then fits in 32 bits.
  constexpr int32_t Near = 1 << 28, Far = (1 << 30) + (1 << 28);
  const int64_t reach = static_cast<int64_t>(size) - 1;
  if (column < -Near || column > Near || row < -Near || row > Near)
    return LowWindowAlpha<int64_t>(frame, column, row, reach);
  const int32_t nearReach = reach > Far ? Far : reach < -Far ? -Far : static_cast<int32_t>(reach);
  return LowWindowAlpha<int32_t>(frame, column, row, nearReach);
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
  // Clipped, the window lies within a pixel of the image.
  const int32_t L = static_cast<int32_t>(left), R = static_cast<int32_t>(right);
  const int32_t T = static_cast<int32_t>(top), B = static_cast<int32_t>(bottom);
  const ptrdiff_t stride = frame.Width;

  // One running total per row, left to right, the edge columns weighted.
  auto rowSum = [&](int32_t row) {
    const uint8_t *src = frame.Alpha + row * stride;
    double sum = skipLeft ? 0.0 : weightLeft * src[L];
    for (int32_t c = L + 1; c < R; ++c)
      sum += src[c];
    if (!skipRight) sum += weightRight * src[R];
    return sum;
  };
  double total = skipTop ? 0.0 : weightTop * rowSum(T);
  for (int32_t r = T + 1; r < B; ++r)
    total += rowSum(r);
  if (!skipBottom) total += weightBottom * rowSum(B);
  return LowByteOfAverage(total * (1.0 / area));
}

int32_t ProbeEdgeFast(const FastFrameData &frame, int32_t direction, int32_t x, int32_t y,
                      double dx, double dy, double longest, int32_t renderMode,
                      int32_t sampleSize) {
  const double px0 = x, py0 = y;
  const double width = frame.Width, height = frame.Height;
  const double size = sampleSize;
  // SampleAreaAlpha's window size and offset, the same for every sample; its
  // windows that no clip touches are summed here, without a call.
  const double window = size >= 1.0 ? size : std::fabs(size) >= 1.0 ? std::fabs(size) : 1.0;
  const double offset = window * 0.5 - 0.5;
  auto sample = [&](double px, double py) -> int32_t {
    if (renderMode == 0)
      return static_cast<int32_t>(SamplePixelLowAlpha(frame, static_cast<int32_t>(px),
                                                      static_cast<int32_t>(py), sampleSize));
    const double x0 = px - offset, y0 = py - offset;
    if (x0 >= 0.0 && y0 >= 0.0 && x0 + window < width && y0 + window < height)
      return static_cast<int32_t>(InsideWindowAlpha(frame, x0, y0, window, window));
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
