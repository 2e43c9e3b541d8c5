// The fractional box filter: the area-weighted mean of a window of an image
// around a real point, edge pixels weighted by the part of them inside the
// window. Owns no state.
#include "render/AreaSampler.h"

#include <cmath>
#include <cstddef>

#include "render/RealConversion.h"

namespace {

// A size below 1 is taken by its absolute value, and a size that stays below
// 1 (or is not a number) becomes 1.
double ClampWindowSize(double size) {
  if (size >= 1.0) return size;
  const double magnitude = std::fabs(size);
  if (magnitude >= 1.0) return magnitude;
  return 1.0;
}

const uint8_t *PixelAt(const ImageBlock *image, int64_t column, int64_t row) {
  const size_t offset =
      (static_cast<size_t>(row) * static_cast<size_t>(image->Width) + static_cast<size_t>(column)) *
      4u;
  return image->Pixels + offset;
}

// One row's sums of the four bytes, each one running total: weighted left
// column first, then every whole column from left to right, then the weighted
// right column. A skipped column is not read at all.
void RowSums(const ImageBlock *image, int64_t row, int64_t left, double leftWeight,
             bool leftSkipped, int64_t right, double rightWeight, bool rightSkipped,
             double sums[4]) {
  for (int32_t k = 0; k < 4; ++k)
    sums[k] = 0.0;
  if (!leftSkipped) {
    const uint8_t *p = PixelAt(image, left, row);
    for (int32_t k = 0; k < 4; ++k)
      sums[k] = leftWeight * p[k];
  }
  for (int64_t c = left + 1; c <= right - 1; ++c) {
    const uint8_t *p = PixelAt(image, c, row);
    for (int32_t k = 0; k < 4; ++k)
      sums[k] += p[k];
  }
  if (!rightSkipped) {
    const uint8_t *p = PixelAt(image, right, row);
    for (int32_t k = 0; k < 4; ++k)
      sums[k] += rightWeight * p[k];
  }
}

} // namespace

uint32_t SampleArea(const ImageBlock *image, double x, double y, double width, double height) {
  width = ClampWindowSize(width);
  height = ClampWindowSize(height);

  double x0 = x - (width * 0.5 - 0.5);
  double y0 = y - (height * 0.5 - 0.5);
  // A centre that is not a number names no window: none of the clip tests
  // below would catch it.
  if (x0 != x0 || y0 != y0) return 0;

  const double imageWidth = image->Width;
  const double imageHeight = image->Height;
  bool leftSkipped = false;
  bool rightSkipped = false;
  bool topSkipped = false;
  bool bottomSkipped = false;

  if (x0 < 0.0) {
    const double remaining = width + x0;
    if (remaining >= 1.0) {
      x0 = 0.0;
      width = remaining;
    } else if (remaining > 0.0) {
      x0 = remaining - 1.0;
      width = 1.0;
      leftSkipped = true;
    } else {
      return 0;
    }
  }
  if (imageWidth <= x0 + width) {
    if (x0 >= imageWidth - 0.00001) return 0;
    width = imageWidth - x0 - 0.00001;
    if (width < 1.0) {
      width = 1.0;
      rightSkipped = true;
    }
  }
  if (y0 < 0.0) {
    const double remaining = height + y0;
    if (remaining >= 1.0) {
      y0 = 0.0;
      height = remaining;
    } else if (remaining > 0.00001) {
      y0 = remaining - 1.0;
      height = 1.0;
      topSkipped = true;
    } else {
      return 0;
    }
  }
  if (imageHeight <= y0 + height) {
    if (y0 >= imageHeight - 0.00001) return 0;
    height = imageHeight - y0 - 0.00001;
    if (height < 1.0) {
      height = 1.0;
      bottomSkipped = true;
    }
  }

  const double area = width * height;

  // The clips leave x0 in (-1, image width) and x0 + width below the image
  // width, so every column read below lies inside the image.
  const int64_t left = TruncateToInt64(std::floor(x0));
  const int64_t right = TruncateToInt64(std::floor(x0 + width));
  const int64_t top = TruncateToInt64(std::floor(y0));
  const int64_t bottom = TruncateToInt64(std::floor(y0 + height));
  const double leftWeight = leftSkipped ? 0.0 : 1.0 - (x0 - static_cast<double>(left));
  const double rightWeight = rightSkipped ? 0.0 : (x0 + width) - static_cast<double>(right);
  const double topWeight = topSkipped ? 0.0 : 1.0 - (y0 - static_cast<double>(top));
  const double bottomWeight = bottomSkipped ? 0.0 : (y0 + height) - static_cast<double>(bottom);

  // The window's sums: one running total per byte, weighted top row first,
  // then every whole row from top to bottom, then the weighted bottom row.
  double totals[4] = {0.0, 0.0, 0.0, 0.0};
  double sums[4];
  if (!topSkipped) {
    RowSums(image, top, left, leftWeight, leftSkipped, right, rightWeight, rightSkipped, sums);
    for (int32_t k = 0; k < 4; ++k)
      totals[k] = topWeight * sums[k];
  }
  for (int64_t row = top + 1; row <= bottom - 1; ++row) {
    RowSums(image, row, left, leftWeight, leftSkipped, right, rightWeight, rightSkipped, sums);
    for (int32_t k = 0; k < 4; ++k)
      totals[k] += sums[k];
  }
  if (!bottomSkipped) {
    RowSums(image, bottom, left, leftWeight, leftSkipped, right, rightWeight, rightSkipped, sums);
    for (int32_t k = 0; k < 4; ++k)
      totals[k] += bottomWeight * sums[k];
  }

  const double inverseArea = 1.0 / area;
  uint32_t packed = 0;
  for (int32_t k = 0; k < 4; ++k)
    packed |= static_cast<uint32_t>(LowByteOfTruncated(totals[k] * inverseArea)) << (8 * k);
  return packed;
}
