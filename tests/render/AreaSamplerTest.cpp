// The fractional box filter: exact results of its worked cases, its clipping
// at every image edge and its repair of sizes that are not sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "render/AreaSampler.h"

namespace {

// An image whose byte k of pixel (c, r) is chosen by a function.
struct SamplerImage {
  std::vector<uint8_t> Bytes;
  ImageBlock Block{};
  SamplerImage(int32_t width, int32_t height, uint8_t (*byte)(int32_t c, int32_t r, int32_t k))
      : Bytes(static_cast<size_t>(width) * height * 4) {
    for (int32_t r = 0; r < height; ++r)
      for (int32_t c = 0; c < width; ++c)
        for (int32_t k = 0; k < 4; ++k)
          Bytes[(static_cast<size_t>(r) * width + c) * 4 + k] = byte(c, r, k);
    Block.Width = width;
    Block.Height = height;
    Block.Pixels = Bytes.data();
  }
};

uint8_t ByteOf(uint32_t packed, int32_t k) { return static_cast<uint8_t>(packed >> (8 * k)); }

uint8_t Distinct(int32_t c, int32_t r, int32_t k) {
  return static_cast<uint8_t>(10 + 40 * c + 7 * r + 3 * k);
}

TEST(AreaSampler, UnitWindowAtWholeCoordinatesIsThePixel) {
  SamplerImage image(5, 4, Distinct);
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t c = 0; c < 5; ++c) {
      const uint32_t s = SampleArea(&image.Block, c, r, 1.0, 1.0);
      for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(ByteOf(s, k), Distinct(c, r, k)) << c << "," << r;
    }
}

TEST(AreaSampler, HalfPixelOffsetIsTheTruncatedMeanOfTwoNeighbours) {
  // Odd sums make the truncation visible: bytes 10+40c+7r+3k and the next column.
  SamplerImage image(5, 4, [](int32_t c, int32_t r, int32_t k) {
    return static_cast<uint8_t>(11 + 40 * c + 7 * r + 3 * k);
  });
  const uint32_t s = SampleArea(&image.Block, 1.5, 2.0, 1.0, 1.0);
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t a = 11 + 40 * 1 + 14 + 3 * k;
    const int32_t b = 11 + 40 * 2 + 14 + 3 * k;
    EXPECT_EQ(ByteOf(s, k), (a + b) / 2);
  }
}

TEST(AreaSampler, WindowEndingOnTheImageEdgeWeighsTheLastColumnAndRowLess) {
  // Byte 0 of the nine pixels holds 0, 4, 8, ..., 32: a mean of 16, but the
  // right and bottom clips give 16 × 2.99998 / 2.99999, which truncates to 15.
  SamplerImage image(3, 3, [](int32_t c, int32_t r, int32_t k) {
    return static_cast<uint8_t>(k == 0 ? 4 * (3 * r + c) : 90);
  });
  const uint32_t s = SampleArea(&image.Block, 1.0, 1.0, 3.0, 3.0);
  EXPECT_EQ(ByteOf(s, 0), 15);
  EXPECT_EQ(ByteOf(s, 1), 90); // uniform: the weights cancel against the area
}

TEST(AreaSampler, SizesBelowOneAreRepaired) {
  SamplerImage image(6, 6, Distinct);
  struct Case {
    double Given, Used;
  } cases[] = {{0.0, 1.0},  {-0.5, 1.0}, {0.999, 1.0},
               {-4.0, 4.0}, {-1.0, 1.0}, {std::numeric_limits<double>::quiet_NaN(), 1.0}};
  for (const Case &c : cases) {
    EXPECT_EQ(SampleArea(&image.Block, 2.3, 2.6, c.Given, c.Given),
              SampleArea(&image.Block, 2.3, 2.6, c.Used, c.Used))
        << c.Given;
  }
}

TEST(AreaSampler, PartlyOutsideWindowsFadeOut) {
  SamplerImage image(3, 3, [](int32_t, int32_t, int32_t) { return uint8_t{200}; });
  // x = -0.8: only 0.2 of column 0 remains; 1 + (-0.8) is a hair below 0.2
  // in binary, so 200 × that truncates to 39.
  EXPECT_EQ(ByteOf(SampleArea(&image.Block, -0.8, 1.0, 1.0, 1.0), 0), 39);
  EXPECT_EQ(SampleArea(&image.Block, -1.0, 1.0, 1.0, 1.0), 0u);
  EXPECT_EQ(SampleArea(&image.Block, 1.0, -0.999995, 1.0, 1.0), 0u);
  // Vertically a remainder above 0.00001 still counts.
  EXPECT_EQ(ByteOf(SampleArea(&image.Block, 1.0, -0.5, 1.0, 1.0), 0), 100);
  // Past the right and bottom edges.
  EXPECT_EQ(SampleArea(&image.Block, 2.999995, 1.0, 1.0, 1.0), 0u);
  EXPECT_EQ(SampleArea(&image.Block, 1.0, 2.999995, 1.0, 1.0), 0u);
  EXPECT_EQ(ByteOf(SampleArea(&image.Block, 2.5, 1.0, 1.0, 1.0), 0), 100);
}

TEST(AreaSampler, UnitWindowOnTheLastColumnReadsNothingBeyondIt) {
  SamplerImage image(4, 3, Distinct);
  const uint32_t s = SampleArea(&image.Block, 3.0, 1.0, 1.0, 1.0);
  for (int32_t k = 0; k < 4; ++k)
    EXPECT_EQ(ByteOf(s, k), Distinct(3, 1, k));
}

TEST(AreaSampler, WindowBiggerThanTheImageAveragesThePartInside) {
  SamplerImage image(4, 3,
                     [](int32_t, int32_t, int32_t k) { return static_cast<uint8_t>(100 + k); });
  const uint32_t s = SampleArea(&image.Block, 1.5, 1.0, 9.0, 9.0);
  // Uniform bytes come back unchanged or one lower (the edge weights).
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_LE(ByteOf(s, k), 100 + k);
    EXPECT_GE(ByteOf(s, k), 99 + k);
  }
}

TEST(AreaSampler, PositionsAndSizesThatAreNotNumbersOrHugeYieldNothingOrStayInside) {
  SamplerImage image(4, 3, [](int32_t, int32_t, int32_t) { return uint8_t{255}; });
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(SampleArea(&image.Block, nan, 1.0, 1.0, 1.0), 0u);
  EXPECT_EQ(SampleArea(&image.Block, 1.0, nan, 1.0, 1.0), 0u);
  EXPECT_EQ(SampleArea(&image.Block, inf, 1.0, 1.0, 1.0), 0u);
  EXPECT_EQ(SampleArea(&image.Block, -inf, 1.0, 1.0, 1.0), 0u);
  EXPECT_EQ(SampleArea(&image.Block, 1e300, 1.0, 1.0, 1.0), 0u);
  EXPECT_EQ(SampleArea(&image.Block, 1.0, 1.0, inf, inf), 0u);
  // A window of any 32-bit size is clipped to the image.
  for (double size : {2147483647.0, -2147483648.0, 1e300}) {
    const uint32_t s = SampleArea(&image.Block, 1.0, 1.0, size, size);
    EXPECT_GE(ByteOf(s, 3), 254) << size;
  }
}

TEST(AreaSampler, ResultIsTruncatedNotRounded) {
  // Over a uniform 255 the weights of a fractional window can fall a hair
  // short of its area; the result is then 254, never rounded back up.
  SamplerImage image(8, 8, [](int32_t, int32_t, int32_t) { return uint8_t{255}; });
  int32_t below = 0;
  for (int32_t i = 0; i < 200; ++i) {
    const double x = 2.0 + i * 0.0137;
    const uint8_t b = ByteOf(SampleArea(&image.Block, x, 3.3, 1.7, 1.3), 0);
    EXPECT_TRUE(b == 255 || b == 254) << x;
    below += b == 254;
  }
  EXPECT_GT(below, 0);
}

} // namespace
