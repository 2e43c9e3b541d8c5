// The shadow ray, the edge probes and the Low-quality sampler, read from the
// snapshot of small drawn images: where each walk goes and where it stops.
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "render/LightProbes.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using namespace rendertest;

constexpr ChannelOrder Rgba = {0, 1, 2, 3};

// An image whose alpha at (x, y) is given, every colour byte 7.
Picture AlphaPicture(int32_t width, int32_t height, int32_t (*alpha)(int32_t x, int32_t y)) {
  Picture p = BlankPicture(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t *q = p.At(x, y);
      q[0] = q[1] = q[2] = 7;
      q[3] = static_cast<uint8_t>(alpha(x, y));
    }
  return p;
}

int32_t AlphaCode(int32_t x, int32_t y) { return 1 + x + 15 * y; }

TEST(ShadowRay, WalksToTheLightWithoutReadingTheLastPoint) {
  RenderRig rig(AlphaPicture(16, 16, AlphaCode), Rgba);
  struct Case {
    double X, Y, Dx, Dy, LightX, LightY;
    uint32_t Occlusion, Count;
  } cases[] = {
      // Next to the light: only the pixel itself.
      {4, 5, 1, 0, 5, 5, static_cast<uint32_t>(AlphaCode(4, 5)), 255},
      // Diagonal to (10.5, 10.5): pixels (0,0) … (9,9), not (10,10).
      {0, 0, 1, 1, 10.5, 10.5, 10 + 16 * 45, 2550},
      // Light left of the image: columns 4 … 0, then out.
      {4, 3, -1, 0, -5, 3, 5 * 46 + 10, 5 * 255},
      // At the light itself the step (1, 1) runs to the image's corner.
      {12, 12, 1, 1, 12, 12, 4 + 16 * (12 + 13 + 14 + 15), 4 * 255},
  };
  for (const Case &c : cases) {
    const RayResult r =
        TraceLightRay(rig.Job.Snapshot, c.X, c.Y, c.Dx, c.Dy, c.LightX, c.LightY, 3);
    EXPECT_EQ(r.Occlusion, c.Occlusion) << c.X << "," << c.Y;
    EXPECT_EQ(r.Count, c.Count) << c.X << "," << c.Y;
  }
}

TEST(ShadowRay, StepsThatAreNotNumbersEndAfterThePixelItself) {
  RenderRig rig(AlphaPicture(8, 8, AlphaCode), Rgba);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const RayResult r = TraceLightRay(rig.Job.Snapshot, 3, 2, nan, nan, nan, nan, 3);
  EXPECT_EQ(r.Occlusion, static_cast<uint32_t>(AlphaCode(3, 2)));
  EXPECT_EQ(r.Count, 255u);
}

TEST(LowSampler, UnitWindowCountsColumnZeroAndRowZeroAsOutside) {
  RenderRig rig(AlphaPicture(5, 4, AlphaCode), Rgba);
  struct Case {
    int32_t X, Y;
    bool Inside;
  } cases[] = {{0, 1, false},         {1, 0, false},        {1, 1, true},   {4, 3, true},
               {5, 3, false},         {4, 4, false},        {-1, 2, false}, {INT32_MIN, 2, false},
               {INT32_MAX, 2, false}, {2, INT32_MAX, false}};
  for (const Case &c : cases) {
    const uint32_t s = SamplePixelLow(rig.Job.Snapshot, c.X, c.Y, 1);
    if (c.Inside)
      EXPECT_EQ(s, 0x00070707u | (static_cast<uint32_t>(AlphaCode(c.X, c.Y)) << 24));
    else
      EXPECT_EQ(s, OutsideSample) << c.X << "," << c.Y;
  }
}

TEST(LowSampler, WindowsClampToTheImage) {
  RenderRig rig(AlphaPicture(6, 5, AlphaCode), Rgba);
  auto alpha = [](uint32_t s) { return static_cast<int32_t>(s >> 24); };
  // S = 3 at (0, 0): columns and rows 0 … 2.
  EXPECT_EQ(alpha(SamplePixelLow(rig.Job.Snapshot, 0, 0, 3)), (9 + 3 * 3 + 15 * 3 * 3) / 9);
  // S = 2 in the middle: a 3 × 3 window.
  EXPECT_EQ(alpha(SamplePixelLow(rig.Job.Snapshot, 3, 2, 2)), AlphaCode(3, 2));
  // S = 0: the ends cross, empty inside the image, the corner pixel beyond it.
  EXPECT_EQ(SamplePixelLow(rig.Job.Snapshot, 2, 2, 0), OutsideSample);
  EXPECT_EQ(alpha(SamplePixelLow(rig.Job.Snapshot, 6, 5, 0)), AlphaCode(5, 4));
  // A window wholly outside collapses onto the nearest edge column; rows
  // 0 … 4 of it lie inside.
  EXPECT_EQ(alpha(SamplePixelLow(rig.Job.Snapshot, -50, 2, 3)), (5 + 15 * (0 + 1 + 2 + 3 + 4)) / 5);
}

TEST(LowSampler, AnyThirtyTwoBitSizeOrPositionStaysInsideTheImage) {
  RenderRig rig(AlphaPicture(6, 5, [](int32_t, int32_t) { return 200; }), Rgba);
  for (int32_t size : {INT32_MAX, INT32_MIN, INT32_MIN + 1, -4, 1000000})
    for (int32_t pos : {INT32_MIN, -1, 0, 3, INT32_MAX}) {
      const uint32_t s = SamplePixelLow(rig.Job.Snapshot, pos, pos, size);
      EXPECT_TRUE(s == OutsideSample || s == 0xC8070707u) << size << " " << pos;
    }
  // The whole image, whatever the position.
  EXPECT_EQ(SamplePixelLow(rig.Job.Snapshot, INT32_MAX, INT32_MIN, INT32_MAX), 0xC8070707u);
}

RenderSettings ProbeSettings(int32_t mode, int32_t sampleSize) {
  RenderSettings s = DefaultSettings();
  s.RenderMode = mode;
  s.SampleSize = sampleSize;
  return s;
}

TEST(EdgeProbe, ShortProbeReadsOnlyItsFirstStep) {
  RenderRig rig(AlphaPicture(8, 8, AlphaCode), Rgba);
  const RenderSettings low = ProbeSettings(0, 1);
  EXPECT_EQ(ProbeEdge(rig.Job.Snapshot, +1, 3, 3, 1, 0, 1.9, low, 3), AlphaCode(4, 3));
  EXPECT_EQ(ProbeEdge(rig.Job.Snapshot, -1, 3, 3, 1, 0, 1.9, low, 3), AlphaCode(2, 3));
  // From column 1 toward a light on the left, column 0 counts as outside.
  EXPECT_EQ(ProbeEdge(rig.Job.Snapshot, +1, 1, 3, -1, 0, 1.0, low, 3), 255);
}

TEST(EdgeProbe, AveragesUpToTheLongestStep) {
  RenderRig rig(AlphaPicture(8, 8, AlphaCode), Rgba);
  const RenderSettings low = ProbeSettings(0, 1);
  // Steps 1 … 3 toward (+1, 0) from (2, 4): alphas of (3,4), (4,4), (5,4).
  EXPECT_EQ(ProbeEdge(rig.Job.Snapshot, +1, 2, 4, 1, 0, 3.7, low, 3),
            (AlphaCode(3, 4) + AlphaCode(4, 4) + AlphaCode(5, 4)) / 3);
  // A diagonal step of (0.5, 1) lands between pixels: truncated positions.
  EXPECT_EQ(ProbeEdge(rig.Job.Snapshot, +1, 2, 1, 0.5, 1, 2.0, low, 3),
            (AlphaCode(2, 2) + AlphaCode(3, 3)) / 2);
}

TEST(EdgeProbe, StopsAtTheImageEdgeAndAfterATransparentSample) {
  RenderRig rig(AlphaPicture(8, 3, [](int32_t x, int32_t) { return x == 5 ? 0 : 100 + x; }), Rgba);
  const RenderSettings low = ProbeSettings(0, 1);
  // (3,1) toward +x: 104, then 0 at step 2; the transparent sample stays in.
  EXPECT_EQ(ProbeEdge(rig.Job.Snapshot, +1, 3, 1, 1, 0, 50, low, 3), (104 + 0) / 2);
  // (5,1) away from a light on the right: 104, 103, 102, 101, then column 0
  // which is inside for the edge test but outside for the unit sampler.
  EXPECT_EQ(ProbeEdge(rig.Job.Snapshot, -1, 5, 1, 1, 0, 50, low, 3),
            (104 + 103 + 102 + 101 + 255) / 5);
  // (6,1) toward +x: step 1 is column 7, step 2 would be column 8: stop.
  EXPECT_EQ(ProbeEdge(rig.Job.Snapshot, +1, 6, 1, 1, 0, 50, low, 3), 107);
}

TEST(EdgeProbe, HighQualitySamplesTheBoxFilter) {
  RenderRig rig(AlphaPicture(8, 3, [](int32_t x, int32_t) { return 20 * x; }), Rgba);
  const RenderSettings high = ProbeSettings(1, 1);
  // First step at (3.5, 1): the mean of columns 3 and 4.
  EXPECT_EQ(ProbeEdge(rig.Job.Snapshot, +1, 3, 1, 0.5, 0, 1.0, high, 3), 70);
  // Sampling 0 is a unit window as well.
  EXPECT_EQ(ProbeEdge(rig.Job.Snapshot, +1, 3, 1, 0.5, 0, 1.0, ProbeSettings(1, 0), 3), 70);
}

TEST(EdgeProbe, HugeProbesAndWindowsStayInsideTheImage) {
  RenderRig rig(AlphaPicture(9, 7, [](int32_t, int32_t) { return 255; }), Rgba);
  for (int32_t mode : {0, 1})
    for (int32_t size : {INT32_MAX, INT32_MIN, -4, 0, 1, 3}) {
      const int32_t b = ProbeEdge(rig.Job.Snapshot, +1, 4, 3, 1, -0.5, 2147483647.0,
                                  ProbeSettings(mode, size), 3);
      EXPECT_GE(b, 254) << mode << " " << size;
      EXPECT_LE(b, 255);
    }
}

} // namespace
