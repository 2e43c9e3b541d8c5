// The light render pass on small drawn images: its worked examples computed
// by hand from the formulas, what it leaves alone, the escape between rows,
// and settings that must neither crash nor read outside the snapshot.
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#if defined(__SSE2__) || defined(__x86_64__)
#include <xmmintrin.h>
#define SOLVANE_TEST_TRAPS 1
#endif

#include "base/PluginState.h"
#include "platform/toolbox/ToolboxUser.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using namespace rendertest;

constexpr ChannelOrder Rgba = {0, 1, 2, 3};

void FillUniformRamp(RenderSettings &s, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  for (auto &entry : s.ColourRamp) {
    entry[0] = r;
    entry[1] = g;
    entry[2] = b;
    entry[3] = a;
  }
}

void ExpectPixel(const RenderRig &rig, int32_t x, int32_t y, std::array<int32_t, 4> expected) {
  const uint8_t *p = rig.HostPixel(x, y);
  for (int32_t k = 0; k < 4; ++k)
    EXPECT_EQ(p[k], expected[k]) << "(" << x << "," << y << ") byte " << k;
}

TEST(RenderPass, EdgeLightOfAnOpaquePixelFacingTransparency) {
  // Row 1 opaque up to column 3, light at (7, 1), falloff 10, Force 100 and
  // Power 100 (EdgeGain 4), Size 1. Pixel (3, 1): d² = 16, L = 0.84; its first
  // step toward the light is transparent, so m = 4 × 255 and s = 3.36; the
  // uniform ramp gives col (100, 40, 10, 255):
  // 50 + 336 → 255, 60 + 134.4 → 194, 70 + 33.6 → 103.
  Picture p = BlankPicture(8, 3);
  FillRectangle(p, 0, 1, 3, 1, 255, 255, 255, 255);
  for (int32_t x = 0; x <= 3; ++x) {
    p.At(x, 1)[0] = 50;
    p.At(x, 1)[1] = 60;
    p.At(x, 1)[2] = 70;
  }
  RenderRig rig(p, Rgba);
  RenderSettings s = DefaultSettings();
  s.Lighten = 1;
  s.Force = 100;
  s.ShadeForce = 100;
  s.Shadow = 1;
  s.SampleSize = 1;
  s.Falloff = 10;
  s.LightX = 7;
  s.LightY = 1;
  FillUniformRamp(s, 100, 40, 10, 255);
  EXPECT_EQ(rig.Render(s), 1);
  ExpectPixel(rig, 3, 1, {255, 194, 103, 255});
  // Its neighbours toward the light are as opaque as they are: no edge light.
  ExpectPixel(rig, 2, 1, {50, 60, 70, 255});
  ExpectPixel(rig, 1, 1, {50, 60, 70, 255});
  // Transparent pixels run no probe.
  ExpectPixel(rig, 5, 1, {0, 0, 0, 0});

  // With the stored Strength 20 and Power 1, EdgeGain is 0.008: s = 0.00672,
  // and a ramp colour of (255, 100, 10) adds 1.7136, 0.672 and 0.0672: only
  // red moves, to 51.
  RenderRig gentle(p, Rgba);
  s.Force = 20;
  s.ShadeForce = 1;
  FillUniformRamp(s, 255, 100, 10, 255);
  EXPECT_EQ(gentle.Render(s), 1);
  ExpectPixel(gentle, 3, 1, {51, 60, 70, 255});
  s.Force = 100;
  s.ShadeForce = 100;
  FillUniformRamp(s, 100, 40, 10, 255);

  // The same pixel shaded from the other side: light at (-4, 1), so away
  // from the light is +x. s = -4 × L with L = 1 - 49/100 = 0.51, and every
  // colour byte drops by s × peak = 2.04 × 255: all below 0, written 0.
  RenderRig shaded(p, Rgba);
  s.Lighten = 0;
  s.Darken = 1;
  s.LightX = -4;
  EXPECT_EQ(shaded.Render(s), 1);
  ExpectPixel(shaded, 3, 1, {0, 0, 0, 255});
  ExpectPixel(shaded, 2, 1, {50, 60, 70, 255});
}

TEST(RenderPass, FadeAloneDarkensTowardTheEdgeAndBlacksOutBeyond) {
  Picture p = BlankPicture(9, 9);
  PutPremultiplied(p, 3, 4, 200, 100, 50, 255);
  RenderRig rig(p, Rgba);
  RenderSettings s = DefaultSettings();
  s.DistanceFade = 1;
  s.Falloff = 10;
  EXPECT_EQ(rig.Render(s), 1);
  // Light at (0, 0). (5, 5): d² = 50 = F²/2, L = 0.5: alpha 127.5 → 127.
  ExpectPixel(rig, 5, 5, {0, 0, 0, 127});
  // (3, 4): d² = 25, L = 0.75; opaque (200, 100, 50) scales to 150, 75, 37.5.
  ExpectPixel(rig, 3, 4, {150, 75, 37, 255});
  // (4, 3): transparent, 255 - 255 × 0.75 = 63.75.
  ExpectPixel(rig, 4, 3, {0, 0, 0, 63});
  // (7, 8): d² = 113, beyond the circle.
  ExpectPixel(rig, 7, 8, {0, 0, 0, 255});
  // (0, 0): at the light, L = 1: unchanged.
  ExpectPixel(rig, 0, 0, {0, 0, 0, 0});
}

TEST(RenderPass, FadeWithTheLightFarAwayMakesEveryPixelOpaqueBlack) {
  RenderRig rig(ShapesFixture(), Rgba);
  RenderSettings s = DefaultSettings();
  s.DistanceFade = 1;
  s.Glow = 1;
  s.LightX = 5000;
  s.LightY = -3000;
  EXPECT_EQ(rig.Render(s), 1);
  for (int32_t y = 0; y < rig.Image.Height; ++y)
    for (int32_t x = 0; x < rig.Image.Width; ++x)
      ExpectPixel(rig, x, y, {0, 0, 0, 255});
}

TEST(RenderPass, HazeAtTheLightsOwnPixelUsesTheDensityConstant) {
  // Transparent pixel at the light: p = 0, L = 1, h = HazeDensity = 20 × 1 ×
  // 0.0008 = 0.016 with the stored defaults: col (255, 200, 100, 255) adds
  // 4.08, 3.2, 1.6, 4.08.
  RenderRig rig(BlankPicture(5, 5), Rgba);
  RenderSettings s = DefaultSettings();
  s.Glow = 1;
  s.LightX = 2;
  s.LightY = 2;
  FillUniformRamp(s, 0, 0, 0, 0);
  s.ColourRamp[0][0] = 255;
  s.ColourRamp[0][1] = 200;
  s.ColourRamp[0][2] = 100;
  s.ColourRamp[0][3] = 255;
  EXPECT_EQ(rig.Render(s), 1);
  ExpectPixel(rig, 2, 2, {4, 3, 1, 4});

  // With Raytracing the density halves to 0.008, and the ray haze adds
  // 0.008 × (n - occ) / n: the ray from (2, 2) walks (1, 1) over (2, 2),
  // (3, 3) and (4, 4), of which the last two are opaque, so (n - occ) / n
  // = 1/3: 255 → 2.72, 200 → 2.13, 100 → 1.07.
  Picture blocked = BlankPicture(5, 5);
  PutPremultiplied(blocked, 3, 3, 0, 0, 0, 255);
  PutPremultiplied(blocked, 4, 4, 0, 0, 0, 255);
  RenderRig rays(blocked, Rgba);
  s.Rays = 1;
  EXPECT_EQ(rays.Render(s), 1);
  ExpectPixel(rays, 2, 2, {2, 2, 1, 2});
}

TEST(RenderPass, ChannelValuesAboveTheRangeAreWrittenAs255) {
  // Opaque white at the light with Volumic Haze and Raytracing: the ray
  // reads the pixel (255) and one transparent pixel, so the ray haze adds
  // 0.008 × 0.5 × 255 = 1.02 to 255.
  Picture p = BlankPicture(3, 3);
  PutPremultiplied(p, 1, 1, 255, 255, 255, 255);
  RenderRig rig(p, Rgba);
  RenderSettings s = DefaultSettings();
  s.Glow = 1;
  s.Rays = 1;
  s.LightX = 1;
  s.LightY = 1;
  FillUniformRamp(s, 255, 255, 255, 255);
  EXPECT_EQ(rig.Render(s), 1);
  ExpectPixel(rig, 1, 1, {255, 255, 255, 255});
}

TEST(RenderPass, NothingToDoLeavesTheImageAndTheHostAlone) {
  const Picture shapes = ShapesFixture();
  {
    // Only Raytracing: nothing read, written or redrawn.
    RenderRig rig(shapes, Rgba);
    RenderSettings s = DefaultSettings();
    s.Rays = 1;
    EXPECT_EQ(rig.Render(s), 1);
    EXPECT_EQ(rig.HostPixels, rig.SnapshotPixels);
    EXPECT_TRUE(rig.Redraws.empty());
  }
  {
    // An empty band.
    RenderRig rig(shapes, Rgba);
    RenderSettings s = DefaultSettings();
    s.DistanceFade = 1;
    EXPECT_EQ(RenderBand(rig.With(s), 5, 4), 1);
    EXPECT_EQ(rig.HostPixels, rig.SnapshotPixels);
    EXPECT_TRUE(rig.Redraws.empty());
  }
  {
    // A transparent image under Lighted and Shaded: no probe runs, every
    // row is still redrawn, once, as (0, y, width - 1, y).
    RenderRig rig(BlankPicture(6, 4), Rgba);
    RenderSettings s = DefaultSettings();
    s.Lighten = 1;
    s.Darken = 1;
    s.LightX = 3;
    s.LightY = 2;
    EXPECT_EQ(rig.Render(s), 1);
    EXPECT_EQ(rig.HostPixels, rig.SnapshotPixels);
    ASSERT_EQ(rig.Redraws.size(), 4u);
    for (int32_t y = 0; y < 4; ++y) {
      EXPECT_EQ(rig.Redraws[y].X1, 0);
      EXPECT_EQ(rig.Redraws[y].Y1, y);
      EXPECT_EQ(rig.Redraws[y].X2, 5);
      EXPECT_EQ(rig.Redraws[y].Y2, y);
    }
  }
  {
    // No pixels in a row: the rows are still redrawn.
    RenderRig rig(0, 3, {}, Rgba);
    RenderSettings s = DefaultSettings();
    s.DistanceFade = 1;
    EXPECT_EQ(rig.Render(s), 1);
    ASSERT_EQ(rig.Redraws.size(), 3u);
    EXPECT_EQ(rig.Redraws[2].X2, -1);
  }
  {
    // Nor in a row of a negative width.
    RenderRig rig(-3, 2, {}, Rgba);
    RenderSettings s = DefaultSettings();
    s.Glow = 1;
    EXPECT_EQ(rig.Render(s), 1);
    ASSERT_EQ(rig.Redraws.size(), 2u);
    EXPECT_EQ(rig.Redraws[1].X2, -4);
  }
}

TEST(RenderPass, PixelAtTheLightWalksItsRayDiagonallyToTheEdge) {
  // Fade with Raytracing, falloff large: pixel (1, 1) at the light reads
  // (1, 1), (2, 2), (3, 3). Only (3, 3) is opaque: occ = 255, n = 765,
  // G = 0.5 × 255 = 127.5, d = 1 × (765 - 127.5) / 765 = 0.8333…, so alpha
  // becomes 255 - 212.5 = 42.5.
  Picture p = BlankPicture(4, 4);
  PutPremultiplied(p, 3, 3, 0, 0, 0, 255);
  RenderRig rig(p, Rgba);
  RenderSettings s = DefaultSettings();
  s.DistanceFade = 1;
  s.Rays = 1;
  s.Glow = 1;
  s.Multiplier = 0; // no haze: only the fade shows
  s.LightX = 1;
  s.LightY = 1;
  s.Falloff = 1000;
  EXPECT_EQ(rig.Render(s), 1);
  ExpectPixel(rig, 1, 1, {0, 0, 0, 42});
}

// Escape: a panel must be open for the test to be asked.
struct EscapeFixture : ::testing::Test {
  void SetUp() override {
    TBUReset();
    ASSERT_EQ(TBCreateDialog(nullptr, &PanelDialog, 0, 0, 100, 100, 0, "", nullptr, 0, nullptr), 1);
    ASSERT_NE(PanelDialog, nullptr);
  }
  void TearDown() override {
    TBUSetEscape(0);
    PanelDialog = nullptr;
    TBUReset();
  }
  static RenderSettings FadeSettings() {
    RenderSettings s = DefaultSettings();
    s.DistanceFade = 1;
    s.LightX = -1000; // every pixel beyond the circle: opaque black
    return s;
  }
};

TEST_F(EscapeFixture, EscapeDuringARowStopsThisBandAndEveryOtherAtTheNextRow) {
  RenderRig rig(ShapesFixture(), Rgba);
  rig.AfterRedraw = [](int32_t row) {
    if (row == 1) TBUSetEscape(1);
  };
  EXPECT_EQ(RenderBand(rig.With(FadeSettings()), 0, 7), 0);
  EXPECT_EQ(rig.Job.Stopped.load(), 1);
  ASSERT_EQ(rig.Redraws.size(), 2u);
  for (int32_t y = 0; y < rig.Image.Height; ++y) {
    const bool written = y <= 1;
    EXPECT_EQ(rig.HostPixel(5, y)[3], written ? 255 : rig.SnapshotPixels[(y * 24 + 5) * 4 + 3])
        << y;
  }
  // Another band, even with escape released, stops before its first row.
  TBUSetEscape(0);
  EXPECT_EQ(RenderBand(rig.With(FadeSettings()), 8, 15), 0);
  EXPECT_EQ(rig.Redraws.size(), 2u);
  EXPECT_EQ(rig.HostPixel(5, 8)[3], rig.SnapshotPixels[(8 * 24 + 5) * 4 + 3]);
}

TEST_F(EscapeFixture, EscapeTestedOncePerRowBeforeTheRow) {
  RenderRig rig(ShapesFixture(), Rgba);
  const int32_t before = TBUEscapeTestCount();
  EXPECT_EQ(RenderBand(rig.With(FadeSettings()), 2, 6), 1);
  EXPECT_EQ(TBUEscapeTestCount() - before, 5);
  // A pending escape: the band writes nothing at all.
  RenderRig pending(ShapesFixture(), Rgba);
  TBUSetEscape(1);
  EXPECT_EQ(pending.Render(FadeSettings()), 0);
  EXPECT_EQ(pending.HostPixels, pending.SnapshotPixels);
  EXPECT_TRUE(pending.Redraws.empty());
}

TEST(RenderPassEscape, WithoutAPanelTheBandGoesOn) {
  TBUReset();
  PanelDialog = nullptr;
  TBUSetEscape(1);
  RenderRig rig(ShapesFixture(), Rgba);
  RenderSettings s = DefaultSettings();
  s.DistanceFade = 1;
  EXPECT_EQ(rig.Render(s), 1);
  EXPECT_EQ(rig.Redraws.size(), 16u);
  EXPECT_EQ(TBUEscapeTestCount(), 0);
  TBUSetEscape(0);
}

TEST(RenderPassEscape, AnotherBandsStopIsSeenAtTheFirstRow) {
  RenderRig rig(ShapesFixture(), Rgba);
  rig.Job.Stopped.store(1);
  RenderSettings s = DefaultSettings();
  s.Glow = 1;
  EXPECT_EQ(rig.Render(s), 0);
  EXPECT_EQ(rig.HostPixels, rig.SnapshotPixels);
  EXPECT_TRUE(rig.Redraws.empty());
}

// Settings no panel would offer, as a preset or a stroke may carry them.
TEST(RenderPassHardening, UnusableLightPositionsAndHugeSettingsRenderSafely) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double LightX, LightY;
    int32_t Falloff, Shadow, SampleSize, RenderMode;
  } cases[] = {
      {nan, 5, 250, 10, 1, 0},
      {5, nan, 250, 10, 3, 1},
      {nan, nan, 0, 10, 0, 1},
      {1e300, -1e300, INT32_MAX, 10, 2, 0},
      {inf, 3, 250, 10, 1, 1},
      {-inf, -inf, INT32_MAX, INT32_MAX, 1, 0},
      {3e9, -3e9, INT32_MAX, 10, 1, 0},
      {12, 8, INT32_MAX, INT32_MAX, INT32_MAX, 0},
      {12, 8, INT32_MIN, INT32_MAX, INT32_MIN, 1},
      {12, 8, -40, 100, INT32_MIN, 0},
      {12, 8, 60, INT32_MIN, INT32_MAX, 1},
      {30, -9, 60, 50, -4, 1},
  };
  for (const Case &c : cases) {
    const Picture shapes = ShapesFixture();
    std::vector<uint8_t> bytes = LayOut(shapes, Rgba);
    RenderRig rig(shapes, Rgba);
    RenderSettings s = DefaultSettings();
    s.Lighten = s.Darken = s.Glow = s.DistanceFade = s.Rays = 1;
    s.LightX = c.LightX;
    s.LightY = c.LightY;
    s.Falloff = c.Falloff;
    s.Shadow = c.Shadow;
    s.SampleSize = c.SampleSize;
    s.RenderMode = c.RenderMode;
    FillTestRamp(s.ColourRamp, Rgba);
    EXPECT_EQ(rig.Render(s), 1) << c.LightX << " " << c.LightY;
    EXPECT_EQ(rig.Redraws.size(), 16u);
    EXPECT_EQ(rig.SnapshotPixels, bytes);
  }
}

#if defined(SOLVANE_TEST_TRAPS)
TEST(RenderPassHardening, FloatingPointTrapsOfTheHostNeitherFireNorChange) {
  // A host thread with invalid, division and overflow traps enabled: a light
  // that is not a number, or one whose squared distance overflows, renders
  // its defined bytes, and the thread gets its trap settings back.
  const unsigned int saved = _mm_getcsr();
  const unsigned int trapping =
      saved & ~static_cast<unsigned int>(_MM_MASK_INVALID | _MM_MASK_DIV_ZERO | _MM_MASK_OVERFLOW);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double light : {nan, 1e300}) {
    RenderRig rig(ShapesFixture(), Rgba);
    RenderSettings s = DefaultSettings();
    s.Lighten = s.Darken = s.Glow = s.DistanceFade = s.Rays = 1;
    s.Falloff = 0;
    s.LightX = light;
    s.LightY = light;
    _mm_setcsr(trapping);
    const int32_t result = rig.Render(s);
    const unsigned int after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(after & 0x1F80u, trapping & 0x1F80u); // the trap masks as the host left them
  }
}
#endif

TEST(RenderPassHardening, FarLightsCountAsOutsideTheCircle) {
  // A light whose squared distance is infinite is beyond any falloff: Fade
  // blacks every pixel out, exactly as for a light just outside the circle.
  for (double far : {1e200, -1e300, std::numeric_limits<double>::infinity()}) {
    RenderRig rig(ShapesFixture(), Rgba);
    RenderSettings s = DefaultSettings();
    s.DistanceFade = 1;
    s.Falloff = INT32_MAX;
    s.LightX = far;
    s.LightY = 3;
    EXPECT_EQ(rig.Render(s), 1);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 24; ++x)
        ExpectPixel(rig, x, y, {0, 0, 0, 255});
  }
}

} // namespace
