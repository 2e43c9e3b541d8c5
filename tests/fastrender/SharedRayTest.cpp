// The rays summed together (SharedRays.h) against the plain walk, pixel by
// pixel: lights on whole pixels at the image's corners, edges and inside,
// over images whose alpha makes every corner crossing matter (random bytes,
// with zeros and 255s), images of flat shapes, and the cases where the frame
// must not share (half pixels, lights outside, the light's own pixel).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "render/FastRenderPass.h"
#include "render/LightProbes.h"
#include "render/fast/FastFrameData.h"
#include "render/fast/SharedRays.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using namespace rendertest;

// The snapshot and the fast pass's scratch of this file's frames.
ImageBlock Snapshot{};
FastScratch Shared{};

// The plain walk's result for pixel (x, y), its step made as the render
// pass makes it.
RayResult PlainRay(int32_t x, int32_t y, double lx, double ly) {
  const double ox = x - lx, oy = y - ly;
  double dx = 1.0, dy = 1.0;
  if (ox * ox + oy * oy > 0.0) {
    const double g = std::fmax(std::fabs(lx - x), std::fabs(ly - y));
    dx = (lx - x) / g;
    dy = (ly - y) / g;
  }
  return TraceLightRay(Snapshot, x, y, dx, dy, lx, ly, 3);
}

enum class Ground { Random, Shapes, Clear };

std::vector<uint8_t> ImageOf(Ground ground, int32_t width, int32_t height, uint32_t seed) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t &alpha = pixels[(static_cast<size_t>(y) * width + x) * 4 + 3];
      const uint32_t r = rng();
      if (ground == Ground::Random) alpha = static_cast<uint8_t>(r % 4 == 0 ? 0 : r >> 8);
      // Flat blocks of three kinds, so that most corners lie between equal
      // pixels and the rays are shared, a few between unequal ones.
      if (ground == Ground::Shapes)
        alpha = ((x / 7 + y / 5) % 5 == 0) ? 255 : (x / 11) % 3 == 0 ? 90 : 0;
    }
  return pixels;
}

struct SharedCounts {
  int64_t Shared = 0, Walked = 0;
};

// Every pixel inside the falloff that traces a ray: the shared sum, where
// the plane holds one, is the plain walk's occlusion.
SharedCounts ExpectSharedRaysPlain(int32_t width, int32_t height,
                                   const std::vector<uint8_t> &pixels, double lx, double ly,
                                   int32_t falloff) {
  Snapshot = ImageBlock{width, height, 0, const_cast<uint8_t *>(pixels.data())};
  RenderSettings s = DefaultSettings();
  s.DistanceFade = s.Rays = 1;
  s.Glow = 1;
  s.LightX = lx;
  s.LightY = ly;
  s.Falloff = falloff;
  SharedCounts counts;
  EXPECT_TRUE(PrepareFastFrame(Shared, Snapshot, 3, s));
  EXPECT_NE(Shared.Frame.RayOcclusion, nullptr);
  if (Shared.Frame.RayOcclusion == nullptr) return counts;
  const double f2 = static_cast<double>(falloff) * falloff;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const double ox = x - lx, oy = y - ly;
      if (!(ox * ox + oy * oy < f2) || (x == lx && y == ly)) continue;
      const uint32_t shared = Shared.Frame.RayOcclusion[static_cast<size_t>(y) * width + x];
      if (shared == RayWalked) {
        ++counts.Walked;
        continue;
      }
      ++counts.Shared;
      const RayResult plain = PlainRay(x, y, lx, ly);
      if (plain.Occlusion != shared) {
        ADD_FAILURE() << width << " x " << height << ", light " << lx << ", " << ly << ": pixel "
                      << x << ", " << y << " shared " << shared << ", walked " << plain.Occlusion;
        return counts;
      }
    }
  ReleaseFastFrame(Shared);
  Snapshot = ImageBlock{0, 0, 0, nullptr};
  return counts;
}

TEST(SharedRays, EveryPixelMatchesThePlainWalk) {
  struct Case {
    Ground Image;
    int32_t Width, Height;
    double LightX, LightY;
    int32_t Falloff;
  };
  const Case cases[] = {
      {Ground::Random, 97, 61, 48, 30, 5000}, // inside, near the centre
      {Ground::Random, 97, 61, 0, 0, 5000},   // a corner
      {Ground::Random, 97, 61, 96, 60, 5000}, // the other corner
      {Ground::Random, 97, 61, 96, 17, 5000}, // the right edge
      {Ground::Random, 61, 97, 5, 96, 5000},  // the bottom edge, a tall image
      {Ground::Random, 97, 61, 40, 20, 23},   // a falloff inside the image
      {Ground::Random, 1, 1, 0, 0, 5000},     // one pixel
      {Ground::Random, 1, 40, 0, 13, 5000},   // one column
      {Ground::Random, 40, 1, 13, 0, 5000},   // one row
      {Ground::Random, 9, 9, 4, 4, 5000},     // fewer denominators than pieces of slopes
      {Ground::Shapes, 301, 207, 150, 103, 5000}, {Ground::Shapes, 301, 207, 17, 190, 5000},
      {Ground::Clear, 250, 130, 125, 65, 5000},
  };
  for (const Case &c : cases) {
    const std::vector<uint8_t> pixels = ImageOf(c.Image, c.Width, c.Height, 7);
    const SharedCounts counts =
        ExpectSharedRaysPlain(c.Width, c.Height, pixels, c.LightX, c.LightY, c.Falloff);
    if (HasFailure()) return;
    // Flat images leave few rays to the walk; a clear one none.
    if (c.Image == Ground::Clear) {
      EXPECT_EQ(counts.Walked, 0);
    }
    if (c.Image == Ground::Shapes) {
      EXPECT_GT(counts.Shared, 4 * counts.Walked);
    }
    if (c.Width * c.Height > 1) {
      EXPECT_GT(counts.Shared, 0);
    }
  }
}

// Many lights over one image, at every kind of place on a whole pixel.
TEST(SharedRays, LightsAllOverTheImage) {
  constexpr int32_t width = 71, height = 53;
  const std::vector<uint8_t> pixels = ImageOf(Ground::Random, width, height, 11);
  std::mt19937 rng(12);
  for (int32_t n = 0; n < 40 && !HasFailure(); ++n) {
    const double lx = rng() % width, ly = rng() % height;
    ExpectSharedRaysPlain(width, height, pixels, lx, ly, 5000);
  }
}

// The widest image that shares, the light at one end: denominators up to
// 2^15, runs of clear and opaque pixels up to the distances' caps. Rays of
// a sample of pixels (a walk crosses the whole image).
TEST(SharedRays, LongRaysAcrossTheWidestImage) {
  constexpr int32_t width = 32767, height = 3;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
  std::mt19937 rng(13);
  for (int32_t x = 0; x < width; ++x)
    for (int32_t y = 0; y < height; ++y) {
      // Long clear and opaque stretches with a few soft pixels between.
      const int32_t stretch = (x / 700) % 3;
      const uint8_t alpha = stretch == 0 ? 0 : stretch == 1 ? 255 : static_cast<uint8_t>(rng());
      pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] = rng() % 50 == 0 ? 77 : alpha;
    }
  Snapshot = ImageBlock{width, height, 0, pixels.data()};
  RenderSettings s = DefaultSettings();
  s.Glow = s.Rays = 1;
  s.Falloff = 40000;
  for (const double lx : {0.0, 32766.0}) {
    s.LightX = lx;
    s.LightY = 1;
    ASSERT_TRUE(PrepareFastFrame(Shared, Snapshot, 3, s));
    ASSERT_NE(Shared.Frame.RayOcclusion, nullptr);
    int32_t compared = 0;
    for (int32_t n = 0; n < 150; ++n) {
      const int32_t x = n < 5 ? width - 1 - n : static_cast<int32_t>(rng() % width);
      const int32_t y = static_cast<int32_t>(rng() % height);
      if (x == lx && y == 1) continue;
      const uint32_t shared = Shared.Frame.RayOcclusion[static_cast<size_t>(y) * width + x];
      if (shared == RayWalked) continue;
      ++compared;
      ASSERT_EQ(shared, PlainRay(x, y, lx, 1).Occlusion)
          << "light " << lx << ": pixel " << x << ", " << y;
    }
    EXPECT_GT(compared, 30);
    ReleaseFastFrame(Shared);
  }
  Snapshot = ImageBlock{0, 0, 0, nullptr};
}

TEST(SharedRays, OnlyLightsOnWholePixelsInsideTheImage) {
  EXPECT_TRUE(RaysShared(100, 50, 0.0, 0.0));
  EXPECT_TRUE(RaysShared(100, 50, 99.0, 49.0));
  for (const double light : {-1.0, 100.0, 50.5, 0.25, -0.5, double(NAN), double(INFINITY)}) {
    EXPECT_FALSE(RaysShared(100, 50, light, 10.0)) << light;
    EXPECT_FALSE(RaysShared(50, 100, 10.0, light)) << light;
  }
  // Beyond 2^15 a side the walk's rounding may reach a corner's width.
  EXPECT_FALSE(RaysShared(32768, 2, 0.0, 0.0));
  EXPECT_TRUE(RaysShared(32767, 2, 0.0, 0.0));
  // Without the haze only the pixels with alpha trace rays: they are summed
  // where at least a sixth of the light's square holds alpha, else walked.
  struct Density {
    int32_t Every; // one pixel in this many holds alpha
    bool Haze, Summed;
  };
  for (const Density d : {Density{1, false, true}, Density{6, false, true},
                          Density{7, false, false}, Density{7, true, true}}) {
    std::vector<uint8_t> pixels(20 * 12 * 4, 0);
    for (size_t pixel = 0; pixel < 20 * 12; pixel += d.Every)
      pixels[pixel * 4 + 3] = 200;
    Snapshot = ImageBlock{20, 12, 0, pixels.data()};
    RenderSettings s = DefaultSettings();
    s.DistanceFade = s.Rays = 1;
    s.Glow = d.Haze;
    s.LightX = 5;
    s.LightY = 5;
    ASSERT_TRUE(PrepareFastFrame(Shared, Snapshot, 3, s));
    EXPECT_EQ(Shared.Frame.RayOcclusion != nullptr, d.Summed)
        << "one in " << d.Every << (d.Haze ? " with" : " without") << " the haze";
  }
  // Only the square the falloff reaches counts: clear beyond it.
  std::vector<uint8_t> pixels(40 * 40 * 4, 0);
  for (int32_t y = 8; y <= 12; ++y)
    for (int32_t x = 8; x <= 12; ++x)
      pixels[(static_cast<size_t>(y) * 40 + x) * 4 + 3] = 255;
  Snapshot = ImageBlock{40, 40, 0, pixels.data()};
  RenderSettings s = DefaultSettings();
  s.DistanceFade = s.Rays = 1;
  s.LightX = 10;
  s.LightY = 10;
  s.Falloff = 2;
  ASSERT_TRUE(PrepareFastFrame(Shared, Snapshot, 3, s));
  EXPECT_NE(Shared.Frame.RayOcclusion, nullptr);
  s.Falloff = 30;
  ASSERT_TRUE(PrepareFastFrame(Shared, Snapshot, 3, s));
  EXPECT_EQ(Shared.Frame.RayOcclusion, nullptr);
  // Beyond 2^22 pixels in the square the pixels with alpha are walked,
  // however many there are.
  const std::vector<uint8_t> opaque(2049 * 2048, 255);
  EXPECT_TRUE(SharingPaysForAlphaAlone(opaque.data(), 2048, 2048, 1000, 1000, 5000));
  EXPECT_FALSE(SharingPaysForAlphaAlone(opaque.data(), 2049, 2048, 1000, 1000, 5000));
  EXPECT_TRUE(SharingPaysForAlphaAlone(opaque.data(), 2049, 2048, 1000, 1000, 1000));
  ReleaseFastFrame(Shared);
  Snapshot = ImageBlock{0, 0, 0, nullptr};
}

} // namespace
