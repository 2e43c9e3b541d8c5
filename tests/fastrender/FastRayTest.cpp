// The fast shadow ray and probes against the plain ones where rounding
// decides: lines that pass within rounding distance of pixel boundaries,
// lights at exact half-pixel positions, positions crossing the reals'
// binades, very long rays, lights outside the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>

#include "render/AreaSampler.h"
#include "render/FastRenderPass.h"
#include "render/LightProbes.h"
#include "render/fast/FastFrameData.h"
#include "render/fast/FastProbes.h"
#include "render/fast/FastShadowRay.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using namespace rendertest;

// The snapshot and the fast pass's scratch the walks of this file read.
ImageBlock WalkedSnapshot{};
FastScratch WalkedFrame{};

// An image of random alpha (zeros included) with its prepared data.
struct RayRig {
  std::vector<uint8_t> Pixels;
  RayRig(int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 rng(seed);
    Pixels.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < Pixels.size(); ++i) {
      const uint32_t r = rng();
      Pixels[i] = static_cast<uint8_t>(r % 5 == 0 ? 0 : r >> 8);
    }
    WalkedSnapshot = ImageBlock{width, height, 0, Pixels.data()};
    // Settings that read every kind of prepared data.
    RenderSettings s = DefaultSettings();
    s.Lighten = s.Glow = s.Rays = 1;
    s.SampleSize = 2;
    EXPECT_TRUE(PrepareFastFrame(WalkedFrame, WalkedSnapshot, 3, s));
  }
  ~RayRig() {
    ReleaseFastFrame(WalkedFrame);
    WalkedSnapshot = ImageBlock{0, 0, 0, nullptr};
  }
};

// The step toward the light, as the render pass makes it.
void StepToward(int32_t x, int32_t y, double lx, double ly, double &dx, double &dy) {
  const double ox = x - lx, oy = y - ly;
  dx = dy = 1.0;
  if (ox * ox + oy * oy <= 0.0) return;
  const double g = std::fmax(std::fabs(lx - x), std::fabs(ly - y));
  dx = (lx - x) / g;
  dy = (ly - y) / g;
}

RayResult PlainRay(int32_t x, int32_t y, double lx, double ly) {
  double dx, dy;
  StepToward(x, y, lx, ly, dx, dy);
  return TraceLightRay(WalkedSnapshot, x, y, dx, dy, lx, ly, 3);
}

void ExpectSameResult(const RayResult &plain, const RayResult &fast, const char *walk, int32_t x,
                      int32_t y, double lx, double ly) {
  EXPECT_EQ(plain.Occlusion, fast.Occlusion)
      << walk << " from (" << x << ", " << y << ") to (" << lx << ", " << ly << ")";
  EXPECT_EQ(plain.Count, fast.Count)
      << walk << " from (" << x << ", " << y << ") to (" << lx << ", " << ly << ")";
}

// The ray alone, and in pairs by turns (either one first) with the ray of the
// pixel at the mirror position, whose walk ends elsewhere.
void ExpectSameRay(int32_t x, int32_t y, double lx, double ly) {
  double dx, dy;
  StepToward(x, y, lx, ly, dx, dy);
  const RayResult plain = PlainRay(x, y, lx, ly);
  ExpectSameResult(plain, TraceLightRayFast(WalkedFrame.Frame, x, y, dx, dy, lx, ly), "alone", x, y,
                   lx, ly);
  const int32_t ox = WalkedFrame.Frame.Width - 1 - x, oy = WalkedFrame.Frame.Height - 1 - y;
  double odx, ody;
  StepToward(ox, oy, lx, ly, odx, ody);
  const RayResult other = PlainRay(ox, oy, lx, ly);
  RayResult pair[2];
  TraceLightRaysFast(WalkedFrame.Frame, RayStart{x, y, dx, dy}, RayStart{ox, oy, odx, ody}, lx, ly,
                     pair);
  ExpectSameResult(plain, pair[0], "first of a pair", x, y, lx, ly);
  ExpectSameResult(other, pair[1], "second of a pair", ox, oy, lx, ly);
  TraceLightRaysFast(WalkedFrame.Frame, RayStart{ox, oy, odx, ody}, RayStart{x, y, dx, dy}, lx, ly,
                     pair);
  ExpectSameResult(other, pair[0], "first of a pair", ox, oy, lx, ly);
  ExpectSameResult(plain, pair[1], "second of a pair", x, y, lx, ly);
}

TEST(FastShadowRay, TheDocumentedWalks) {
  RayRig rig(20, 20, 1);
  double dx, dy;
  StepToward(4, 5, 5, 5, dx, dy);
  EXPECT_EQ(TraceLightRayFast(WalkedFrame.Frame, 4, 5, dx, dy, 5, 5).Count, 255u);
  StepToward(0, 0, 10.5, 10.5, dx, dy);
  const RayResult diagonal = TraceLightRayFast(WalkedFrame.Frame, 0, 0, dx, dy, 10.5, 10.5);
  EXPECT_EQ(diagonal.Count, 2550u);
  uint32_t sum = 0;
  for (int32_t i = 0; i < 10; ++i)
    sum += rig.Pixels[(i * 20 + i) * 4 + 3];
  EXPECT_EQ(diagonal.Occlusion, sum);
  // A pixel at the light walks down and right to the image's edge.
  const RayResult atLight = TraceLightRayFast(WalkedFrame.Frame, 12, 15, 1, 1, 12, 15);
  EXPECT_EQ(atLight.Count, 5u * 255u);
}

// Lights a hair away from pixel centres and pixel boundaries: the line then
// passes within rounding distance of the boundaries all along.
TEST(FastShadowRay, LightsWithinRoundingDistanceOfBoundaries) {
  RayRig rig(61, 47, 2);
  std::mt19937 rng(3);
  for (int32_t n = 0; n < 6000; ++n) {
    const int32_t x = static_cast<int32_t>(rng() % 61), y = static_cast<int32_t>(rng() % 47);
    const int32_t e = 20 + static_cast<int32_t>(rng() % 34);
    const double hair = std::ldexp(static_cast<double>(static_cast<int32_t>(rng() % 5) - 2), -e);
    const double lx = static_cast<double>(rng() % 61) + (n % 2 ? hair : 0.5 + hair);
    const double ly = static_cast<double>(rng() % 47) + (n % 3 ? hair : -hair);
    ExpectSameRay(x, y, lx, ly);
    if (HasFailure()) return;
  }
}

TEST(FastShadowRay, LightsAtExactHalfPixels) {
  RayRig rig(33, 29, 4);
  for (int32_t ly2 = -2; ly2 <= 60; ly2 += 3)
    for (int32_t lx2 = -2; lx2 <= 68; lx2 += 5)
      for (int32_t y = 0; y < 29; y += 2)
        for (int32_t x = 0; x < 33; x += 3)
          ExpectSameRay(x, y, lx2 * 0.5, ly2 * 0.5);
}

// Long walks whose minor coordinate crosses many binades (rows near powers of
// two, rows near zero) and rays from far outside toward lights far away.
TEST(FastShadowRay, VeryLongRays) {
  {
    RayRig wide(4100, 3, 5);
    for (int32_t x : {0, 1, 2047, 2048, 4095, 4099})
      for (double ly : {-0.4, 0.0, 1.0, 2.99, 5.0, 1000.5})
        for (double lx : {0.0, 4099.5, 4096.0, -300.0, 9000.25})
          ExpectSameRay(x, 1, lx, ly);
  }
  {
    RayRig tall(3, 4100, 6);
    for (int32_t y : {0, 512, 1023, 1024, 4097})
      for (double lx : {-0.9, 0.5, 2.0, 3.0, -7.5})
        for (double ly : {0.0, 4099.75, 2048.0, -1000.0})
          ExpectSameRay(1, y, lx, ly);
  }
  {
    RayRig square(700, 600, 7);
    std::mt19937 rng(8);
    for (int32_t n = 0; n < 3000; ++n) {
      const int32_t x = static_cast<int32_t>(rng() % 700), y = static_cast<int32_t>(rng() % 600);
      const double lx = (static_cast<double>(rng() % 4000) - 1650.0) * 0.5;
      const double ly = (static_cast<double>(rng() % 4000) - 1700.0) * 0.25 + 1e-9 * (n % 3);
      ExpectSameRay(x, y, lx, ly);
      if (HasFailure()) return;
    }
  }
}

// Mostly transparent images, where the walks pass over the stretches without
// alpha: small shapes, scattered single pixels, a thin slanted line.
TEST(FastShadowRay, SparseImagesWithLongEmptyStretches) {
  constexpr int32_t width = 700, height = 520;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
  auto put = [&](int32_t x, int32_t y, uint8_t a) {
    if (x >= 0 && y >= 0 && x < width && y < height)
      pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] = a;
  };
  std::mt19937 rng(21);
  for (int32_t n = 0; n < 12; ++n) {
    const int32_t cx = static_cast<int32_t>(rng() % width),
                  cy = static_cast<int32_t>(rng() % height);
    const int32_t r = 1 + static_cast<int32_t>(rng() % 9);
    for (int32_t y = cy - r; y <= cy + r; ++y)
      for (int32_t x = cx - r; x <= cx + r; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
          put(x, y, static_cast<uint8_t>(40 + rng() % 216));
  }
  for (int32_t t = 0; t < 11; ++t) {
    put(64 * t, 64 * t % height, 200);          // first pixel of a tile
    put(64 * t + 63, 64 * t % height + 63, 90); // last pixel of a tile
  }
  for (int32_t x = 0; x < width; ++x)
    put(x, 300 + x / 7, 255);
  WalkedSnapshot = ImageBlock{width, height, 0, pixels.data()};
  RenderSettings s = DefaultSettings();
  s.Glow = s.Rays = 1;
  ASSERT_TRUE(PrepareFastFrame(WalkedFrame, WalkedSnapshot, 3, s));
  for (int32_t n = 0; n < 20000; ++n) {
    const int32_t x = static_cast<int32_t>(rng() % width), y = static_cast<int32_t>(rng() % height);
    const double lx = (static_cast<double>(rng() % 3000) - 800.0) * 0.5;
    const double ly = (static_cast<double>(rng() % 2400) - 700.0) * 0.5 + (n % 5 == 0 ? 1e-9 : 0.0);
    ExpectSameRay(x, y, lx, ly);
    if (HasFailure()) break;
  }
  ReleaseFastFrame(WalkedFrame);
  WalkedSnapshot = ImageBlock{0, 0, 0, nullptr};
}

// Single pixels on clear ground (holding alpha) and on opaque ground (clear
// or half opaque) with gaps of every length the skipping treats apart (one,
// around the shortest run counted unread, around a read piece, around the
// caps of 127 and 128, far beyond them), met by rays aimed straight at them,
// past them by a pixel and at random; the slanted lines take rows a pixel
// at a time and in runs along a row.
TEST(FastShadowRay, IsolatedPixelsAtEveryGap) {
  constexpr int32_t width = 1300, height = 700;
  std::vector<std::pair<int32_t, int32_t>> dots;
  int32_t x = 3;
  for (int32_t gap : {1, 2, 7, 8, 9, 14, 15, 16, 17, 31, 33, 126, 127, 128, 129, 254, 256, 400}) {
    x += gap;
    dots.push_back({x, 350});         // along the light's row
    dots.push_back({x / 2, x / 2});   // along a diagonal
    dots.push_back({x, 350 + x / 4}); // along slanted lines
    dots.push_back({x, 100 + x / 40});
    dots.push_back({x, 600 - x / 90});
  }
  for (const uint8_t ground : {0, 255}) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, ground);
    uint8_t value = 0;
    for (const auto &d : dots)
      if (d.first < width && d.second < height)
        pixels[(static_cast<size_t>(d.second) * width + d.first) * 4 + 3] =
            ground == 0 ? 77 : (++value % 2 == 0 ? 0 : 128);
    WalkedSnapshot = ImageBlock{width, height, 0, pixels.data()};
    RenderSettings s = DefaultSettings();
    s.Glow = s.Rays = 1;
    ASSERT_TRUE(PrepareFastFrame(WalkedFrame, WalkedSnapshot, 3, s));
    const int32_t starts[][2] = {{0, 350}, {0, 0}, {1299, 699}, {0, 699}, {650, 0}, {1299, 350}};
    for (const auto &start : starts)
      for (const auto &d : dots)
        for (int32_t off = -1; off <= 1; ++off) {
          // Lights beyond the pixel on the line from the start, and a pixel aside.
          const double lx = start[0] + 2.0 * (d.first - start[0]) + off;
          const double ly = start[1] + 2.0 * (d.second - start[1]) - off;
          ExpectSameRay(start[0], start[1], lx, ly);
          ExpectSameRay(start[0], start[1], d.first + 0.5 * off, d.second + 0.25);
        }
    std::mt19937 rng(31);
    for (int32_t n = 0; n < 20000 && !HasFailure(); ++n) {
      const int32_t px = static_cast<int32_t>(rng() % width),
                    py = static_cast<int32_t>(rng() % height);
      const double lx = (static_cast<double>(rng() % 4000) - 1300.0) * 0.5;
      const double ly = (static_cast<double>(rng() % 2800) - 700.0) * 0.5;
      ExpectSameRay(px, py, lx, ly);
    }
    ReleaseFastFrame(WalkedFrame);
  }
  WalkedSnapshot = ImageBlock{0, 0, 0, nullptr};
}

// Opaque rectangles and soft-rimmed discs on clear ground, with dots at
// every gap from the others: runs of 0 and of 255 of every length.
std::vector<uint8_t> ShapesImage(int32_t width, int32_t height, uint32_t seed) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
  auto put = [&](int32_t x, int32_t y, uint8_t a) {
    if (x >= 0 && y >= 0 && x < width && y < height)
      pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] = a;
  };
  std::mt19937 rng(seed);
  for (int32_t n = 0; n < 8; ++n) {
    const int32_t cx = static_cast<int32_t>(rng() % width),
                  cy = static_cast<int32_t>(rng() % height);
    const int32_t r = 2 + static_cast<int32_t>(rng() % 20);
    for (int32_t y = cy - r; y <= cy + r; ++y)
      for (int32_t x = cx - r; x <= cx + r; ++x) {
        const int32_t d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (n % 2 == 0)
          put(x, y, 255);
        else if (d2 <= r * r)
          put(x, y, d2 * 2 <= r * r ? 255 : static_cast<uint8_t>(1 + rng() % 254));
      }
  }
  for (int32_t x = 1, gap = 1; x < width; gap = gap * 3 / 2 + 1, x += gap)
    put(x, (x * 7) % height, static_cast<uint8_t>(x % 3 == 0 ? 255 : 60));
  return pixels;
}

// The frame prepared for the walks toward (lx, ly) where the fade alone
// reads them: they skip by the runs ahead toward that light.
void PrepareForLight(double lx, double ly) {
  RenderSettings s = DefaultSettings();
  s.DistanceFade = s.Rays = 1;
  s.LightX = lx;
  s.LightY = ly;
  ASSERT_TRUE(PrepareFastFrame(WalkedFrame, WalkedSnapshot, 3, s));
  ASSERT_NE(WalkedFrame.Frame.RunsAhead[0], nullptr);
}

// The runs ahead against their definition, searched by brute force: from a
// pixel on a side of the light's column (row), the most positions a walk
// toward it meets only alpha 0 (or only 255), counted while it stays on that
// side and inside the image, at most 127 (128); 0 on the light's own line
// and on pixels of neither kind. A walk moves at most one pixel across a
// step, and only toward the light's row (column) unless it is within a hair
// of it, in images and toward lights within 2^15 pixels.
TEST(FastShadowRay, RunsAheadAreTheLongestRunsOfAWalkTowardTheLight) {
  const int32_t sizes[][2] = {{47, 31}, {200, 7}, {6, 190}, {1, 1}};
  for (const auto &size : sizes) {
    const int32_t width = size[0], height = size[1];
    std::vector<uint8_t> pixels = ShapesImage(width, height, 40);
    WalkedSnapshot = ImageBlock{width, height, 0, pixels.data()};
    auto alpha = [&](int32_t x, int32_t y) {
      return pixels[(static_cast<size_t>(y) * width + x) * 4 + 3];
    };
    const double hair = std::ldexp(1.0, -21);
    const double lights[][2] = {
        {width / 2.0, height / 2.0},      {width / 3.0 + 0.5, -0.5},
        {-40.0, height + 9.75},           {width + 0.0, 0.0},
        {width - 1.0, height - 1.0},      {0.25, height / 2.0},
        {width / 2.0 + hair, 3.0 - hair}, {2.0 - hair, height / 4.0 + hair}};
    for (const auto &light : lights) {
      PrepareForLight(light[0], light[1]);
      for (int32_t axis = 0; axis < 2; ++axis) {
        // Lines are columns for walks along rows, rows for walks along columns.
        const int32_t lines = axis == 0 ? width : height, length = axis == 0 ? height : width;
        const double at = light[axis];
        for (int32_t line = 0; line < lines; ++line)
          for (int32_t across = 0; across < length; ++across) {
            auto a = [&](int32_t l, int32_t c) { return axis == 0 ? alpha(l, c) : alpha(c, l); };
            const int32_t step = line < at ? 1 : -1;
            const double toward = light[1 - axis], slack = std::ldexp(1.0, -20);
            auto fewest = [&](int32_t c) { return c + 1 <= toward - slack ? c : c - 1; };
            auto most = [&](int32_t c) { return c >= toward + slack ? c : c + 1; };
            const uint8_t kind = a(line, across);
            int32_t expected = 0;
            if (line != at && (kind == 0 || kind == 255)) {
              const int32_t cap = kind == 0 ? 127 : 128;
              bool same = true;
              // The pixels across that walks from this one reach, step by step.
              for (int32_t low = across, high = across; same && expected < cap; ++expected) {
                const int32_t l = line + step * expected;
                if (l < 0 || l >= lines || (step > 0 ? l >= at : l <= at)) break;
                for (int32_t c = low; same && c <= high; ++c)
                  same = c >= 0 && c < length && a(l, c) == kind;
                if (!same) break;
                low = fewest(low);
                high = most(high);
              }
              if (kind == 255) expected = -expected;
            }
            const int32_t made = static_cast<int8_t>(
                WalkedFrame.Frame.RunsAhead[axis][static_cast<size_t>(line) * length + across]);
            ASSERT_EQ(made, expected)
                << width << "x" << height << ", light " << light[0] << ", " << light[1] << ", axis "
                << axis << ", line " << line << ", across " << across;
          }
      }
      ReleaseFastFrame(WalkedFrame);
    }
  }
  WalkedSnapshot = ImageBlock{0, 0, 0, nullptr};
}

// Every pixel's ray with the frame prepared for its light, so that it skips
// by the runs ahead: lights on whole and half pixels, a hair off them, inside
// the image, on its edges and outside it on every side.
TEST(FastShadowRay, WalksThatSkipByTheRunsAhead) {
  constexpr int32_t width = 150, height = 110;
  std::vector<uint8_t> pixels = ShapesImage(width, height, 41);
  WalkedSnapshot = ImageBlock{width, height, 0, pixels.data()};
  const double hair = std::ldexp(1.0, -30);
  const double lights[][2] = {{75, 55},   {75.5, 55.5},     {74.5 + hair, 30 - hair},
                              {0, 0},     {149, 109},       {149.5, 0.5},
                              {-1, 55},   {75, -20.5},      {160.25, 55},
                              {75, 300},  {-500, -400},     {20 + hair, 100},
                              {3, 107.5}, {137.75, 12.125}, {40, 40}};
  for (const auto &light : lights) {
    PrepareForLight(light[0], light[1]);
    for (int32_t y = 0; y < height && !HasFailure(); ++y)
      for (int32_t x = 0; x < width; ++x)
        ExpectSameRay(x, y, light[0], light[1]);
    ReleaseFastFrame(WalkedFrame);
  }
  // The pixel at a light walks on past it, down the diagonal, over dots
  // that the runs of the walks coming the other way do not see.
  std::fill(pixels.begin(), pixels.end(), 0);
  for (int32_t t : {30, 47, 70, 99})
    pixels[(static_cast<size_t>(t) * width + t) * 4 + 3] = 200;
  for (int32_t t : {5, 20, 60}) {
    PrepareForLight(t, t);
    const RayResult pastTheLight = TraceLightRayFast(WalkedFrame.Frame, t, t, 1, 1, t, t);
    EXPECT_EQ(pastTheLight.Occlusion, 200u * (t < 30 ? 4u : 2u)) << "from " << t;
    for (int32_t y = 0; y < height && !HasFailure(); y += 3)
      for (int32_t x = 0; x < width; ++x)
        ExpectSameRay(x, y, t, t);
    ReleaseFastFrame(WalkedFrame);
  }
  WalkedSnapshot = ImageBlock{0, 0, 0, nullptr};
}

// Every sampler the probes use, over sizes −4 … 10 and positions at and
// beyond the image's edges, in both qualities.
TEST(FastProbes, SamplersAndProbesGiveThePlainAlpha) {
  RayRig rig(17, 13, 9);
  std::mt19937 rng(10);
  for (int32_t size = -4; size <= 10; ++size) {
    for (int32_t row = -3; row <= 15; ++row)
      for (int32_t column = -3; column <= 19; ++column)
        ASSERT_EQ(SamplePixelLowAlpha(WalkedFrame.Frame, column, row, size),
                  SamplePixelLow(WalkedSnapshot, column, row, size) >> 24)
            << column << ", " << row << " size " << size;
    for (int32_t n = 0; n < 300; ++n) {
      const double x = (static_cast<double>(rng() % 2400) - 300.0) / 100.0 * 1.01;
      const double y = (static_cast<double>(rng() % 1800) - 200.0) / 100.0 * 0.99;
      ASSERT_EQ(SampleAreaAlpha(WalkedFrame.Frame, x, y, size, size),
                SampleArea(&WalkedSnapshot, x, y, size, size) >> 24)
          << x << ", " << y << " size " << size;
    }
    RenderSettings s = DefaultSettings();
    s.SampleSize = size;
    for (int32_t mode : {0, 1}) {
      s.RenderMode = mode;
      for (int32_t n = 0; n < 200; ++n) {
        const int32_t x = static_cast<int32_t>(rng() % 17), y = static_cast<int32_t>(rng() % 13);
        const double lx = static_cast<double>(rng() % 60) * 0.5 - 6.0;
        const double ly = static_cast<double>(rng() % 50) * 0.5 - 6.0;
        const double longest = static_cast<double>(rng() % 300) / 10.0;
        double dx, dy;
        StepToward(x, y, lx, ly, dx, dy);
        for (int32_t direction : {1, -1})
          ASSERT_EQ(ProbeEdgeFast(WalkedFrame.Frame, direction, x, y, dx, dy, longest, mode, size),
                    ProbeEdge(WalkedSnapshot, direction, x, y, dx, dy, longest, s, 3))
              << "pixel " << x << ", " << y << " light " << lx << ", " << ly << " size " << size
              << " mode " << mode;
      }
    }
  }
}

// A Low-quality window of more than 2^32 / 255 opaque pixels: its sum needs
// more than 32 bits.
TEST(FastProbes, AWindowBeyondThirtyTwoBitSums) {
  constexpr int32_t width = 4200, height = 4100;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 255);
  WalkedSnapshot = ImageBlock{width, height, 0, pixels.data()};
  RenderSettings s = DefaultSettings();
  s.Lighten = 1;
  s.SampleSize = 5000;
  ASSERT_TRUE(PrepareFastFrame(WalkedFrame, WalkedSnapshot, 3, s));
  EXPECT_EQ(SamplePixelLow(WalkedSnapshot, 2100, 2050, 5000) >> 24, 255u);
  EXPECT_EQ(SamplePixelLowAlpha(WalkedFrame.Frame, 2100, 2050, 5000), 255u);
  ReleaseFastFrame(WalkedFrame);
  WalkedSnapshot = ImageBlock{0, 0, 0, nullptr};
}

} // namespace
